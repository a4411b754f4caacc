// The performance window.
#include "monitor/performance_window.h"

#include "modbus/modbus_server.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace korvo::ui {

// Lets the model read and set the main window's run timer interval through IRunTimer. Holds a
// reference, so the QTimer must outlive this form.
class TStatisticsForm::TQtRunTimer final : public IRunTimer {
public:
    explicit TQtRunTimer(QTimer& t) : FTimer(t) {}
    void SetInterval(int ms) override { FTimer.setInterval(ms); }
    int Interval() const override { return FTimer.interval(); }

private:
    QTimer& FTimer;
};

// Qt::Tool makes it a floating tool window. FModel is built from *FRunTimer, so FRunTimer must be
// initialised first.
TStatisticsForm::TStatisticsForm(TSoftAG& softAG, QTimer& runTimer, QWidget* parent)
    : QWidget(parent, Qt::Tool), FRunTimer(std::make_unique<TQtRunTimer>(runTimer)),
      FModel(std::make_unique<TStatisticsModel>(softAG, *FRunTimer)), FSoftAG(softAG),
      FCycleStats(std::make_unique<TCycleStatistics>(softAG)) {
    FormCreate();
    // Cycle statistics receive notifications from the soft PLC; the destructor removes this
    // connector again.
    FSoftAG.AddConnector(FCycleStats.get(), TCycleStatistics::NOTIFICATIONS);
}

TStatisticsForm::~TStatisticsForm() {
    FSoftAG.RemoveConnector(FCycleStats.get());
}

namespace {

// Numbers right-aligned in a field wide enough for ten digits (the largest cycle time or
// command count the soft PLC reports).
void SizeNumberEdit(QLineEdit* edit) {
    edit->setAlignment(Qt::AlignRight);
    // The minimum width is ten digit widths plus 16 pixels.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
}

} // namespace

void TStatisticsForm::FormCreate() {
    setObjectName(QStringLiteral("StatisticsForm"));
    setWindowTitle(QStringLiteral("Performance"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);

    FedCycleTime = new QLineEdit(this);
    FedCycleTime->setObjectName(QStringLiteral("edCycleTime"));
    FedCycleTime->setReadOnly(true);
    SizeNumberEdit(FedCycleTime);
    grid->addWidget(new QLabel(QStringLiteral("Cycle exec. time:"), this), 0, 0);
    grid->addWidget(FedCycleTime, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ms"), this), 0, 2);

    FedCmdPSec = new QLineEdit(this);
    FedCmdPSec->setObjectName(QStringLiteral("edCmdPSec"));
    FedCmdPSec->setReadOnly(true);
    SizeNumberEdit(FedCmdPSec);
    grid->addWidget(new QLabel(QStringLiteral("Commands per sec:"), this), 1, 0);
    grid->addWidget(FedCmdPSec, 1, 1);

    // Cycle time statistics since the last "Reset statistics".
    auto addStat = [&](int row, const char* caption, const char* name) {
        // Statistic fields show "-" until the first timer tick or reset fills them.
        auto* edit = new QLineEdit(QStringLiteral("-"), this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        SizeNumberEdit(edit);
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    FedMinCycle = addStat(2, "Min. cycle time:", "edMinCycle");
    FedMaxCycle = addStat(3, "Max. cycle time:", "edMaxCycle");
    FedMeanCycle = addStat(4, "Mean cycle time:", "edMeanCycle");
    FbtResetStats = new QPushButton(QStringLiteral("Reset statistics"), this);
    FbtResetStats->setObjectName(QStringLiteral("btResetStats"));
    grid->addWidget(FbtResetStats, 5, 0, 1, 2);
    connect(FbtResetStats, &QPushButton::clicked, this, [this] {
        // After a reset, the values are shown at once rather than at the next timer tick.
        FCycleStats->Reset();
        ShowCycleStatistics();
    });

    FcbPLCClock = new QCheckBox(QStringLiteral("Specify Execution Clock:"), this);
    FcbPLCClock->setObjectName(QStringLiteral("cbPLCClock"));
    // The clock edit starts at "5" and stays disabled until the checkbox enables it through the
    // model.
    FedPLCClock = new QLineEdit(QStringLiteral("5"), this);
    FedPLCClock->setObjectName(QStringLiteral("edPLCClock"));
    FedPLCClock->setEnabled(false);
    SizeNumberEdit(FedPLCClock);
    grid->addWidget(FcbPLCClock, 6, 0);
    grid->addWidget(FedPLCClock, 6, 1);
    grid->addWidget(new QLabel(QStringLiteral("ms"), this), 6, 2);
    FClockHint = new QLabel(this);
    FClockHint->setObjectName(QStringLiteral("ClockHint"));
    FClockHint->setWordWrap(true);
    FClockHint->setStyleSheet(QStringLiteral("color: #b00000;"));
    FClockHint->hide();
    grid->addWidget(FClockHint, 7, 0, 1, 3);

    // The Modbus server (Execute > Modbus server...): "-" while it is off.
    FedModbusClients = addStat(8, "Modbus clients:", "edModbusClients");
    FedModbusRequests = addStat(9, "Modbus requests/s:", "edModbusRequests");
    // clicked fires on user clicks, not on programmatic setChecked, so the model only hears user
    // choices.
    connect(FcbPLCClock, &QCheckBox::clicked, this, [this](bool on) {
        FModel->SetClockChecked(on);
        ShowClockState();
    });
    connect(FedPLCClock, &QLineEdit::textChanged, this, [this](const QString& text) {
        // setText in ShowClockState also fires textChanged; FUpdating keeps the model's own text
        // from being fed back to it.
        if (FUpdating)
            return;
        FModel->SetClockText(text.toStdString());
        ShowClockState();
    });

    layout->addWidget(new QLabel(QStringLiteral("Use direct input/output:"), this));
    FclbDirectIQ = new QListWidget(this);
    FclbDirectIQ->setObjectName(QStringLiteral("clbDirectIQ"));
    for (int i = 0; i < DIRECT_IQ_COUNT; ++i) {
        auto* item =
            new QListWidgetItem(QString::fromStdString(TStatisticsModel::DirectIQCaption(i)), FclbDirectIQ);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Connected after the items exist, so their initial Unchecked states are not sent. The row
    // index is the direct I/O index.
    connect(FclbDirectIQ, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        FModel->SetDirectIQChecked(FclbDirectIQ->row(item), item->checkState() == Qt::Checked);
    });
    layout->addWidget(FclbDirectIQ, 1);

    FStatUpdTimer = new QTimer(this);
    FStatUpdTimer->setObjectName(QStringLiteral("StatUpdTimer"));
    FStatUpdTimer->setInterval(STAT_UPDATE_INTERVAL_MS);
    connect(FStatUpdTimer, &QTimer::timeout, this, &TStatisticsForm::StatUpdTimerTimer);
    FStatUpdTimer->start();

    // At least 260 by 520 pixels, placed 20 pixels inside the right edge and 80 pixels below the
    // top of the primary screen's available area.
    resize(std::max(260, sizeHint().width()), 520);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.right() + 1 - width() - 20, area.top() + 80);
    }
}

void TStatisticsForm::SetModbusServer(const TModbusServer* server) {
    FModbus = server;
    ShowModbus();
}

void TStatisticsForm::ShowModbus() {
    // Both Modbus fields show "-" when there is no server or it is not running.
    const bool on = FModbus && FModbus->Running();
    FedModbusClients->setText(on ? QString::number(FModbus->Clients()) : QStringLiteral("-"));
    FedModbusRequests->setText(on ? QString::number(FModbus->RequestsPerSecond()) : QStringLiteral("-"));
}

void TStatisticsForm::StatUpdTimerTimer() {
    // Cycle statistics refresh on every tick even while hidden; Modbus figures only while visible.
    // Cycle time and commands per second change only when the model reports a new value.
    ShowCycleStatistics();
    if (isVisible())
        ShowModbus();
    if (!FModel->StatUpdTimerTimer())
        return;
    FedCycleTime->setText(QString::fromStdString(FModel->CycleTimeText()));
    FedCmdPSec->setText(QString::fromStdString(FModel->CmdPSecText()));
}

void TStatisticsForm::ShowCycleStatistics() {
    FedMinCycle->setText(QString::fromStdString(FCycleStats->MinText()));
    FedMaxCycle->setText(QString::fromStdString(FCycleStats->MaxText()));
    FedMeanCycle->setText(QString::fromStdString(FCycleStats->MeanText()));
}

void TStatisticsForm::ShowClockState() {
    FedPLCClock->setEnabled(FModel->ClockEditEnabled());
    const QString text = QString::fromStdString(FModel->ClockText());
    // The text is written only when it differs, which avoids a needless textChanged and keeps the
    // cursor where it is while the user types.
    if (FedPLCClock->text() != text) {
        FUpdating = true;
        FedPLCClock->setText(text);
        FUpdating = false;
    }
    const QString hint = QString::fromStdString(FModel->ClockHint());
    FClockHint->setText(hint);
    FClockHint->setVisible(!hint.isEmpty());
}

} // namespace korvo::ui
