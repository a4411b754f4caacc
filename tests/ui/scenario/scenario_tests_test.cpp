// Execute > Run Tests in the IDE: the Test panel lists each test with its mark and result, the
// scenario files are remembered in the project file, and a double-click on a failed test replays
// it on the IDE's soft PLC up to the failing cycle, halting there in step mode.
// With KORVO_SCREENSHOT_DIR set, the main window after a replay and the chooser are saved as PNGs.
#include "ui_test_support.h"

#include "project/project_file.h"
#include "scenario/scenario_chooser.h"
#include "scenario/scenario_tests.h"
#include "scenario/test_panel.h"
#include "softplc/force_target.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace korvo;
using namespace korvo::uitest;

namespace {

const QByteArray PROGRAM = "PROGRAM MAIN\n"
                           "VAR\n"
                           "    START AT %IX0.0 : BOOL\n"
                           "    LAMP AT %QX0.1 : BOOL\n"
                           "    COUNT : INT\n"
                           "END_VAR\n"
                           "    LD COUNT\n"
                           "    ADD 1\n"
                           "    ST COUNT\n"
                           "    LD START\n"
                           "    ST LAMP\n"
                           "END_PROGRAM\n";

// The second test fails after cycle 5: the lamp follows the button within the cycle.
const QByteArray SCENARIO =
    "project = \"main.plp\"\n"
    "[[test]]\n"
    "name = \"lamp follows the button\"\n"
    "steps = [ { cycle = 2, set = { START = true } }, { cycle = 3, expect = { LAMP = true } } ]\n"
    "[[test]]\n"
    "name = \"lamp stays dark\"\n"
    "duration = \"100ms\"\n"
    "steps = [ { cycle = 5, set = { \"%IX0.0\" = true } } ]\n"
    "always = [ { LAMP = false } ]\n";

} // namespace

class TestScenarioTests : public QObject {
    Q_OBJECT
    TScratch scratch;
    std::unique_ptr<TIde> ide;
    QString plp, scenario;

    ui::TScenarioTests& Tests() { return ui::TScenarioTests::Of(*ide->Main); }
    int64_t Value(const char* name) {
        TForceTarget t;
        std::string error;
        if (!ResolveForceTarget(ide->Project(), name, t, error))
            return -1;
        if (t.DataType == TR_BOOL)
            return (ide->PLC().Data->DMemory[size_t(t.Adr)] >> t.Bit) & 1;
        return int16_t(ide->PLC().GetMemory64(t.Adr).U64 & 0xFFFF);
    }

private slots:
    void init() {
        scratch.Write(QStringLiteral("main.il"), PROGRAM);
        plp = scratch.Write(QStringLiteral("main.plp"),
                            "[COMMON]\nID=MERLO19\nPOUCOUNT=1\n\n[POUFILENAMES]\nPOU0=main.il\n");
        scenario = scratch.Write(QStringLiteral("tests/main.test.toml"), SCENARIO);
        ide = std::make_unique<TIde>(QStringList{plp}, true);
        ide->Main->show();
    }
    void cleanup() { ide.reset(); }

    void panelListsEveryTestWithItsResult() {
        Tests().Run({scenario.toStdString()});
        ui::TTestPanel* panel = Tests().Panel();
        QVERIFY(Tests().Dock()->isVisible());
        QCOMPARE(panel->RowCount(), 2);
        QCOMPARE(panel->Row(0)->text(0), QStringLiteral("lamp follows the button"));
        QCOMPARE(panel->Row(0)->text(1), QStringLiteral("3 cycles"));
        QCOMPARE(panel->Row(0)->text(2), QStringLiteral("main.test.toml"));
        QCOMPARE(panel->Row(1)->text(0), QStringLiteral("lamp stays dark"));
        QCOMPARE(panel->Row(1)->text(1),
                 QStringLiteral("always violated at 0.04 s (cycle 5): LAMP = 1, expected 0"));
        QVERIFY(panel->Row(1)->toolTip(1).contains(QStringLiteral("cycle    time  %IX0.0  LAMP")));
        // Green and red marks.
        const QImage pass = panel->Row(0)->icon(0).pixmap(14, 14).toImage();
        const QImage fail = panel->Row(1)->icon(0).pixmap(14, 14).toImage();
        QVERIFY(QColor(pass.pixel(7, 7)).green() > QColor(pass.pixel(7, 7)).red());
        QVERIFY(QColor(fail.pixel(7, 7)).red() > QColor(fail.pixel(7, 7)).green());
        QCOMPARE(panel->Status()->text(), QStringLiteral("1 passed, 1 failed"));
        // The tests ran on soft PLCs of their own: the IDE's is untouched.
        QCOMPARE(int(ide->PLC().FMode), int(MM_OFF));
        // Remembered in the project file, relative to it.
        QCOMPARE(ReadScenarioFiles(plp.toStdString()), std::vector<std::string>{scenario.toStdString()});
    }

    void doubleClickReplaysUpToTheFailingCycleInStepMode() {
        Tests().Run({scenario.toStdString()});
        ui::TTestPanel* panel = Tests().Panel();
        // A passed test does not replay.
        QVERIFY(!Tests().Replay(0));
        QCOMPARE(int(ide->PLC().FMode), int(MM_OFF));

        QTreeWidget* tree = panel->Tree();
        const QRect rect = tree->visualItemRect(panel->Row(1));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center()); // selects, as a person does
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(int(ide->PLC().FMode), int(MM_STEP));
        QCOMPARE(Value("COUNT"), 5);
        QCOMPARE(Value("LAMP"), 1);
        QCOMPARE(int(ide->PLC().Data->Cycle), int(DATAREAD));
        QVERIFY2(panel->Status()->text().contains(QStringLiteral("up to cycle 5 (0.04 s)")),
                 qPrintable(panel->Status()->text()));
        // Stepping goes on from there: the next cycle is cycle 6.
        ide->PLC().Cycle();
        QCOMPARE(Value("COUNT"), 6);

        const QByteArray dir = qgetenv("KORVO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            ide->Main->resize(1100, 760);
            QTest::qWait(50);
            ide->Main->grab().save(QString::fromUtf8(dir) + QStringLiteral("/tests.png"));
            QTest::qWait(qEnvironmentVariableIntValue("KORVO_SCREENSHOT_WAIT_MS"));
        }
    }

    void compileErrorFailsEveryTestWithoutReplay() {
        ide->Edit().Editor()->setText(
            QString::fromLatin1(PROGRAM).replace(QStringLiteral("ST LAMP"), QStringLiteral("ST LAMPS")));
        Tests().Run({scenario.toStdString()});
        ui::TTestPanel* panel = Tests().Panel();
        QCOMPARE(panel->RowCount(), 2);
        QVERIFY2(panel->Row(0)->text(1).startsWith(QStringLiteral("compile error: Unknown identifier")),
                 qPrintable(panel->Row(0)->text(1)));
        QVERIFY(!Tests().Replay(1));
        QVERIFY(!ide->Prompts.Messages.empty()); // the compile error was shown at its place too

        // Mended in the editor, Run Again runs the same files on the new text.
        ide->Edit().Editor()->setText(QString::fromLatin1(PROGRAM));
        panel->RunAgainButton()->click();
        QCOMPARE(panel->RowCount(), 2);
        QCOMPARE(panel->Row(0)->text(1), QStringLiteral("3 cycles"));
    }

    void menuCommandOffersTheRememberedFiles() {
        QAction* action = ide->Main->findChild<QAction*>(QStringLiteral("MenuRunTests"));
        QVERIFY(action);
        std::string error;
        QVERIFY(WriteScenarioFiles(plp.toStdString(), {scenario.toStdString()}, error));
        std::vector<std::string> offered;
        QTimer::singleShot(0, this, [&] {
            auto* chooser = qobject_cast<ui::TScenarioChooser*>(QApplication::activeModalWidget());
            QVERIFY(chooser);
            offered = chooser->Files();
            if (const QByteArray dir = qgetenv("KORVO_SCREENSHOT_DIR"); !dir.isEmpty())
                chooser->grab().save(QString::fromUtf8(dir) + QStringLiteral("/chooser.png"));
            chooser->RunButton()->click();
        });
        action->trigger();
        QCOMPARE(offered, std::vector<std::string>{scenario.toStdString()});
        QCOMPARE(Tests().Panel()->RowCount(), 2);
    }

    void examplesWithTheirPlantPassInTheIde() {
        // A copy (running remembers the file in the project). The plant is found by name in the
        // program's data folder, which is not beside this test: here it is named by its path.
        for (const char* f : {"crossing.il", "crossing.plp", "crossing.test.toml"}) {
            QFile in(QStringLiteral(KORVO_SOURCE_DIR "/examples/crossing/") + QString::fromLatin1(f));
            QVERIFY(in.open(QIODevice::ReadOnly));
            scratch.Write(QStringLiteral("crossing/") + QString::fromLatin1(f),
                          in.readAll().replace("plant = \"crossing.sdf\"",
                                               "plant = \"" KORVO_BIN_DIR "/DATA/crossing.sdf\""));
        }
        ide =
            std::make_unique<TIde>(QStringList{scratch.Path(QStringLiteral("crossing/crossing.plp"))}, true);
        Tests().Run({scratch.Path(QStringLiteral("crossing/crossing.test.toml")).toStdString()});
        ui::TTestPanel* panel = Tests().Panel();
        QVERIFY2(ide->Prompts.Messages.empty(),
                 ide->Prompts.Messages.empty() ? "" : ide->Prompts.Messages[0].c_str());
        QCOMPARE(panel->RowCount(), 4);
        QCOMPARE(panel->Status()->text(), QStringLiteral("4 passed, 0 failed"));
        QVERIFY(ide->Prompts.Messages.empty());
    }

    void chooserAddsRemovesAndRunsCheckedFiles() {
        ide->Prompts.Files.push_back(scratch.Path(QStringLiteral("other.toml")).toStdString());
        ui::TScenarioChooser chooser({scenario.toStdString()}, ide->Prompts);
        QCOMPARE(chooser.List()->count(), 1);
        chooser.AddFile();
        QCOMPARE(ide->Prompts.Dialogs.back(), std::string("Add scenario file"));
        QCOMPARE(chooser.Files().size(), size_t(2));
        chooser.List()->item(0)->setCheckState(Qt::Unchecked);
        QCOMPARE(chooser.CheckedFiles(),
                 std::vector<std::string>{scratch.Path(QStringLiteral("other.toml")).toStdString()});
        chooser.RemoveFile(); // the current one: the added file
        QCOMPARE(chooser.Files(), std::vector<std::string>{scenario.toStdString()});
        QVERIFY(!chooser.RunButton()->isEnabled()); // nothing checked
        chooser.AddFile();                          // cancelled: nothing added
        QCOMPARE(chooser.List()->count(), 1);
    }
};

QTEST_MAIN(TestScenarioTests)
#include "scenario_tests_test.moc"
