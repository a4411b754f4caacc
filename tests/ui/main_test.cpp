// The IDE's command line: --help and --version answer on standard output and exit without
// opening a window, so they work without a display (the manual pages are made from them).
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

class TestMain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void infoOptionsNeedNoDisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("help") << QStringList{"--help"} << "usage: korvo [FILE]";
        QTest::newRow("short help") << QStringList{"-h"} << "usage: korvo [FILE]";
        QTest::newRow("version") << QStringList{"--version"} << "korvo " KORVO_VERSION;
        QTest::newRow("help after a file") << QStringList{"main.il", "--help"} << "usage: korvo [FILE]";
    }
    void infoOptionsNeedNoDisplay() {
        QFETCH(QStringList, args);
        QFETCH(QString, firstLine);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(var));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KORVO_BIN_DIR "/korvo"), args);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(out.section(QLatin1Char('\n'), 0, 0), firstLine);
    }
};

QTEST_GUILESS_MAIN(TestMain)
#include "main_test.moc"
