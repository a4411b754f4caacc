// The Modbus server dialog.
#include "dialogs/modbus_dialog.h"

#include "mainwindow/main_window.h"
#include "modbus/modbus_map.h"
#include "monitor/performance_window.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace korvo::ui {

namespace {

// The address map in a few lines, with the operand range of each area.
QString MappingText() {
    // This array is indexed by int(a.Table), so its order must follow the order of TModbusTable.
    static const char* const kTable[] = {"Coils", "Discrete inputs", "Input registers", "Holding registers"};
    QString rows;
    for (const TModbusArea& a : ModbusAreas()) {
        // Coils and discrete inputs are single bits. Each byte holds 8 of them. Registers are 16
        // bits wide, so each one takes 2 bytes.
        const bool bits = a.Table == TModbusTable::Coils || a.Table == TModbusTable::DiscreteInputs;
        // Turns the area's absolute byte into an offset within its operand range. The tests check
        // FIRSTM first, then FIRSTA, and otherwise use FIRSTE.
        const int area = a.Byte - (a.Byte >= FIRSTM ? FIRSTM : a.Byte >= FIRSTA ? FIRSTA : FIRSTE);
        // This is the byte of the last entry. For bits, Count 64 from offset 0 spans bytes 0 to 7,
        // shown as bit .0 of byte 0 to bit .7 of byte 7. For registers, Count 10 from offset 0
        // puts the last register at byte 18.
        const int lastByte = area + (bits ? a.Count / 8 : a.Count * 2) - (bits ? 1 : 2);
        const QString operand = QString::fromLatin1(a.Operand);
        const QString first = bits ? QStringLiteral("%1%2.0").arg(operand).arg(area)
                                   : QStringLiteral("%1%2").arg(operand).arg(area);
        const QString last = bits ? QStringLiteral("%1%2.7").arg(operand).arg(lastByte)
                                  : QStringLiteral("%1%2").arg(operand).arg(lastByte);
        // Each row gives the table name, then the Modbus address range First to First + Count - 1,
        // then the first and last operand.
        rows += QStringLiteral(
                    "<tr><td>%1&nbsp;</td><td align=right>%2&ndash;%3&nbsp;</td><td>%4 &hellip; %5</td></tr>")
                    .arg(QString::fromLatin1(kTable[int(a.Table)]))
                    .arg(a.First)
                    .arg(a.First + a.Count - 1)
                    .arg(first, last);
    }
    return QStringLiteral("<table cellspacing=0>%1</table>").arg(rows);
}

} // namespace

TModbusDialog::TModbusDialog(TSoftAG& softAG, QWidget* parent) : QDialog(parent), FService(softAG) {
    setObjectName(QStringLiteral("ModbusDialog"));
    setWindowTitle(QStringLiteral("Modbus Server"));
    auto* layout = new QVBoxLayout(this);

    auto* intro =
        new QLabel(QStringLiteral("HMIs, SCADA packages and plant simulators can read and drive the "
                                  "running program over Modbus TCP."),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    // The field starts at the loopback address, so a new server answers only local clients until
    // the user types another address.
    FedAddress = new QLineEdit(QStringLiteral("127.0.0.1"), this);
    FedAddress->setObjectName(QStringLiteral("edAddress"));
    form->addRow(QStringLiteral("&Address:"), FedAddress);
    FedPort = new QSpinBox(this);
    FedPort->setObjectName(QStringLiteral("edPort"));
    FedPort->setRange(1, 65535);
    FedPort->setValue(TModbusServer::DefaultPort);
    form->addRow(QStringLiteral("&Port:"), FedPort);
    layout->addLayout(form);

    auto* hint = new QLabel(QStringLiteral("The server binds to 127.0.0.1 and accepts only clients on this "
                                           "computer unless you enter another address, such as 0.0.0.0 for "
                                           "every network interface. Ports below 1024 need administrator "
                                           "rights."),
                            this);
    hint->setObjectName(QStringLiteral("BindHint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    FcbServerOn = new QCheckBox(QStringLiteral("&Server on"), this);
    FcbServerOn->setObjectName(QStringLiteral("cbServerOn"));
    layout->addWidget(FcbServerOn);
    // The clicked signal comes only from the user, so the status code can set the box without
    // starting or stopping the server.
    connect(FcbServerOn, &QCheckBox::clicked, this, &TModbusDialog::SetServerOn);

    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("Status"));
    FStatus->setWordWrap(true);
    // Lets the user select and copy the text, such as a start error.
    FStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(FStatus);

    auto* heading = new QLabel(QStringLiteral("<b>Address map</b>"), this);
    layout->addWidget(heading);
    auto* mapping = new QLabel(MappingText(), this);
    mapping->setObjectName(QStringLiteral("Mapping"));
    layout->addWidget(mapping);
    auto* note =
        new QLabel(QStringLiteral("Writes reach the program before its next cycle; forced values stay "
                                  "forced. Other addresses answer \"illegal data address\"."),
                   this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    setMinimumWidth(420);
    // Cycles exchange at their ends; while the soft PLC is stopped or halted between cycles this
    // timer does it, so clients drive the inputs as the plant models can.
    FExchangeTimer = new QTimer(this);
    FExchangeTimer->setInterval(20);
    // Every 20 ms this calls Exchange, which moves client writes and program values even when no
    // cycle runs. SetServerOn starts and stops this timer along with the server.
    connect(FExchangeTimer, &QTimer::timeout, this, [this] { FService.Exchange(); });
    FStatusTimer = new QTimer(this);
    FStatusTimer->setInterval(1000);
    connect(FStatusTimer, &QTimer::timeout, this, &TModbusDialog::ShowStatus);
    // Sets the checkbox, fields and status line to the service's state right away.
    ShowStatus();
}

TModbusDialog::~TModbusDialog() {
    // The statistics form is detached first, so it drops its pointer to the server before the
    // service stops.
    SetStatisticsForm(nullptr);
    FService.Stop();
}

void TModbusDialog::SetStatisticsForm(TStatisticsForm* form) {
    // FStatistics is a QPointer, so a form that was already destroyed reads as null here and is
    // not called.
    if (FStatistics)
        FStatistics->SetModbusServer(nullptr);
    FStatistics = form;
    if (FStatistics)
        FStatistics->SetModbusServer(&FService.Server());
}

void TModbusDialog::SetServerOn(bool on) {
    // An earlier error is cleared so that a successful start or a stop does not show it again.
    FError.clear();
    if (on) {
        const std::string error =
            FService.Start(FedAddress->text().trimmed().toStdString(), uint16_t(FedPort->value()));
        FError = QString::fromStdString(error);
        // The address and port are saved only after a successful start. A failed attempt never
        // replaces the stored pair.
        if (error.empty() && FSettings) {
            FSettings->setValue(QStringLiteral("modbus/address"), FedAddress->text().trimmed());
            FSettings->setValue(QStringLiteral("modbus/port"), FedPort->value());
        }
    } else {
        FService.Stop();
    }
    // The timer follows the actual state rather than the request, so after a failed start it stays
    // stopped.
    if (FService.Running())
        FExchangeTimer->start();
    else
        FExchangeTimer->stop();
    ShowStatus();
}

void TModbusDialog::ShowStatus() {
    const bool running = FService.Running();
    {
        // Keeps the checkbox from sending signals while it is set to match the server's state.
        const QSignalBlocker block(FcbServerOn);
        FcbServerOn->setChecked(running);
    }
    // The fields are locked while the server runs because a bound server does not follow them.
    FedAddress->setEnabled(!running);
    FedPort->setEnabled(!running);
    if (running) {
        const TModbusServer& s = FService.Server();
        const QString address = QString::fromStdString(s.Address());
        const QString where =
            address.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(address) : address;
        const int clients = s.Clients();
        FStatus->setStyleSheet(QString());
        FStatus->setText(QStringLiteral("Listening on %1:%2, %3 %4 connected.")
                             .arg(where)
                             .arg(s.Port())
                             .arg(clients)
                             .arg(clients == 1 ? QStringLiteral("client") : QStringLiteral("clients")));
        // The one-second update of the client count runs only while the dialog is visible and the
        // server is running. ShowModbusDialog calls this again after show() so the timer starts
        // then.
        if (isVisible())
            FStatusTimer->start();
        else
            FStatusTimer->stop();
    } else {
        FStatusTimer->stop();
        FStatus->setStyleSheet(FError.isEmpty() ? QString() : QStringLiteral("color: #b00000;"));
        FStatus->setText(FError.isEmpty() ? QStringLiteral("The server is off.")
                                          : QStringLiteral("The server could not start: %1.").arg(FError));
    }
}

void TModbusDialog::UseSettings(QSettings* settings) {
    FSettings = settings;
    // The fields are left alone while the server runs, so they keep showing the address it is
    // bound to.
    if (!FSettings || FService.Running())
        return;
    const QString address = FSettings->value(QStringLiteral("modbus/address")).toString();
    if (!address.isEmpty())
        FedAddress->setText(address);
    bool ok = false;
    const int port = FSettings->value(QStringLiteral("modbus/port")).toInt(&ok);
    // A stored port is used only if it parses as a number and lies within the spin box's range of
    // 1 to 65535. A stored 70000, for example, is ignored and the field keeps its value.
    if (ok && port >= FedPort->minimum() && port <= FedPort->maximum())
        FedPort->setValue(port);
}

TModbusDialog* ShowModbusDialog(TMainForm& mainForm) {
    // Reuses the dialog already made as a child of the main window, so a running server survives
    // closing and reopening the dialog.
    auto* dialog = mainForm.findChild<TModbusDialog*>();
    if (!dialog) {
        dialog = new TModbusDialog(mainForm.SoftAG(), &mainForm);
        // A new dialog is connected to the performance window if one exists, and the user settings
        // fill in its address and port.
        dialog->SetStatisticsForm(mainForm.findChild<TStatisticsForm*>());
        dialog->UseSettings(mainForm.Settings());
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->ShowStatus();
    return dialog;
}

} // namespace korvo::ui
