// Debugging as a user sees it: the debug line stays in view while stepping with online values
// on, the values sit after the line's end with the operand beside the CR, F9 starts a stopped
// PLC, a breakpoint halt and the number of forces show in the status bar, the Forces dialog
// lists and releases while running, run-time errors name their place, hover values in step
// mode, the force hint fits the type, the watch columns fit their titles.
// With KORVO_SCREENSHOT_DIR set, the tank example after 50 steps and the Forces dialog are saved.
#include "ui_test_support.h"

#include "dialogs/forces_dialog.h"
#include "editor/line_values.h"
#include "monitor/watch_window.h"
#include "softplc/force_target.h"

#include <Qsci/qsciscintilla.h>

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace korvo;
using namespace korvo::uitest;

namespace {

// Reads the screenshot directory from the environment on every call; an empty result means the
// variable is unset, and each test then skips saving images.
QString Shots() {
    return QString::fromUtf8(qgetenv("KORVO_SCREENSHOT_DIR"));
}

// Searches only one level deep, the direct actions of each menu-bar menu, comparing the full text
// including the '&' mnemonic marker, so "&Start" must be passed as shown; returns nullptr when no
// item matches.
QAction* MenuItem(ui::TMainForm& main, const QString& text) {
    for (QAction* top : main.menuBar()->actions())
        if (top->menu())
            for (QAction* a : top->menu()->actions())
                if (a->text() == text)
                    return a;
    return nullptr;
}

const QByteArray Program = "PROGRAM MAIN\n"               // 0
                           "VAR\n"                        // 1
                           "    START AT %IX0.0 : BOOL\n" // 2
                           "    COUNT : INT\n"            // 3
                           "    LIMIT : INT\n"            // 4
                           "    BIG : BOOL\n"             // 5
                           "END_VAR\n"                    // 6
                           "    LD COUNT\n"               // 7
                           "    ADD 1\n"                  // 8
                           "    ST COUNT\n"               // 9
                           "    GT LIMIT\n"               // 10
                           "    ST BIG\n"                 // 11
                           "END_PROGRAM\n";               // 12

} // namespace

// Each test builds its own TIde; the shared TScratch only supplies the files written for it.
class TestDebugClarity : public QObject {
    Q_OBJECT
    TScratch scratch;

    // Scintilla reports the first visible display line, which is converted back to a document line
    // so the range check below compares like with like.
    int FirstVisible(QsciScintilla* ed) {
        return int(ed->SendScintilla(QsciScintilla::SCI_DOCLINEFROMVISIBLE,
                                     ed->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE)));
    }

private Q_SLOTS:
    // Runs 50 single steps on the bundled tank example with online values on, and after each step
    // checks that the debug line lies inside the visible window.
    void debugLineStaysInViewOnTheTankExample() {
        TIde ide({QStringLiteral(KORVO_SOURCE_DIR "/examples/tank/tank.plp")}, true);
        ide.Main->resize(1100, 760);
        ide.Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(ide.Main.get()));
        QVERIFY(ide.Main->MenuOnlineValues()->isChecked());
        QsciScintilla* ed = ide.Edit().Editor();
        // With ten or fewer lines on screen the window check would be too loose to mean anything,
        // so the test first requires a tall enough view.
        const int onScreen = int(ed->SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
        QVERIFY(onScreen > 10);
        for (int step = 1; step <= 50; ++step) {
            ide.Main->ToolProgStepOverClick();
            // Lets the editor process the scroll the step requested before the first visible line
            // is read.
            QCoreApplication::processEvents();
            const int line = ide.Edit().SelDebugLine();
            QVERIFY(line >= 0);
            QVERIFY(ide.Edit().DebugLineShown(line));
            const int first = FirstVisible(ed);
            // For example, with first = 20 and onScreen = 30, the debug line must fall in 20..49.
            QVERIFY2(line >= first && line < first + onScreen,
                     qPrintable(QStringLiteral("step %1: line %2 outside %3..%4")
                                    .arg(step)
                                    .arg(line)
                                    .arg(first)
                                    .arg(first + onScreen - 1)));
            // The values add no rows: every document line is one screen line.
            QCOMPARE(int(ed->SendScintilla(QsciScintilla::SCI_VISIBLEFROMDOCLINE, ulong(line))), line);
        }
        QVERIFY(ide.Edit().HasLineAnnotations());
        if (!Shots().isEmpty()) {
            // A short wait lets the last step's painting finish before the window is grabbed.
            QTest::qWait(50);
            ide.Main->grab().save(Shots() + QStringLiteral("/tank_50_steps.png"));
        }
    }

    // Step-over clicks walk through one cycle: an input phase, then LD COUNT (CR 0), ADD 1 (CR 1),
    // ST COUNT (CR 1, COUNT = 1) and GT LIMIT, where 1 > 0 gives a BOOL 1 with LIMIT = 0 shown
    // beside it.
    void valuesSitAfterTheLineEndWithTheOperand() {
        const QString path = scratch.Write(QStringLiteral("main.il"), Program);
        TIde ide({path});
        ide.Main->resize(900, 600);
        ide.Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(ide.Main.get()));
        for (int i = 0; i < 6; ++i) // input phase, lines 7 .. 11
            ide.Main->ToolProgStepOverClick();
        ui::TEditForm& e = ide.Edit();
        struct Want {
            int line;
            const char* text;
        } wants[] = {
            {7, "CR: INT 0"},
            {8, "CR: INT 1"},
            {9, "CR: INT 1    COUNT = 1"},
            {10, "CR: BOOL 1    LIMIT = 0"},
        };
        for (const Want& w : wants) {
            QCOMPARE(e.LineValue(w.line), QString::fromLatin1(w.text));
        }
        // Drawn right of the line's own text, on the line's row.
        auto* values = e.Editor()->viewport()->findChild<ui::TLineValues*>();
        QVERIFY(values && values->isVisible());
        const QRect r = values->TextRect(9);
        const long end = e.Editor()->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, 9UL);
        QVERIFY(r.left() > int(e.Editor()->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, end)));
        QCOMPARE(r.top(), int(e.Editor()->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, end)));
        // Hover values in step mode, by name and address; nothing outside step mode.
        QCOMPARE(ide.Main->HoverValue(QStringLiteral("count")), QStringLiteral("COUNT : INT = 1"));
        // The address form resolves to the variable declared at %IX0.0 and reports its type and
        // current value.
        QCOMPARE(ide.Main->HoverValue(QStringLiteral("%IX0.0")), QStringLiteral("%IX0.0 : BOOL = 0"));
        QVERIFY(ide.Main->HoverValue(QStringLiteral("nothing")).isEmpty());
        // Reset leaves step mode, so hovering yields nothing and the values widget is hidden.
        ide.Main->ToolProgResetClick();
        QVERIFY(ide.Main->HoverValue(QStringLiteral("count")).isEmpty());
        QVERIFY(!values->isVisible());
    }

    // The menu's Start action only starts the PLC: triggered again while running, it leaves the
    // mode at MM_RUN, and only the checked tool button switches it off.
    void f9StartsAStoppedPLC() {
        const QString path = scratch.Write(QStringLiteral("main.il"), Program);
        TIde ide({path});
        QCOMPARE(int(ide.PLC().FMode), int(MM_OFF));
        QAction* start = MenuItem(*ide.Main, QStringLiteral("&Start"));
        QVERIFY(start);
        start->trigger();
        QCOMPARE(int(ide.PLC().FMode), int(MM_RUN));
        QVERIFY(ide.Main->ToolProgStart()->isChecked());
        start->trigger(); // running: as before (the button is down, it stays running)
        QCOMPARE(int(ide.PLC().FMode), int(MM_RUN));
        ide.Main->ToolProgStart()->click();
        QCOMPARE(int(ide.PLC().FMode), int(MM_OFF));
    }

    void haltAtBreakpointIsSaidInTheStatusBar() {
        const QString path = scratch.Write(QStringLiteral("main.il"), Program);
        TIde ide({path});
        ide.Main->show();
        QVERIFY(ide.Edit().ToggleBreakpoint(9));
        ide.Main->ToolProgStart()->click();
        QTRY_COMPARE_WITH_TIMEOUT(int(ide.PLC().FMode), int(MM_STEP), 5000);
        QCOMPARE(ide.Main->statusBar()->currentMessage(),
                 QStringLiteral("Halted at breakpoint in main.il, line 10"));
        // When screenshots are wanted, forcing START also puts the forced count in the status bar
        // before the grab.
        if (!Shots().isEmpty()) {
            TForceTarget t;
            std::string error;
            QVERIFY(ResolveForceTarget(ide.Project(), "START", t, error));
            ide.PLC().Force(t.Adr, t.Bit, t.DataType, 1);
            QTRY_COMPARE(ide.Main->ForcedStatusText(), QStringLiteral("1 forced"));
            ide.Main->grab().save(Shots() + QStringLiteral("/halt_status.png"));
        }
    }

    // Forces three kinds of target, a located input bit, a plain variable and a raw output word,
    // and expects the dialog to list them in the order they were forced.
    void forcesDialogWorksWhileRunningAndTheStatusCounts() {
        const QString path = scratch.Write(QStringLiteral("main.il"), Program);
        TIde ide({path});
        ide.Main->show();
        ide.Main->ToolProgStart()->click();
        QCOMPARE(int(ide.PLC().FMode), int(MM_RUN));
        QVERIFY(ide.Main->ForcedStatusText().isEmpty());
        TForceTarget t;
        std::string error;
        for (const char* name : {"START", "LIMIT", "%QW2"}) {
            QVERIFY(ResolveForceTarget(ide.Project(), name, t, error));
            QCOMPARE(ide.PLC().Force(t.Adr, t.Bit, t.DataType, 1), std::string());
        }
        QTRY_COMPARE(ide.Main->ForcedStatusText(), QStringLiteral("3 forced"));

        MenuItem(*ide.Main, QStringLiteral("&Forces..."))->trigger();
        ui::TForcesDialog* d = ide.Main->ForcesDialog();
        QVERIFY(d->isVisible());
        QTreeWidget* list = d->List();
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("START"));
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("LIMIT"));
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("INT"));
        QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("1"));
        QCOMPARE(list->topLevelItem(2)->text(0), QStringLiteral("%QW2"));
        // Release stays disabled until a row is selected; Release All does not depend on a
        // selection.
        QVERIFY(!d->ReleaseButton()->isEnabled());
        if (!Shots().isEmpty()) {
            QTest::qWait(50);
            d->grab().save(Shots() + QStringLiteral("/forces_dialog.png"));
        }
        list->topLevelItem(1)->setSelected(true);
        QVERIFY(d->ReleaseButton()->isEnabled());
        d->ReleaseButton()->click();
        QCOMPARE(int(ide.PLC().FMode), int(MM_RUN)); // still running
        QCOMPARE(list->topLevelItemCount(), 2);
        // LIMIT counts as released if it no longer resolves or if the PLC holds no force for its
        // address, bit and type.
        QVERIFY(!ResolveForceTarget(ide.Project(), "LIMIT", t, error) ||
                !ide.PLC().FindForce(t.Adr, t.Bit, t.DataType));
        QTRY_COMPARE(ide.Main->ForcedStatusText(), QStringLiteral("2 forced"));
        // A force set elsewhere while the dialog is open shows up.
        QVERIFY(ResolveForceTarget(ide.Project(), "BIG", t, error));
        ide.PLC().Force(t.Adr, t.Bit, t.DataType, 1);
        // The dialog refreshes asynchronously, so the new row is awaited rather than checked at
        // once.
        QTRY_COMPARE(list->topLevelItemCount(), 3);
        d->ReleaseAllButton()->click();
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(ide.PLC().Forces().empty());
        QTRY_VERIFY(ide.Main->ForcedStatusText().isEmpty());
    }

    void runtimeErrorNamesFileAndLineAsAnError() {
        const QString path =
            scratch.Write(QStringLiteral("div.il"), "PROGRAM divide\nVAR\n  x : INT\n  zero : INT\n"
                                                    "END_VAR\n  LD 5\n  DIV zero\n  ST x\nEND_PROGRAM\n");
        TIde ide({path});
        for (int i = 0; i < 6 && ide.Prompts.Messages.empty(); ++i) // up to DIV zero
            ide.Main->ToolProgStepOverClick();
        QVERIFY2(ide.Prompts.Errors.size() == 1,
                 ide.Prompts.Messages.empty() ? "none" : ide.Prompts.Messages.back().c_str());
        QCOMPARE(QString::fromStdString(ide.Prompts.Errors[0]),
                 QStringLiteral("Runtime error: Division by zero in file div.il in line 7"));
        // The instruction that failed carries no online value, while the LD 5 before it does.
        QVERIFY(ide.Edit().LineValue(6).isEmpty()); // the failed line shows no value
        QVERIFY(!ide.Edit().LineValue(5).isEmpty());
    }

    // Halts at a breakpoint so the watch window is shown, then checks the prompt text the Force
    // item offers for a BOOL row and an INT row.
    void forceHintFitsTheTypeAndWatchColumnsFitTheirTitles() {
        const QString path = scratch.Write(QStringLiteral("main.il"), Program);
        TIde ide({path}, true);
        ide.Main->show();
        QVERIFY(ide.Edit().ToggleBreakpoint(9));
        ide.Main->ToolProgStart()->click();
        QTRY_COMPARE_WITH_TIMEOUT(int(ide.PLC().FMode), int(MM_STEP), 5000);
        auto* w = ide.Main->findChild<ui::TWatchForm*>();
        QVERIFY(w && w->isVisible());
        struct Case {
            int row;
            const char* hint;
        } cases[] = {{2, "TRUE or FALSE"}, {3, "-32768 to 32767"}};
        for (const Case& c : cases) {
            QString asked;
            // The stub records the label and returns an empty optional, which acts as a cancel, so
            // no force is set between the two cases.
            w->AskValue = [&](const QString& label, const QString&) {
                asked = label;
                return std::optional<std::string>();
            };
            QVERIFY(w->ForcePopup(c.row, QPoint(5, 5)));
            w->MenuForce()->trigger();
            // Hiding the pop-up closes it so the next case opens a fresh one.
            w->ForceMenu()->hide();
            QVERIFY2(asked.contains(QString::fromLatin1(c.hint)), qPrintable(asked));
        }
        QTableWidget* grid = w->WatchList();
        // Each column must be at least as wide as its header title measured in the header's own
        // font.
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QString title = grid->horizontalHeaderItem(c)->text();
            QVERIFY2(grid->columnWidth(c) >= grid->horizontalHeader()->fontMetrics().horizontalAdvance(title),
                     qPrintable(title));
        }
    }
};

QTEST_MAIN(TestDebugClarity)
#include "debug_clarity_test.moc"
