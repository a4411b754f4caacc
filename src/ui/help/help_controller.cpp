/*
 * Connects the Help menu and the application-wide F1 action to a lazily created help window over
 * one THelpEngine. Context help first tries an error recorded by NoteShownError, which stays in
 * FPendingError and the caret fields. PendingErrorValid tests that record, and editor edits clear
 * it. It then tries the word at an editor's caret and the focused window's keyword, resolving each
 * candidate list through the engine's index. An application-wide event filter also answers F1
 * inside a modal message box that shows the pending error.
 */
#include "help/help_controller.h"

#include "help/help_engine.h"
#include "help/help_topics.h"
#include "help/help_window.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace korvo::ui {

namespace {

QStringList ToQt(const std::vector<std::string>& list) {
    QStringList out;
    for (const std::string& s : list)
        out << QString::fromStdString(s);
    return out;
}

// The windows of the IDE and the index keyword of each one's page in the manual.
struct TWindowKeyword {
    // Compared with QObject::inherits, so it must be the fully qualified class name.
    const char* ClassName;
    const char* Keyword;
};
// For each widget, the first entry whose class it inherits wins.
constexpr TWindowKeyword kWindowKeywords[] = {
    {"korvo::ui::TEditForm", "Editor"},
    {"korvo::ui::TWatchForm", "Watch window"},
    {"korvo::ui::TLAForm", "Logic analyzer"},
    {"korvo::ui::TStatisticsForm", "Performance window"},
    {"korvo::ui::TVisWindow", "Visualization window"},
    {"korvo::ui::THelpWindow", "Help window"},
    {"korvo::ui::TMainForm", "Main window"},
};

} // namespace

THelpController::THelpController(QWidget* parent, std::function<void(const QString&)> ShowMessage)
    : QObject(parent), FParent(parent), FShowMessage(std::move(ShowMessage)),
      FEngine(std::make_unique<THelpEngine>()) {
    FContextHelp = new QAction(QStringLiteral("Context Help"), this);
    FContextHelp->setObjectName(QStringLiteral("acContextHelp"));
    FContextHelp->setShortcut(QKeySequence::HelpContents);
    // ApplicationShortcut lets F1 trigger from every window of the program, the help window
    // included.
    FContextHelp->setShortcutContext(Qt::ApplicationShortcut);
    connect(FContextHelp, &QAction::triggered, this, [this] {
        QWidget* focus = QApplication::focusWidget();
        // With nothing focused, the active window is used; a null result still ends at the start
        // page in ShowContextHelp.
        ShowContextHelp(focus ? focus : QApplication::activeWindow());
    });
    // A modal message box blocks the F1 shortcut: the filter answers F1 there.
    qApp->installEventFilter(this);
}

bool THelpController::eventFilter(QObject* watched, QEvent* event) {
    // Only reacts while an error is pending. The modal must be a message box, the key must be
    // aimed at it or one of its children, and its text must contain the pending error. F1 in any
    // other message box therefore passes on untouched.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        !FPendingError.isEmpty()) {
        QWidget* modal = QApplication::activeModalWidget();
        auto* w = qobject_cast<QWidget*>(watched);
        if (modal && qobject_cast<QMessageBox*>(modal) && w && (w == modal || modal->isAncestorOf(w)) &&
            qobject_cast<QMessageBox*>(modal)->text().contains(FPendingError)) {
            ShowContextHelp(modal);
            // Consumed so the box does not also handle the key.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

THelpController::~THelpController() {
    // The help window is parented to FParent, not to this controller, and reads from FEngine,
    // which is destroyed after this body. Deleting a null pointer does nothing.
    delete FWindow; // before the engine it reads from
}

void THelpController::AddMenuEntries(QMenu* menu) {
    auto add = [this, menu](const QString& text, const char* name, void (THelpController::*slot)()) {
        QAction* a = menu->addAction(text);
        // Object names let the entries be found by name.
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
    };
    add(QStringLiteral("&Contents"), "MenuHelpContents", &THelpController::ShowContents);
    add(QStringLiteral("&Keyword Search"), "MenuHelpKeywordSearch", &THelpController::ShowKeywordSearch);
    add(QStringLiteral("IEC &Reference"), "MenuHelpReference", &THelpController::ShowReference);
    add(QStringLiteral("&Online Information"), "MenuHelpOnlineInformation",
        &THelpController::ShowOnlineInformation);
}

THelpWindow* THelpController::OpenWindow() {
    // The window is created once and reused. If it is destroyed, the QPointer turns null and the
    // next call builds a new one.
    if (FWindow)
        return FWindow;
    // On failure, the engine's reason goes to FShowMessage when one was given. Every caller must
    // handle the nullptr.
    if (!FEngine->Open()) {
        if (FShowMessage)
            FShowMessage(FEngine->ErrorText());
        return nullptr;
    }
    FWindow = new THelpWindow(*FEngine, FParent);
    return FWindow;
}

void THelpController::ShowContents() {
    if (THelpWindow* w = OpenWindow())
        w->ShowContents();
}

void THelpController::ShowKeywordSearch() {
    if (THelpWindow* w = OpenWindow())
        w->ShowIndex();
}

void THelpController::ShowReference() {
    if (THelpWindow* w = OpenWindow())
        w->ShowPage(THelpEngine::PageUrl(QStringLiteral("il-reference.html")));
}

void THelpController::ShowManualPage(const QString& Page) {
    QString page = Page;
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    const qsizetype end = hash < 0 ? page.size() : hash;
    // Only the part before '#' is checked, so "il-reference.md#jmpcn" becomes
    // "il-reference.html#jmpcn".
    if (page.left(end).endsWith(QLatin1String(".md")))
        page.replace(end - 3, 3, QStringLiteral(".html"));
    THelpWindow* w = OpenWindow();
    if (!w)
        return;
    const QUrl url = THelpEngine::PageUrl(page);
    QUrl file = url;
    file.setFragment(QString());
    // The page's existence is checked with the fragment removed, and the message names the page as
    // the caller gave it.
    if (FEngine->FileData(file).isEmpty()) {
        if (FShowMessage)
            FShowMessage(QStringLiteral("The manual has no page %1.").arg(Page));
        return;
    }
    w->ShowPage(url);
}

void THelpController::ShowOnlineInformation() {
    const QString dir = THelpEngine::FindHelpDir();
    if (dir.isEmpty()) {
        // Calling Open fills ErrorText with the reason the manual is missing. If Open succeeds, or
        // no message callback exists, nothing is reported.
        if (FEngine->Open() || !FShowMessage)
            return;
        FShowMessage(FEngine->ErrorText());
        return;
    }
    const QString index = dir + QStringLiteral("/html/index.html");
    // One box is reused while it is open. WA_DeleteOnClose deletes it on close, and the QPointer
    // then turns null, so the next call builds a new box and a new button connection.
    if (!FOnlineInfo) {
        FOnlineInfo = new QMessageBox(QMessageBox::Information, QStringLiteral("Online Information"),
                                      QString(), QMessageBox::Close, FParent);
        FOnlineInfo->setObjectName(QStringLiteral("OnlineInformationBox"));
        FOnlineInfo->setAttribute(Qt::WA_DeleteOnClose);
        QPushButton* open =
            FOnlineInfo->addButton(QStringLiteral("&Open in Browser"), QMessageBox::AcceptRole);
        open->setObjectName(QStringLiteral("OpenInBrowser"));
        FOnlineInfo->setDefaultButton(open);
        connect(open, &QPushButton::clicked, this,
                [index] { QDesktopServices::openUrl(QUrl::fromLocalFile(index)); });
    }
    // The text is set on every call, including when the box already exists.
    FOnlineInfo->setText(QStringLiteral("The Korvo manual is installed in\n%1\n\n"
                                        "Its pages can also be read in any web browser, starting at\n%2")
                             .arg(QDir::toNativeSeparators(dir), QDir::toNativeSeparators(index)));
    FOnlineInfo->open();
}

QString THelpController::WindowKeyword(const QWidget* W) {
    // The nearest widget with a keyword wins. At each level, a non-empty "helpKeyword" property
    // beats the class table.
    for (const QWidget* w = W; w; w = w->parentWidget()) {
        const QVariant own = w->property("helpKeyword");
        if (own.isValid() && !own.toString().isEmpty())
            return own.toString();
        for (const TWindowKeyword& k : kWindowKeywords)
            if (w->inherits(k.ClassName))
                return QString::fromLatin1(k.Keyword);
    }
    return {};
}

void THelpController::NoteShownError(const QString& Message, QsciScintilla* Editor) {
    // The previous editor's connections to this controller are dropped, so its edits cannot clear
    // the new error.
    if (FPendingEditor)
        disconnect(FPendingEditor, nullptr, this, nullptr);
    FPendingError = Message;
    FPendingEditor = Editor;
    // The -1 values remain when Editor is null, which is what PendingErrorValid uses to spot an
    // error with no editor.
    FPendingLine = FPendingIndex = -1;
    if (Editor) {
        Editor->getCursorPosition(&FPendingLine, &FPendingIndex);
        // Typing makes the error old news, even where the caret does not move.
        connect(Editor, &QsciScintilla::textChanged, this, [this] { FPendingError.clear(); });
    }
}

bool THelpController::PendingErrorValid() const {
    if (FPendingError.isEmpty())
        return false;
    // If an editor was given but has been destroyed, the QPointer is null while FPendingLine is at
    // least 0, so the error counts as stale.
    if (!FPendingEditor)
        return FPendingLine < 0; // no editor was involved: valid until the next error
    int line = 0, index = 0;
    FPendingEditor->getCursorPosition(&line, &index);
    // Any caret move since the error was shown makes it stale.
    return line == FPendingLine && index == FPendingIndex;
}

void THelpController::ShowContextHelp(QWidget* Focus) {
    if (!FEngine->Open()) {
        if (FShowMessage)
            FShowMessage(FEngine->ErrorText());
        return;
    }
    QUrl url;
    if (PendingErrorValid())
        url = FEngine->Resolve(ToQt(MessageKeywordCandidates(FPendingError.toStdString())));
    if (url.isEmpty()) {
        QsciScintilla* editor = nullptr;
        // Walks up from the focus to the first QsciScintilla but stops at the window boundary, so
        // an editor in another window is never used.
        for (QWidget* w = Focus; w && !editor; w = w->isWindow() ? nullptr : w->parentWidget())
            editor = qobject_cast<QsciScintilla*>(w);
        if (editor) {
            int line = 0, index = 0;
            editor->getCursorPosition(&line, &index);
            const std::string text = editor->text(line).toStdString();
            // A negative caret index is clamped to 0 before it becomes a size_t.
            const std::string word = HelpWordAt(text, static_cast<size_t>(std::max(0, index)));
            url = FEngine->Resolve(ToQt(WordKeywordCandidates(word)));
        }
    }
    if (url.isEmpty()) {
        const QString keyword = WindowKeyword(Focus);
        if (!keyword.isEmpty())
            url = FEngine->Resolve({keyword});
    }
    if (url.isEmpty())
        url = THelpEngine::PageUrl(QStringLiteral("index.html"));
    // The engine is already open here, so OpenWindow only creates the window or returns the
    // existing one.
    if (THelpWindow* w = OpenWindow())
        w->ShowPage(url);
}

} // namespace korvo::ui
