// Editor basics on the editor view: the search bar (find, previous, replace, replace all, go to
// line), undo in steps of a word or line, '*' on modified tabs, the growing gutter, the
// horizontal scroll bar only when a line needs it, the caret panel's width, gutter tool tips.
// With KORVO_SCREENSHOT_DIR set, the view with the replace bar open is saved as a PNG.
#include "editor/editor_view.h"
#include "editor/search_bar.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

using namespace korvo;
using namespace korvo::ui;

// Each test slot runs against a fresh TEditForm built by init() and destroyed by cleanup(), so
// edits, markers and the search bar's state never carry over between slots. init() fills a
// TProjectDesc with LIB compiled entries that have no file name, then adds two files holding Text.
// It hands the project to the view and shows file 0. Tests drive the view through QTest key clicks
// and through direct calls on the TSearchBar and QsciScintilla that the helpers return. They check
// caret lines, which are zero-based. Registering std::vector<int> as a metatype lets it serve as a
// QTest data column.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {
// Number of placeholder POUs placed before the files in POUList; the tests change POUList[LIB] to
// change what ShowFile(0) shows, so this index must stay in step with init().
constexpr int LIB = 11;
const std::vector<std::string> Text = {
    "PROGRAM main",    // 0
    "VAR",             // 1
    "  count : INT",   // 2
    "  Counter : CTU", // 3
    "END_VAR",         // 4
    "  LD count",      // 5
    "  ADD 1",         // 6
    "  ST count",      // 7
    "  CAL Counter",   // 8
    "END_PROGRAM",     // 9
};
} // namespace

// The slots under private Q_SLOTS run in declaration order. init() runs before each slot and
// cleanup() after it.
class TestSearchBar : public QObject {
    Q_OBJECT
    TProjectDesc project;
    // Owned here so that cleanup() can drop it and the next init() starts with a new widget tree.
    std::unique_ptr<TEditForm> view;
    QsciScintilla* ed() { return view->Editor(); }
    TSearchBar* bar() { return view->SearchBar(); }
    // Only the line is returned; the index is read and discarded.
    int CaretLine() {
        int line = 0, index = 0;
        ed()->getCursorPosition(&line, &index);
        return line;
    }

private Q_SLOTS:
    // Rebuilds POUList from nothing, so text changed by an earlier slot (such as the 12000 lines
    // or the CTU block) does not leak into the next one.
    void init() {
        project.POUList.clear();
        for (int i = 0; i < LIB; ++i) {
            auto pou = std::make_unique<TPOUDesc>();
            pou->Compiled = true;
            project.POUList.push_back(std::move(pou));
        }
        for (const char* name : {"/tmp/p/main.il", "/tmp/p/other.il"}) {
            auto pou = std::make_unique<TPOUDesc>();
            pou->FileName = name;
            pou->POUText = Text;
            project.POUList.push_back(std::move(pou));
        }
        view = std::make_unique<TEditForm>();
        // A fixed size makes the horizontal scroll bar depend only on how long the lines are, and
        // keeps the gutter tool-tip coordinates predictable.
        view->resize(520, 360);
        view->show();
        view->SetProject(&project);
        view->UpdateView();
        view->ShowFile(0);
        // Key clicks and focus checks need the window mapped, so the test waits here until it is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    void cleanup() { view.reset(); }

    // Successive "find next" from the start: the lines of the matches, wrapping at the end.
    void findNext_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWords");
        QTest::addColumn<std::vector<int>>("lines");
        QTest::newRow("any case, wraps") << "count" << false << false << std::vector<int>{2, 3, 5, 7, 8, 2};
        QTest::newRow("match case") << "Count" << true << false << std::vector<int>{3, 8, 3};
        // Whole words drops the two "Counter" lines: 2, 5, 7, then the wrap to 2.
        QTest::newRow("whole words") << "count" << false << true << std::vector<int>{2, 5, 7, 2};
        // With an empty list the loop still runs once. FindNext fails, got stays empty, and the
        // bar is expected to show a message.
        QTest::newRow("nowhere") << "ZZZ" << false << false << std::vector<int>{};
    }
    void findNext() {
        QFETCH(QString, text);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWords);
        QFETCH(std::vector<int>, lines);
        ed()->setCursorPosition(0, 0);
        QTest::keyClick(ed(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar()->isVisible());
        QVERIFY(bar()->FindField()->hasFocus());
        bar()->CaseSensitive()->setChecked(matchCase);
        bar()->WholeWords()->setChecked(wholeWords);
        bar()->FindField()->setText(text);
        std::vector<int> got;
        // std::max makes at least one attempt, so the "nowhere" row still calls FindNext.
        for (size_t i = 0; i < std::max<size_t>(lines.size(), 1); ++i) {
            if (!bar()->FindNext())
                break;
            got.push_back(CaretLine());
            // The selection is compared without case because the case-insensitive row selects
            // "Count" inside "Counter".
            QCOMPARE(ed()->selectedText().compare(text, Qt::CaseInsensitive), 0);
        }
        QCOMPARE(got, lines);
        // The message is empty exactly when something was found.
        QCOMPARE(bar()->Message().isEmpty(), !lines.empty());
    }

    void findPreviousAndKeys() {
        // Index 5 on "  ST count" is where "count" begins. Searching as you type from the caret
        // therefore finds the match on the caret's own line.
        ed()->setCursorPosition(7, 5);
        QTest::keyClick(ed(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(bar()->FindField(), "count"); // searches as you type: line 7 itself
        QCOMPARE(CaretLine(), 7);
        QTest::keyClick(bar()->FindField(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(CaretLine(), 5);
        QTest::keyClick(bar()->FindField(), Qt::Key_Return);
        QCOMPARE(CaretLine(), 7);
        QTest::keyClick(bar()->FindField(), Qt::Key_Escape);
        QVERIFY(!bar()->isVisible());
        QVERIFY(ed()->hasFocus());
        // F3 and Shift+F3 go on with the last text from the editor.
        QTest::keyClick(ed(), Qt::Key_F3);
        QCOMPARE(CaretLine(), 8);
        QTest::keyClick(ed(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(CaretLine(), 7);
        QTest::keyClick(ed(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(CaretLine(), 5);
    }

    void replaceOneAndAllInOneUndoStep() {
        QTest::keyClick(ed(), Qt::Key_H, Qt::ControlModifier);
        QVERIFY(bar()->ReplaceShown());
        bar()->WholeWords()->setChecked(true);
        bar()->FindField()->setText(QStringLiteral("count"));
        bar()->ReplaceField()->setText(QStringLiteral("total"));
        ed()->setCursorPosition(0, 0);
        QVERIFY(bar()->FindNext());
        QVERIFY(bar()->ReplaceCurrent()); // line 2 replaced, line 5 selected
        QCOMPARE(ed()->text(2), QStringLiteral("  total : INT\n"));
        QCOMPARE(CaretLine(), 5);
        QCOMPARE(bar()->ReplaceAll(), 2);
        QCOMPARE(ed()->text(5), QStringLiteral("  LD total\n"));
        QCOMPARE(ed()->text(7), QStringLiteral("  ST total\n"));
        QCOMPARE(ed()->text(3), QStringLiteral("  Counter : CTU\n"));
        ed()->undo(); // Replace All goes back in one step
        QCOMPARE(ed()->text(5), QStringLiteral("  LD count\n"));
        QCOMPARE(ed()->text(7), QStringLiteral("  ST count\n"));
        QCOMPARE(ed()->text(2), QStringLiteral("  total : INT\n"));

        // The picture is taken while the replace row is still open.
        const QByteArray dir = qgetenv("KORVO_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            view->grab().save(QString::fromUtf8(dir) + QStringLiteral("/search_bar.png"));
    }

    void goToLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("index");
        QTest::newRow("line") << "6" << true << 5 << 0;
        QTest::newRow("line and column") << "8:4" << true << 7 << 3;
        // A number past the end lands on the last line, 9. A column past the end of "  ADD 1"
        // lands at its length, 7.
        QTest::newRow("past the end") << "999" << true << 9 << 0;
        QTest::newRow("column past the line") << "7:99" << true << 6 << 7;
        // Zero, words or nothing are refused: GoToLine returns false and the caret stays at (3,2),
        // where the slot put it.
        QTest::newRow("zero") << "0" << false << 3 << 2;
        QTest::newRow("words") << "abc" << false << 3 << 2;
        QTest::newRow("empty") << "" << false << 3 << 2;
    }
    void goToLine() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, line);
        QFETCH(int, index);
        ed()->setCursorPosition(3, 2);
        QTest::keyClick(ed(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(bar()->GoToLineShown());
        QCOMPARE(bar()->LineField()->text(), QStringLiteral("4")); // starts at the caret's line
        QCOMPARE(bar()->GoToLine(text), ok);
        int l = 0, i = 0;
        ed()->getCursorPosition(&l, &i);
        QCOMPARE(l, line);
        QCOMPARE(i, index);
    }

    // Undo takes back a word or a line, not everything typed since the file was opened;
    // Redo brings it again.
    void undoInWordSizedSteps() {
        // Index 7 is the end of "  ADD 1", so the two Returns put the typed lines at 7 and 8 and
        // push "  ST count" down to 9.
        ed()->setCursorPosition(6, 7);
        QTest::keyClick(ed(), Qt::Key_Return);
        QTest::keyClicks(ed(), "  MUL factor");
        QTest::keyClick(ed(), Qt::Key_Return);
        QTest::keyClicks(ed(), "  SUB 2");
        QCOMPARE(ed()->text(8), QStringLiteral("  SUB 2\n"));
        ed()->undo();
        QCOMPARE(ed()->text(8), QStringLiteral("  SUB \n"));
        ed()->undo();
        QCOMPARE(ed()->text(8), QStringLiteral("  \n"));
        ed()->undo();
        ed()->undo(); // the blanks, then the line break
        QCOMPARE(ed()->text(7), QStringLiteral("  MUL factor\n"));
        QCOMPARE(ed()->text(8), QStringLiteral("  ST count\n"));
        ed()->undo();
        QCOMPARE(ed()->text(7), QStringLiteral("  MUL \n"));
        ed()->redo();
        QCOMPARE(ed()->text(7), QStringLiteral("  MUL factor\n"));
    }

    // Tab 0 is main.il because the placeholder POUs have no file names. Typing one character is
    // enough to add the '*'.
    void modifiedTabsCarryAStar() {
        QCOMPARE(view->SelPOU()->tabText(0), QStringLiteral("main.il"));
        QTest::keyClicks(ed(), "x");
        QCOMPARE(view->SelPOU()->tabText(0), QStringLiteral("main.il*"));
        QCOMPARE(view->SelPOU()->tabText(1), QStringLiteral("other.il"));
        // After switching, ed() is the editor of other.il, so the undo below acts on a file with
        // nothing typed in it, and its tab stays without a star.
        view->ShowFile(1); // the text stays unsaved in its file
        QCOMPARE(view->SelPOU()->tabText(0), QStringLiteral("main.il*"));
        QVERIFY(view->AnyFileModified());
        QCOMPARE(view->SelPOU()->tabToolTip(1), QStringLiteral("/tmp/p/other.il"));
        ed()->undo();
        QCOMPARE(view->SelPOU()->tabText(1), QStringLiteral("other.il"));
    }

    // Margin 1 is the line-number gutter. Its width for ten lines is kept to compare against
    // later.
    void gutterGrowsAndScrollBarOnlyWhenNeeded() {
        const int narrow = ed()->marginWidth(1);
        // 12000 lines need five digits, which makes the gutter grow.
        std::vector<std::string> many(12000, "  LD 1");
        project.POUList[LIB]->POUText = many;
        view->UpdateView();
        view->ShowFile(0);
        QVERIFY2(ed()->marginWidth(1) > narrow, "five-digit line numbers need a wider gutter");
        QCOMPARE(ed()->horizontalScrollBar()->isVisible(), false);
        ed()->setCursorPosition(0, 0);
        ed()->insert(QString(300, QLatin1Char('x')));
        QTest::qWait(50);
        QTRY_VERIFY(ed()->horizontalScrollBar()->isVisible());
        ed()->undo();
        QTest::qWait(50);
        QTRY_VERIFY(!ed()->horizontalScrollBar()->isVisible());
        // The caret panel holds six-digit lines and columns.
        QLabel probe;
        QVERIFY(view->CaretPanelWidth() >=
                probe.fontMetrics().horizontalAdvance(QStringLiteral("123456: 123456")));
    }

    // Typing offers the POU's variables and, after '.', the instance's inputs and outputs;
    // choosing one completes the word.
    void completionWhileTyping() {
        // POUList[0] becomes a compiled function block named CTU, so "Counter : CTU" in Text has
        // inputs and outputs to offer after '.'.
        auto fb = std::make_unique<TPOUDesc>();
        fb->POUName = "CTU";
        fb->POUType = PTFUNCTION_BLOCK;
        fb->Compiled = true;
        fb->POUText = {"FUNCTION_BLOCK CTU", "VAR_INPUT", "  CU : BOOL",       "  RESET : BOOL",
                       "  PV : INT",         "END_VAR",   "VAR_OUTPUT",        "  Q : BOOL",
                       "  CV : INT",         "END_VAR",   "END_FUNCTION_BLOCK"};
        project.POUList[0] = std::move(fb);
        ed()->setCursorPosition(8, 13);
        QTest::keyClick(ed(), Qt::Key_Return);
        QTest::keyClicks(ed(), "  LD co");
        QVERIFY(view->CompletionShown());
        const QByteArray dir = qgetenv("KORVO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            // The list is a window of its own: on a real screen (xcb) the screen is taken, else
            // the list is drawn onto the view's picture where it shows.
            QTest::qWait(100);
            QPixmap shot;
            // On xcb the screen is grabbed at the view's position with 40 extra pixels each way,
            // so a list that hangs past the view's edge is still in the picture.
            if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
                shot = QGuiApplication::primaryScreen()->grabWindow(0, view->x(), view->y(),
                                                                    view->width() + 40, view->height() + 40);
            } else {
                shot = view->grab();
                // Elsewhere, each visible top-level QListWidget other than the view is painted
                // onto the view's picture, at its global position mapped into view coordinates.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w != view.get() && w->inherits("QListWidget")) {
                        QPainter p(&shot);
                        p.drawPixmap(view->mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->grab());
                    }
            }
            shot.save(QString::fromUtf8(dir) + QStringLiteral("/completion.png"));
        }
        QTest::keyClick(ed(), Qt::Key_Return); // takes the first: "count"
        QCOMPARE(ed()->text(9), QStringLiteral("  LD count\n"));
        QTest::keyClick(ed(), Qt::Key_Return);
        QTest::keyClicks(ed(), "  ST Counter.");
        QVERIFY(view->CompletionShown());
        // "c" leaves CU and CV, and Tab takes the first, CU, in the order CTU declares them.
        QTest::keyClicks(ed(), "c");
        QTest::keyClick(ed(), Qt::Key_Tab);
        QCOMPARE(ed()->text(10), QStringLiteral("  ST Counter.CU\n"));
        // Nothing fits: no list.
        QTest::keyClick(ed(), Qt::Key_Return);
        QTest::keyClicks(ed(), "  ST zz");
        QVERIFY(!view->CompletionShown());
    }

    void gutterToolTips() {
        project.POUList[LIB]->POUText = Text;
        view->UpdateView();
        view->ShowFile(0);
        const int lineHeight = int(ed()->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL));
        const QPoint line6(4, 5 * lineHeight + lineHeight / 2);
        QVERIFY(view->GutterToolTip(line6).contains(QStringLiteral("breakpoint")));
        // A bookmark number is added to MarkBookmarkFirst to get its marker, so + 3 is bookmark 3.
        ed()->markerAdd(5, TEditForm::MarkBookmarkFirst + 3);
        QVERIFY(view->GutterToolTip(line6).contains(QStringLiteral("Bookmark 3")));
        // A point 5 pixels in from the viewport's right edge is over the text, where no tip is
        // given.
        QVERIFY(view->GutterToolTip(QPoint(ed()->viewport()->width() - 5, line6.y())).isEmpty()); // text area
    }
};

// Creates the QApplication, runs the slots, and returns the failure count as the exit code.
QTEST_MAIN(TestSearchBar)
#include "search_bar_test.moc"
