// The Help menu, the help window and F1 on the manual built with the program: each menu entry
// shows its page, F1 finds the page of an instruction, a standard block, a shown compile or
// run-time error and a window; the index knows every instruction, type, standard block and
// message of the program; every link and picture of every page resolves.
#include "ui_test_support.h"

#include "help/help_controller.h"
#include "help/help_engine.h"
#include "help/help_topics.h"
#include "help/help_window.h"
#include "log/error_log.h"
#include "model/plc_types.h"
#include "monitor/watch_window.h"
#include "visualization/picture_library.h"
#include "visualization/plant_catalogue.h"
#include "visualization/simulator.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QDesktopServices>
#include <QDirIterator>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>

using namespace korvo;
using namespace korvo::ui;
using namespace korvo::uitest;

namespace {

// Where the program's message texts are defined, relative to the source tree: a folder (every
// .cpp and .h in it) or a file. A new place that defines messages goes here.
const char* const kMessageSources[] = {
    "src/core/compiler",
    "src/core/softplc/runtime_messages.h",
};

// Message texts of a source file: string literals thrown or passed to Fail, and named message
// constants ("inline constexpr const char* X = ...").
QStringList MessagesIn(const QString& path) {
    // A file that cannot be read gives no messages. The count check in
    // indexKnowsEveryInstructionTypeBlockAndMessage then catches sources that were moved.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    // Group 1 is the body of the first string literal after the call's parenthesis, with escaped
    // characters allowed. For Fail("Unknown label " + name) it captures "Unknown label ".
    static const QRegularExpression raised(
        QStringLiteral(R"re((?:Fail|ECompileError|ERuntimeError)\((?:std::string\()?"((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression named(
        QStringLiteral(R"re(constexpr const char\*\s*\w+\s*=\s*"((?:[^"\\]|\\.)*)")re"));
    QStringList out;
    // Both patterns run over the whole text. Only \" is unescaped; any other escape stays as
    // written in the source.
    for (const QRegularExpression* re : {&raised, &named})
        for (auto it = re->globalMatch(text); it.hasNext();)
            out << it.next().captured(1).replace(QStringLiteral("\\\""), QStringLiteral("\""));
    return out;
}

// Paths are relative to KORVO_SOURCE_DIR. A folder is read one level deep, with no subfolders.
// Duplicates are removed because the same text can be raised in several places.
QStringList ProgramMessages() {
    QStringList out;
    for (const char* source : kMessageSources) {
        const QString path = QStringLiteral(KORVO_SOURCE_DIR "/") + QString::fromLatin1(source);
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
            while (it.hasNext())
                out << MessagesIn(it.next());
        } else {
            out << MessagesIn(path);
        }
    }
    out.removeDuplicates();
    return out;
}

// Keeps only the path, so menu tests compare the page and ignore the scheme, host and fragment.
QString PagePath(const QUrl& url) {
    return url.path();
}

// The page address the index gives Keyword (its first one).
QUrl IndexUrl(THelpEngine& engine, const QString& keyword) {
    // An empty link list gives an invalid QUrl, which the tests detect with isValid().
    const QList<QHelpLink> links = engine.Engine()->documentsForKeyword(keyword);
    return links.isEmpty() ? QUrl() : links.first().url;
}

// Compares captions with their '&' mnemonic. It returns nullptr when no Help menu exists, and
// HelpEntry then returns nullptr too.
QMenu* HelpMenu(TIde& ide) {
    for (QAction* top : ide.Main->menuBar()->actions())
        if (top->text() == QLatin1String("&Help"))
            return top->menu();
    return nullptr;
}

QAction* HelpEntry(TIde& ide, const QString& text) {
    if (QMenu* menu = HelpMenu(ide))
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
    return nullptr;
}

// Anchor names the page view knows (ids of headings and names of anchors).
QStringList AnchorNames(QTextDocument* doc) {
    // Collects the anchor names of every fragment of every block. This shows whether the browser
    // could scroll to an index URL's fragment in the loaded page.
    QStringList names;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it)
            names << it.fragment().charFormat().anchorNames();
    }
    return names;
}

// F1 rows point into these lines. (6,4) is inside JMPCN. (5,4) is the space just after "LD", which
// checks that a word ending at the caret still counts.
const QByteArray JumpIL = "PROGRAM main\n" // 0
                          "VAR\n"          // 1
                          "  x : BOOL\n"   // 2
                          "  t : TON\n"    // 3
                          "END_VAR\n"      // 4
                          "  LD x\n"       // 5
                          "  JMPCN skip\n" // 6
                          "  CAL t\n"      // 7
                          "skip:\n"        // 8
                          "  ST x\n"       // 9
                          "END_PROGRAM\n"; // 10
// The jump target is never defined, so compiling fails with the "Unknown label" error.
const QByteArray BadJumpIL = "PROGRAM main\n  LD TRUE\n  JMPC nowhere\nEND_PROGRAM\n";
// zero is never assigned, so it stays 0, and the DIV raises a run-time error after a few steps.
const QByteArray DivIL =
    "PROGRAM divide\nVAR\n  x : INT\n  zero : INT\nEND_VAR\n  LD 5\n  DIV zero\n  ST x\nEND_PROGRAM\n";

} // namespace

// Stands in for the desktop's browser.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs in the order they were handed over. QDesktopServices calls the slot by the name "open",
    // so that name must not change.
    QList<QUrl> Opened;
public Q_SLOTS:
    void open(const QUrl& url) { Opened << url; }
};

class TestHelpWindow : public QObject {
    Q_OBJECT

    TScratch scratch;

    static THelpController& Help(TIde& ide) { return *ide.Main->Help(); }
    // Calls Open() before each return, so index and file lookups have the collection loaded even
    // if no help was shown yet.
    static THelpEngine& Engine(TIde& ide) {
        THelpEngine& e = *Help(ide).Engine();
        e.Open();
        return e;
    }
    static QsciScintilla* Editor(TIde& ide) { return ide.Edit().Editor(); }
    // F1 as the user presses it, with the editor focused.
    static void PressF1InEditor(TIde& ide) {
        ide.Main->show();
        QApplication::setActiveWindow(ide.Main.get());
        Editor(ide)->setFocus();
        QTest::keyClick(Editor(ide), Qt::Key_F1);
    }
    // Gives an invalid QUrl when the window was never created or is hidden, so comparisons against
    // a real page then fail.
    static QUrl Shown(TIde& ide) {
        THelpWindow* w = Help(ide).Window();
        return w && w->isVisible() ? w->CurrentUrl() : QUrl();
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true); // the help collection goes to a scratch cache
        SetExecutableDir(KORVO_BIN_DIR "/");      // the manual is built beside the programs
        QVERIFY2(!THelpEngine::FindHelpDir().isEmpty(), "the manual was not built beside the program");
        // The files are written once here and opened by several slots through scratch.Path.
        scratch.Write("jump.il", JumpIL);
        scratch.Write("badjump.il", BadJumpIL);
        scratch.Write("div.il", DivIL);
    }

    void menuEntriesShowTheirPages_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("tab");
        // A tab of -1 means the slot does not check which tab of the help window is current.
        QTest::newRow("contents") << "&Contents"
                                  << "/manual/html/index.html" << 0;
        QTest::newRow("keyword search") << "&Keyword Search"
                                        << "/manual/html/index.html" << 1;
        QTest::newRow("reference") << "IEC &Reference"
                                   << "/manual/html/il-reference.html" << -1;
    }
    void menuEntriesShowTheirPages() {
        QFETCH(QString, entry);
        QFETCH(QString, page);
        QFETCH(int, tab);
        TIde ide;
        QAction* a = HelpEntry(ide, entry);
        QVERIFY(a);
        QVERIFY(a->isEnabled());
        a->trigger();
        // Showing a page must not raise a prompt.
        QVERIFY(ide.Prompts.Messages.empty());
        THelpWindow* w = Help(ide).Window();
        QVERIFY(w && w->isVisible());
        QCOMPARE(PagePath(w->CurrentUrl()), page);
        // Checks that the page was actually loaded and not just addressed.
        QVERIFY(!w->Browser()->toPlainText().trimmed().isEmpty());
        if (tab >= 0)
            QCOMPARE(w->Tabs()->currentIndex(), tab);
    }

    void keywordSearchFiltersTheIndex() {
        TIde ide;
        HelpEntry(ide, QStringLiteral("&Keyword Search"))->trigger();
        THelpWindow* w = Help(ide).Window();
        QHelpIndexModel* model = Engine(ide).Engine()->indexModel();
        // The keyword index is built in the background. The slot waits up to 10 s for it, but only
        // if it is still empty.
        if (model->stringList().isEmpty())
            QVERIFY(QSignalSpy(model, &QHelpIndexModel::indexCreated).wait(10000));
        const int all = model->rowCount();
        // Typing into the filter narrows the model: fewer rows than before, but not none, and each
        // one contains JMPC in any case.
        QTest::keyClicks(w->IndexFilter(), QStringLiteral("JMPC"));
        QHelpIndexWidget* index = Engine(ide).Engine()->indexWidget();
        QVERIFY(model->rowCount() > 0);
        QVERIFY(model->rowCount() < all);
        for (const QString& k : model->stringList())
            QVERIFY2(k.contains(QStringLiteral("JMPC"), Qt::CaseInsensitive), qPrintable(k));
        // Return opens the current index item. The shown URL must be the first document the index
        // gives for that keyword.
        QTest::keyClick(w->IndexFilter(), Qt::Key_Return);
        QCOMPARE(w->CurrentUrl(), IndexUrl(Engine(ide), index->currentIndex().data().toString()));
    }

    void onlineInformationShowsTheFolderAndOpensTheBrowser() {
        TIde ide;
        TUrlCatcher catcher;
        // The catcher takes file URLs, so no real browser starts. It is unset before the checks,
        // because a failing QCOMPARE returns at once and would leave the handler pointing at a
        // destroyed catcher.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        HelpEntry(ide, QStringLiteral("&Online Information"))->trigger();
        QMessageBox* box = Help(ide).OnlineInformationBox();
        QVERIFY(box && box->isVisible());
        const QString dir = THelpEngine::FindHelpDir();
        QVERIFY2(box->text().contains(QDir::toNativeSeparators(dir)), qPrintable(box->text()));
        // The button is found by its object name, so renaming that object breaks this lookup.
        box->findChild<QPushButton*>(QStringLiteral("OpenInBrowser"))->click();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Exactly one URL is expected: the local index.html under the help folder, which must also
        // exist on disk.
        QCOMPARE(catcher.Opened, QList<QUrl>{QUrl::fromLocalFile(dir + QStringLiteral("/html/index.html"))});
        QVERIFY(QFileInfo::exists(catcher.Opened.value(0).toLocalFile()));
    }

    void f1InTheEditorShowsTheWordsPage_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("keyword");
        QTest::newRow("JMPCN") << 6 << 4 << "JMPCN";
        QTest::newRow("TON") << 3 << 7 << "TON";
        QTest::newRow("BOOL") << 2 << 8 << "BOOL";
        QTest::newRow("LD after the word") << 5 << 4 << "LD";
    }
    void f1InTheEditorShowsTheWordsPage() {
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, keyword);
        // The IDE opens with jump.il in its editor.
        TIde ide({scratch.Path(QStringLiteral("jump.il"))});
        Editor(ide)->setCursorPosition(line, column);
        PressF1InEditor(ide);
        const QUrl expected = IndexUrl(Engine(ide), keyword);
        QVERIFY2(expected.isValid(), qPrintable(keyword + QStringLiteral(" is not in the index")));
        QCOMPARE(Shown(ide), expected);
        // Only URLs with a fragment are checked for an anchor the page actually has.
        if (expected.hasFragment()) // the view can scroll to the heading
            QVERIFY(AnchorNames(Help(ide).Window()->Browser()->document()).contains(expected.fragment()));
    }

    void f1OnAShownErrorShowsTheMessagesPage_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("compile error") << "badjump.il"
                                       << "Unknown label";
        QTest::newRow("run-time error") << "div.il"
                                        << "Division by zero";
    }
    void f1OnAShownErrorShowsTheMessagesPage() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        TIde ide({scratch.Path(file)});
        // badjump.il fails on the first step, when it compiles. div.il needs a few more steps, so
        // up to five more are tried until a message appears. Exactly one message is expected
        // either way.
        ide.Main->ToolProgStepOverClick(); // compiles, and the division runs in its first steps
        for (int i = 0; i < 5 && ide.Prompts.Messages.empty(); ++i)
            ide.Main->ToolProgStepOverClick();
        QCOMPARE(ide.Prompts.Messages.size(), size_t(1));
        QVERIFY2(QString::fromStdString(ide.Prompts.Messages[0]).contains(message),
                 ide.Prompts.Messages[0].c_str());
        PressF1InEditor(ide);
        // The page is looked up by the message's wording, the same keyword the index holds for it.
        const QUrl page = IndexUrl(Engine(ide), message);
        QVERIFY(page.isValid());
        QCOMPARE(Shown(ide), page);

        // Once the caret moves on, F1 is about the word there again.
        Help(ide).Window()->hide();
        // (1,3) is inside "LD" in badjump.il and at the end of "VAR" in div.il. Either way F1 must
        // show a page, but not the message's page.
        Editor(ide)->setCursorPosition(1, 3);
        PressF1InEditor(ide);
        QVERIFY(Shown(ide).isValid());
        QVERIFY(Shown(ide) != page);
    }

    // The error's own message box blocks the F1 shortcut; F1 there still finds the message's page.
    void f1InTheErrorsMessageBox() {
        TIde ide({scratch.Path(QStringLiteral("badjump.il"))});
        ide.Main->ToolProgStepOverClick();
        QCOMPARE(ide.Prompts.Messages.size(), size_t(1));
        // The box stands for the IDE's error box, holding the same text. It is application-modal,
        // so F1 goes to the box and not to the main window's shortcut.
        QMessageBox box(QMessageBox::Information, QString(), QString::fromStdString(ide.Prompts.Messages[0]),
                        QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QTest::keyClick(&box, Qt::Key_F1);
        QCOMPARE(Shown(ide), IndexUrl(Engine(ide), QStringLiteral("Unknown label")));
        // Another message box (a question, say) is left alone.
        Help(ide).Window()->hide();
        // A text that is no known message must leave the help window hidden.
        box.setText(QStringLiteral("Save changes?"));
        QTest::keyClick(&box, Qt::Key_F1);
        QVERIFY(!Help(ide).Window()->isVisible());
    }

    void f1ElsewhereShowsTheWindowsPage() {
        TIde ide({}, true);
        auto* watch = ide.Main->findChild<TWatchForm*>();
        QVERIFY(watch);
        // The page is chosen from the widget passed in: the watch form gives "Watch window", and a
        // main-window toolbar gives "Main window".
        Help(ide).ShowContextHelp(watch);
        QCOMPARE(Shown(ide), IndexUrl(Engine(ide), QStringLiteral("Watch window")));
        Help(ide).ShowContextHelp(ide.Main->ToolBar1());
        QCOMPARE(Shown(ide), IndexUrl(Engine(ide), QStringLiteral("Main window")));
        // The editor, off any known word, gives the editor's page.
        Editor(ide)->setText(QStringLiteral("   \n"));
        Editor(ide)->setCursorPosition(0, 1);
        Help(ide).ShowContextHelp(Editor(ide));
        QCOMPARE(Shown(ide), IndexUrl(Engine(ide), QStringLiteral("Editor")));
    }

    // A new instruction, type, standard block or message without its keyword fails here.
    void indexKnowsEveryInstructionTypeBlockAndMessage() {
        TIde ide;
        THelpEngine& engine = Engine(ide);
        QStringList wanted;
        for (const TAWLCmdDesc& c : AWLCOMMANDS) {
            QString name = QString::fromLatin1(c.Name);
            // Names longer than one character lose a trailing '('. A name that is just "(" becomes
            // empty, and empty names are skipped.
            if (name.size() > 1 && name.endsWith(QLatin1Char('(')))
                name.chop(1); // "AND(" is AND's parenthesis form
            if (!name.isEmpty())
                wanted << name;
        }
        for (const TTypeDesc& t : IECTYPES)
            wanted << QString::fromStdString(t.TypeName);
        // Only keywords in the standard function blocks group are required.
        for (const TKeyword& k : KEYWORDS)
            if (k.Group == STANDARD_FUNCTION_BLOCKS)
                wanted << QString::fromLatin1(k.Name);
        const QStringList messages = ProgramMessages();
        // Fewer than 31 messages usually means kMessageSources no longer points at the sources.
        QVERIFY2(messages.size() > 30, "the message scan found too few messages; has the source moved?");
        for (const QString& m : messages) {
            const QString fixed = QString::fromStdString(MessageFixedPart(m.toStdString()));
            // "'" + name + "' is ...": the literal before the name is no keyword; the page
            // lists such messages by their wording after the name.
            if (fixed.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
                wanted << fixed;
        }
        // These are the keywords that context help uses for windows.
        for (const char* window : {"Editor", "Watch window", "Logic analyzer", "Performance window",
                                   "Visualization window", "Help window", "Main window"})
            wanted << QString::fromLatin1(window);
        // Removing duplicates makes each missing keyword appear once in the failure text.
        wanted.removeDuplicates();
        QStringList missing;
        for (const QString& k : wanted)
            if (engine.Engine()->documentsForKeyword(k).isEmpty())
                missing << k;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the index: \"") +
                                               missing.join(QStringLiteral("\", \"")) + QLatin1Char('"')));
    }

    // Every command of the main window's menus has its keyword: the caption without '&' and "...".
    // Submenus filled at run time (the plant models under Processes) are not commands.
    void indexKnowsEveryMenuCommand() {
        TIde ide;
        THelpEngine& engine = Engine(ide);
        QStringList missing;
        // Only the direct entries of each top-level menu are checked. Top-level actions without a
        // menu, separators and submenu parents are skipped.
        for (QAction* top : ide.Main->menuBar()->actions()) {
            if (!top->menu())
                continue;
            for (QAction* a : top->menu()->actions()) {
                if (a->isSeparator() || a->menu())
                    continue;
                QString caption = a->text();
                caption.remove(QLatin1Char('&'));
                // For example, "&Open..." becomes "Open".
                if (caption.endsWith(QStringLiteral("...")))
                    caption.chop(3);
                if (engine.Engine()->documentsForKeyword(caption).isEmpty())
                    missing << caption;
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("menu commands not in the index: \"") +
                                               missing.join(QStringLiteral("\", \"")) + QLatin1Char('"')));
    }

    // Every href and img src of every page points at a page or picture of the manual, and an
    // #anchor at an id or name on that page; links leaving the manual are left alone.
    void everyLinkResolves() {
        TIde ide;
        THelpEngine& engine = Engine(ide);
        QHelpEngine* help = engine.Engine();
        // Every file with the extension html in the manual's namespace, whatever its filter
        // attributes.
        const QList<QUrl> pages =
            help->files(QString::fromLatin1(THelpEngine::Namespace), QString(), QStringLiteral("html"));
        QVERIFY(pages.size() >= 2);
        // Only double-quoted attribute values are matched.
        static const QRegularExpression link(QStringLiteral(R"re((?:href|src)="([^"]*)")re"));
        static const QRegularExpression anchor(QStringLiteral(R"re((?:id|name)="([^"]*)")re"));
        QHash<QString, QStringList> anchors;
        // The id and name values of each page are read once and cached, keyed by the URL's text.
        auto anchorsOf = [&](const QUrl& page) -> const QStringList& {
            const QString key = page.toString();
            if (!anchors.contains(key)) {
                QStringList names;
                for (auto it = anchor.globalMatch(QString::fromUtf8(help->fileData(page))); it.hasNext();)
                    names << it.next().captured(1);
                anchors.insert(key, names);
            }
            return anchors[key];
        };
        QStringList broken;
        int checked = 0;
        for (const QUrl& page : pages) {
            const QString html = QString::fromUtf8(help->fileData(page));
            for (auto it = link.globalMatch(html); it.hasNext();) {
                const QString target = it.next().captured(1);
                // The target is resolved against the page, so "#x" means the same page with a
                // fragment. Results that are not qthelp, such as https, are skipped.
                const QUrl url = page.resolved(QUrl(target));
                if (url.scheme() != QLatin1String("qthelp"))
                    continue;
                ++checked;
                QUrl file = url;
                // The fragment is dropped to load the file itself. Empty data means the page or
                // picture is missing; otherwise the fragment must be one of that file's ids or
                // names.
                file.setFragment(QString());
                if (help->fileData(file).isEmpty())
                    broken << page.fileName() + QStringLiteral(": ") + target;
                else if (url.hasFragment() && !anchorsOf(file).contains(url.fragment()))
                    broken << page.fileName() + QStringLiteral(": ") + target +
                                  QStringLiteral(" (no such anchor)");
            }
        }
        // This guards against the link pattern matching nothing at all, which would pass with no
        // links checked.
        QVERIFY(checked > 0);
        QVERIFY2(broken.isEmpty(),
                 qPrintable(QStringLiteral("broken links:\n") + broken.join(QLatin1Char('\n'))));
    }

    void backForwardAndSearch() {
        TIde ide;
        THelpController& help = Help(ide);
        help.ShowContents();
        THelpWindow* w = help.Window();
        const QUrl start = w->CurrentUrl();
        // Straight after ShowContents there is no history, so Back is disabled.
        QVERIFY(!w->BackAction()->isEnabled());
        w->ShowPage(IndexUrl(Engine(ide), QStringLiteral("TON")));
        const QUrl second = w->CurrentUrl();
        QVERIFY(second != start);
        QVERIFY(w->BackAction()->isEnabled());
        w->BackAction()->trigger();
        QCOMPARE(w->CurrentUrl(), start);
        QVERIFY(w->ForwardAction()->isEnabled());
        w->ForwardAction()->trigger();
        QCOMPARE(w->CurrentUrl(), second);

        // Full-text search over the pages' text, once the index is built.
        QHelpSearchEngine* search = Engine(ide).Engine()->searchEngine();
        w->ShowSearch();
        QVERIFY(search->queryWidget()->isEnabled());
        QVERIFY(search->queryWidget()->isVisible());
        // The index is built in the background when the manual is opened (again after the manual
        // changed): search, and while nothing is found wait for indexing to finish, a few times.
        QSignalSpy indexed(search, &QHelpSearchEngine::indexingFinished);
        int hits = 0;
        for (int round = 0; round < 5 && hits == 0; ++round) {
            // A new spy each round makes at(0) the result of this round's search. The first
            // argument of searchingFinished is the hit count.
            QSignalSpy found(search, &QHelpSearchEngine::searchingFinished);
            search->search(QStringLiteral("JMPCN"));
            QVERIFY(found.wait(10000));
            hits = found.at(0).at(0).toInt();
            if (hits == 0)
                indexed.wait(5000);
        }
        QVERIFY(hits > 0);
        bool jmpcnPage = false;
        // Results are compared by path only, ignoring any fragment.
        for (const QHelpSearchResult& r : search->searchResults(0, search->searchResultCount()))
            jmpcnPage = jmpcnPage || r.url().path() == IndexUrl(Engine(ide), QStringLiteral("JMPCN")).path();
        QVERIFY(jmpcnPage);
    }

    // Links between pages stay in the help window, example files show as text, links leaving the
    // manual go to the desktop's browser.
    void linksInsideAndOutsideTheManual() {
        TIde ide;
        Help(ide).ShowContents();
        THelpWindow* w = Help(ide).Window();
        // An example file of the manual, shown with its lines as they are.
        const QList<QUrl> examples = Engine(ide).Engine()->files(QString::fromLatin1(THelpEngine::Namespace),
                                                                 QString(), QStringLiteral("il"));
        QVERIFY(!examples.isEmpty());
        // The part after "/html/" is clicked as a relative link, the way a page would link it. The
        // view must show the full qthelp URL of that file.
        const QString example = examples.first().path().section(QStringLiteral("/html/"), 1);
        Q_EMIT w->Browser()->anchorClicked(QUrl(example));
        QCOMPARE(w->CurrentUrl(), examples.first());
        const QStringList lines = QString::fromUtf8(Engine(ide).Engine()->fileData(examples.first()))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 2);
        // The last two non-empty lines, joined by a newline, must appear in the shown text, so the
        // example's line breaks are kept.
        const QString twoLines = lines[lines.size() - 2] + QLatin1Char('\n') + lines.last();
        QVERIFY2(w->Browser()->toPlainText().contains(twoLines), qPrintable(w->Browser()->toPlainText()));
        w->BackAction()->trigger();
        QCOMPARE(w->CurrentUrl().path(), QStringLiteral("/manual/html/index.html"));

        // The page in the desktop's browser: the installed HTML file.
        TUrlCatcher files;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &files, "open");
        w->ShowPage(IndexUrl(Engine(ide), QStringLiteral("JMPCN")));
        // The browser gets the installed HTML file of the JMPCN page, with the same fragment as
        // the index, and gets it exactly once.
        w->OpenInBrowserAction()->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(files.Opened.size(), 1);
        QCOMPARE(files.Opened[0].fragment(), IndexUrl(Engine(ide), QStringLiteral("JMPCN")).fragment());
        QVERIFY2(QFileInfo::exists(files.Opened[0].toLocalFile()), qPrintable(files.Opened[0].toString()));

        TUrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        const QUrl before = w->CurrentUrl();
        // An https link goes to the catcher, and the help window stays on the page it showed
        // before.
        Q_EMIT w->Browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/plc")));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.Opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/plc"))});
        QCOMPARE(w->CurrentUrl(), before);
    }

    // Pages named as the manual's Markdown links them (a plant's exercise page, say).
    void manualPagesByTheirMarkdownNames() {
        TIde ide;
        // ".md" maps to ".html" and the fragment is kept.
        Help(ide).ShowManualPage(QStringLiteral("il-reference.md#jmpcn"));
        QCOMPARE(Shown(ide).path(), QStringLiteral("/manual/html/il-reference.html"));
        QCOMPARE(Shown(ide).fragment(), QStringLiteral("jmpcn"));
        QVERIFY(ide.Prompts.Messages.empty());
        // An unknown page gives one prompt naming the file, and the view stays on the page it
        // showed.
        Help(ide).ShowManualPage(QStringLiteral("exercises/no-such-page.md"));
        QCOMPARE(ide.Prompts.Messages.size(), size_t(1));
        QVERIFY(QString::fromStdString(ide.Prompts.Messages[0]).contains(QStringLiteral("no-such-page.md")));
        QCOMPARE(Shown(ide).path(), QStringLiteral("/manual/html/il-reference.html"));
    }

    // Every exercise page the plant catalogue names is a page of the manual.
    void everyPlantsExercisePageIsInTheManual() {
        if (!QFileInfo::exists(QStringLiteral(KORVO_SOURCE_DIR "/docs/SUMMARY.md")))
            QSKIP("the test manual stands in; it has no exercise pages");
        TIde ide;
        THelpEngine& engine = Engine(ide);
        const std::string dataDir = FindVisDataDir();
        TPlantCatalogue catalogue;
        QVERIFY(catalogue.Load(dataDir));
        QStringList missing;
        int pages = 0;
        for (const std::string& sdf : CollectSimFiles(dataDir)) {
            // Plants that have no catalogue entry or no exercise page are skipped. pages counts
            // those checked, so an empty catalogue fails below.
            const TPlantEntry* entry = catalogue.Find(sdf);
            if (!entry || entry->ExercisePage.empty())
                continue;
            ++pages;
            QString html = QString::fromStdString(entry->ExercisePage);
            // Only a trailing ".md" is replaced, and the result is looked up as a page of the
            // manual.
            html.replace(QRegularExpression(QStringLiteral("\\.md$")), QStringLiteral(".html"));
            if (engine.FileData(THelpEngine::PageUrl(html)).isEmpty())
                missing << QString::fromStdString(entry->ExercisePage);
        }
        QVERIFY(pages > 0);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // Two programs open at once must not register or index into the same collection files.
    void twoEnginesUseSeparateWritableCollections() {
        // Two engines in one process stand for two programs. Each must have its own writable
        // collection file, and the second must still resolve keywords.
        THelpEngine first, second;
        QVERIFY(first.Open());
        QVERIFY(second.Open());
        QVERIFY(!first.Engine()->isReadOnly());
        QVERIFY(!second.Engine()->isReadOnly());
        QVERIFY(first.Engine()->collectionFile() != second.Engine()->collectionFile());
        QVERIFY(!second.Resolve({QStringLiteral("TON")}).isEmpty());
    }

    void missingManualIsReportedNotFatal() {
        // Skipped when an installed manual could still be found after the executable folder is
        // changed.
        if (QFileInfo::exists(QStringLiteral(KORVO_INSTALLED_DATA_DIR "/help/korvo.qch")))
            QSKIP("a manual is installed on this machine");
        const std::string exeDir = ExecutableDir();
        QTemporaryDir empty;
        // Pointing the executable folder at an empty temporary folder leaves no manual beside it.
        // The inner block destroys the TIde before the folder is restored.
        SetExecutableDir(empty.path().toStdString() + "/");
        {
            TIde ide;
            HelpEntry(ide, QStringLiteral("&Contents"))->trigger();
            // Contents then gives one prompt naming korvo.qch, and no help window is created.
            QCOMPARE(ide.Prompts.Messages.size(), size_t(1));
            QVERIFY(QString::fromStdString(ide.Prompts.Messages[0]).contains(QStringLiteral("korvo.qch")));
            QVERIFY(!Help(ide).Window());
        }
        SetExecutableDir(exeDir);
    }
};

// Creates the QApplication, runs the slots, and returns the failure count as the exit code.
QTEST_MAIN(TestHelpWindow)
#include "help_window_test.moc"
