// Execute > Modbus server...: the dialog starts and stops the server, says where it listens or why
// it cannot, and a client drives the program while the IDE runs it; the performance window shows
// the clients. With KORVO_SCREENSHOT_DIR set, the dialog and the performance window are saved.
#include "ui_test_support.h"

#include "dialogs/modbus_dialog.h"
#include "monitor/performance_window.h"

#include <modbus.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace korvo;
using namespace korvo::uitest;

namespace {

// Copies input bit %IX0.0 to output %QX0.1 on each cycle, so a write to START appears on LAMP only
// once the program runs.
const QByteArray PROGRAM = "PROGRAM MAIN\n"
                           "VAR\n"
                           "    START AT %IX0.0 : BOOL\n"
                           "    LAMP AT %QX0.1 : BOOL\n"
                           "END_VAR\n"
                           "    LD START\n"
                           "    ST LAMP\n"
                           "END_PROGRAM\n";

// A loopback port that was free a moment ago.
int FreePort() {
    // Binding to port 0 makes the OS choose an unused port. getsockname reads that port back, and
    // closing the socket releases it for the dialog's server.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    // sin_port is in network byte order, so ntohs converts it before returning.
    return ntohs(a.sin_port);
}

// Looks the action up by objectName; the result is null when none matches, which callers check
// with QVERIFY.
QAction* FindAction(QWidget* main, const char* name) {
    return main->findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

class TestModbusDialog : public QObject {
    Q_OBJECT
    TScratch scratch;

private slots:
    void serverStartsFromTheMenuAndDrivesTheRunningProgram() {
        TIde ide({scratch.Write(QStringLiteral("main.il"), PROGRAM)}, true);
        ide.Main->show();
        QAction* menu = FindAction(ide.Main.get(), "MenuModbusServer");
        QVERIFY(menu);
        QCOMPARE(menu->text(), QStringLiteral("&Modbus server..."));
        menu->trigger();
        auto* dialog = ide.Main->findChild<ui::TModbusDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->edAddress()->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(dialog->edPort()->value(), 1502);
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("BindHint"))
                    ->text()
                    .contains(QStringLiteral("127.0.0.1")));
        QCOMPARE(dialog->Status()->text(), QStringLiteral("The server is off."));

        auto* stats = ide.Main->findChild<ui::TStatisticsForm*>();
        QVERIFY(stats);
        stats->show();
        stats->StatUpdTimerTimer();
        QCOMPARE(stats->edModbusClients()->text(), QStringLiteral("-"));

        // A freshly chosen port instead of the 1502 default keeps the test independent of whatever
        // may already listen on 1502.
        const int port = FreePort();
        dialog->edPort()->setValue(port);
        dialog->cbServerOn()->click();
        QVERIFY(dialog->Service().Running());
        // While the server runs, the address field is disabled.
        QVERIFY(!dialog->edAddress()->isEnabled());
        QCOMPARE(dialog->Status()->text(),
                 QStringLiteral("Listening on 127.0.0.1:%1, 0 clients connected.").arg(port));

        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        // A 2 s response timeout makes a silent server fail the libmodbus calls instead of
        // blocking the test.
        modbus_set_response_timeout(ctx, 2, 0);
        QCOMPARE(modbus_connect(ctx), 0);
        // While the program is stopped, writes reach the inputs as a plant model's would.
        QCOMPARE(modbus_write_bit(ctx, 1003, 1), 1); // %IX0.3
        // Coil 1003 reaches input bit 3 of byte 0, i.e. mask 0x08. QTRY keeps the event loop
        // running for up to 2000 ms because the server applies the write asynchronously.
        QTRY_COMPARE_WITH_TIMEOUT(ide.PLC().Data->IBuf[0], uint8_t(0x08), 2000);
        ide.Main->findChild<QToolButton*>(QStringLiteral("ToolProgStart"))->click(); // Run
        QCOMPARE(ide.PLC().FMode, MM_RUN);
        // By the same numbering, coil 1000 is %IX0.0 (START), and the program's result is read
        // back as coil 1 (%QX0.1, LAMP).
        QCOMPARE(modbus_write_bit(ctx, 1000, 1), 1); // START
        uint8_t lamp = 0;
        // Polls up to 100 times with 10 ms waits. The event loop must run so the run timer's
        // cycles copy START to LAMP, and each read must return 1 bit.
        for (int i = 0; i < 100 && !lamp; ++i) {
            QTest::qWait(10); // the run timer's cycles apply the write
            QCOMPARE(modbus_read_bits(ctx, 1, 1, &lamp), 1);
        }
        QCOMPARE(lamp, uint8_t(1));
        // The client count is updated asynchronously. ShowStatus is then called to refresh the
        // label immediately, and the singular "client" is expected for one.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->Service().Server().Clients(), 1, 2000);
        dialog->ShowStatus();
        QCOMPARE(dialog->Status()->text(),
                 QStringLiteral("Listening on 127.0.0.1:%1, 1 client connected.").arg(port));
        // The update slot is called directly rather than waiting for its timer, so the field
        // reflects the current state.
        stats->StatUpdTimerTimer();
        QCOMPARE(stats->edModbusClients()->text(), QStringLiteral("1"));
        Shot(dialog, "modbus_dialog");
        Shot(stats, "performance_modbus");
        modbus_close(ctx);
        modbus_free(ctx);

        // The second click stops the server, and the performance window falls back to "-".
        dialog->cbServerOn()->click();
        QVERIFY(!dialog->Service().Running());
        QCOMPARE(dialog->Status()->text(), QStringLiteral("The server is off."));
        stats->StatUpdTimerTimer();
        QCOMPARE(stats->edModbusRequests()->text(), QStringLiteral("-"));
    }

    // The fields start with the address and port of the last server that started.
    void addressAndPortOfTheLastStartAreRemembered() {
        // A settings file in the scratch directory is shared by both IDE instances and leaves the
        // user's own settings untouched.
        QSettings settings(scratch.Path(QStringLiteral("korvo.conf")), QSettings::IniFormat);
        const int port = FreePort();
        {
            TIde ide({scratch.Write(QStringLiteral("main.il"), PROGRAM)}, true);
            ide.Main->UseSettings(&settings);
            ui::TModbusDialog* dialog = ui::ShowModbusDialog(*ide.Main);
            dialog->edAddress()->setText(QStringLiteral(" 127.0.0.1 "));
            dialog->edPort()->setValue(port);
            dialog->cbServerOn()->click();
            QVERIFY(dialog->Service().Running());
            // Stopping the server does not clear the remembered address and port.
            dialog->cbServerOn()->click();
        }
        TIde ide({scratch.Write(QStringLiteral("main.il"), PROGRAM)}, true);
        ide.Main->UseSettings(&settings);
        ui::TModbusDialog* dialog = ui::ShowModbusDialog(*ide.Main);
        QCOMPARE(dialog->edAddress()->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(dialog->edPort()->value(), port);
    }

    void aBusyPortIsReportedAndLeavesTheServerOff() {
        TIde ide({scratch.Write(QStringLiteral("main.il"), PROGRAM)});
        // Counted before any service starts, so the final check sees exactly the one connector
        // added by the dialog's service.
        const size_t connectors = ide.PLC().ConnectorCount();
        TModbusService other(ide.PLC());
        // Port 0 lets the other service pick a free port; an empty string means it started.
        QCOMPARE(other.Start("127.0.0.1", 0), std::string());
        const int port = other.Server().Port();
        ui::TModbusDialog* dialog = ui::ShowModbusDialog(*ide.Main);
        dialog->edPort()->setValue(port);
        dialog->cbServerOn()->click();
        QVERIFY(!dialog->Service().Running());
        // A failed start also unchecks the box, so the checkbox matches the server state.
        QVERIFY(!dialog->cbServerOn()->isChecked());
        QCOMPARE(dialog->Status()->text(),
                 QStringLiteral(
                     "The server could not start: cannot listen on 127.0.0.1:%1: Address already in use.")
                     .arg(port));
        QCOMPARE(ui::ShowModbusDialog(*ide.Main), dialog); // one dialog per main window
        other.Stop();
        // With the port released, the same click now starts the server.
        dialog->cbServerOn()->click(); // the port is free now
        QVERIFY(dialog->Service().Running());
        // A running service adds one connector to the soft PLC.
        QCOMPARE(ide.PLC().ConnectorCount(), connectors + 1);
        // The IDE closes with the server running: it stops and leaves the soft PLC first.
    }
};

QTEST_MAIN(TestModbusDialog)
#include "modbus_dialog_test.moc"
