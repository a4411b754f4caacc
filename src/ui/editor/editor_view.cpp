/*
 * Hosts the IL source editor: a tab bar with one tab per uncompiled POU of the project, a
 * QScintilla editor with gutter markers, a search bar and a status bar. Only one POU's text is in
 * the editor at a time. SelectTab runs LeaveStep, which writes edited text back into the POU and
 * stores the view position in the tab's TTabInfo, then EnterStep, which loads the new POU and
 * restores its view. Scintilla markers carry bookmarks, change bars, the debug line and
 * breakpoints, and breakpoints are kept in step with a shared TBreakpoints by comparing revisions.
 * FLoading mutes edit reactions while text is replaced in code, and FTabUpdating mutes tab-bar
 * signals while tabs change in code.
 */
#include "editor/editor_view.h"

#include "compiler/completion.h"
#include "editor/il_highlighter.h"
#include "editor/line_values.h"
#include "editor/search_bar.h"
#include "softplc/breakpoints.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#include <Qsci/qscistyle.h>

#include <QAction>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStyleOptionTab>
#include <QToolTip>
#include <QVBoxLayout>
#include <cctype>

namespace korvo::ui {

namespace {
constexpr int MarginBookmarks = 0;
constexpr int MarginLineNumbers = 1;
constexpr int MarginChangeBars = 2;
constexpr int MarginSeparator = 3;
// Covers bits 0 to 9, because ToggleBookmark, GotoBookmark and GutterToolTip use bookmark digit n
// itself as the marker number.
constexpr int BookmarkMask = 0x3FF;
constexpr int ChangeBarMask = (1 << TEditForm::MarkChanged) | (1 << TEditForm::MarkSaved);

// Text files are UTF-8; anything that does not decode as such is read as Latin-1.
QString DecodeLine(const std::string& line) {
    // The decoder is stateless, so any invalid UTF-8 sequence sets hasError and the whole line
    // falls back to Latin-1, which maps each byte to one character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    if (utf8.hasError())
        return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    return s;
}
// Digit of a bookmark key: Ctrl+digit goes to a bookmark, Ctrl+Shift+digit (which arrives as
// the shifted character of a US keyboard) sets it.
int BookmarkDigit(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    // Index i holds the shifted key of digit i, so the position found is the digit.
    static constexpr int shifted[10] = {
        Qt::Key_ParenRight, Qt::Key_Exclam,      Qt::Key_At,        Qt::Key_NumberSign, Qt::Key_Dollar,
        Qt::Key_Percent,    Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,   Qt::Key_ParenLeft};
    for (int i = 0; i < 10; ++i)
        if (shifted[i] == key)
            return i;
    // -1 tells the caller the key is not a bookmark key.
    return -1;
}
} // namespace

void TPOUTabBar::SetNoneSelected(bool none) {
    // Skips the repaint when the state does not change.
    if (FNoneSelected == none)
        return;
    FNoneSelected = none;
    update();
}

void TPOUTabBar::initStyleOption(QStyleOptionTab* option, int tabIndex) const {
    QTabBar::initStyleOption(option, tabIndex);
    // Clearing the selected state lets the bar show no highlighted tab while the editor has no
    // current tab, although QTabBar still keeps a current index.
    if (FNoneSelected)
        option->state &= ~QStyle::State_Selected;
}

TEditForm::TEditForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("EditForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FSelPOU = new TPOUTabBar(this);
    FSelPOU->setObjectName(QStringLiteral("SelPOU"));
    FSelPOU->setFocusPolicy(Qt::NoFocus);
    FSelPOU->setExpanding(false);
    FSelPOU->setUsesScrollButtons(true);
    FSelPOU->setDocumentMode(true);
    FSelPOU->setElideMode(Qt::ElideNone);
    layout->addWidget(FSelPOU);

    FEditor = new QsciScintilla(this);
    FEditor->setObjectName(QStringLiteral("Editor"));
    FEditor->setUtf8(true);
    FEditor->setEolMode(QsciScintilla::EolUnix);
    FSynIEC_IL = new TSynIEC_IL(FEditor);
    FEditor->setLexer(FSynIEC_IL);
    FEditor->setFont(TSynIEC_IL::EditorFont());
    FEditor->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    FEditor->setMatchedBraceBackgroundColor(QColor(0xC0, 0xE0, 0xFF));
    FEditor->setWrapMode(QsciScintilla::WrapNone);
    FEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With width tracking on and a width of 1, the horizontal scroll range starts narrow and
    // widens to the widest line drawn.
    FEditor->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTHTRACKING, 1);
    FEditor->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH, 1);
    FEditor->setCaretLineVisible(false);
    FEditor->setReadOnly(true); // until a tab is current

    // Gutter: bookmarks, line numbers from 1, change bars, a separator; no folding in IL.
    FEditor->setMarginType(MarginBookmarks, QsciScintilla::SymbolMargin);
    FEditor->setMarginWidth(MarginBookmarks, 16);
    FEditor->setMarginMarkerMask(MarginBookmarks, BookmarkMask);
    FEditor->setMarginSensitivity(MarginBookmarks, true);
    FEditor->setMarginType(MarginLineNumbers, QsciScintilla::NumberMargin);
    // The width of "000" leaves room for three digits; AdjustLineNumberWidth widens the margin as
    // lines are added.
    FEditor->setMarginWidth(MarginLineNumbers, QStringLiteral("000"));
    FEditor->setMarginMarkerMask(MarginLineNumbers, 0);
    FEditor->setMarginLineNumbers(MarginLineNumbers, true);
    FEditor->setMarginType(MarginChangeBars, QsciScintilla::SymbolMargin);
    FEditor->setMarginWidth(MarginChangeBars, 4);
    FEditor->setMarginMarkerMask(MarginChangeBars, ChangeBarMask);
    FEditor->setMarginType(MarginSeparator, QsciScintilla::SymbolMarginColor);
    FEditor->setMarginWidth(MarginSeparator, 2);
    FEditor->setMarginMarkerMask(MarginSeparator, 0);
    FEditor->setMarginBackgroundColor(MarginSeparator, palette().color(QPalette::Mid));
    FEditor->setMarginType(MarginBreakpoints, QsciScintilla::SymbolMargin);
    FEditor->setMarginWidth(MarginBreakpoints, 14);
    FEditor->setMarginMarkerMask(MarginBreakpoints, 1 << MarkBreakpoint);
    FEditor->setMarginSensitivity(MarginBreakpoints, true);
    FEditor->setMarginsBackgroundColor(palette().color(QPalette::Button));
    FEditor->setMarginsForegroundColor(palette().color(QPalette::ButtonText));
    FEditor->setMarginsFont(TSynIEC_IL::EditorFont());

    // Ten bookmark markers are defined, one per digit.
    for (int i = 0; i <= 9; ++i) {
        FEditor->markerDefine(QsciScintilla::Circle, MarkBookmarkFirst + i);
        FEditor->setMarkerBackgroundColor(QColor(0x20, 0x60, 0xD0), MarkBookmarkFirst + i);
        FEditor->setMarkerForegroundColor(QColor(0x10, 0x30, 0x80), MarkBookmarkFirst + i);
    }
    FEditor->markerDefine(QsciScintilla::FullRectangle, MarkChanged);
    FEditor->setMarkerBackgroundColor(QColor(252, 233, 0), MarkChanged);
    FEditor->setMarkerForegroundColor(QColor(252, 233, 0), MarkChanged);
    FEditor->markerDefine(QsciScintilla::FullRectangle, MarkSaved);
    FEditor->setMarkerBackgroundColor(QColor(0, 160, 0), MarkSaved);
    FEditor->setMarkerForegroundColor(QColor(0, 160, 0), MarkSaved);
    // A background marker in no margin's mask colours the text area of its line.
    FEditor->markerDefine(QsciScintilla::Background, MarkDebugLine);
    FEditor->setMarkerBackgroundColor(QColor(255, 255, 0), MarkDebugLine);
    FEditor->markerDefine(QsciScintilla::Circle, MarkBreakpoint);
    FEditor->setMarkerBackgroundColor(QColor(0xE0, 0x10, 0x10), MarkBreakpoint);
    FEditor->setMarkerForegroundColor(QColor(0x80, 0x00, 0x00), MarkBreakpoint);
    // Online values: after the end of their lines, over the text area.
    FLineValues = new TLineValues(FEditor);

    // Ctrl+Del belongs to the Edit menu's "&Delete".
    constexpr int ctrlDel = int(Qt::ControlModifier) | int(Qt::Key_Delete);
    // Scintilla's own command on Ctrl+Del is unbound, whether it holds the key as primary or
    // alternate, so the key reaches the menu action.
    if (QsciCommand* cmd = FEditor->standardCommands()->boundTo(ctrlDel)) {
        if (cmd->key() == ctrlDel)
            cmd->setKey(0);
        else
            cmd->setAlternateKey(0);
    }
    layout->addWidget(FEditor, 1);
    FSearchBar = new TSearchBar(FEditor, this);
    layout->addWidget(FSearchBar);
    CreateSearchActions();

    FStatusBar = new QStatusBar(this);
    FStatusBar->setObjectName(QStringLiteral("StatusBar"));
    FStatusBar->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        FStatusPanels[i] = new QLabel(FStatusBar);
        FStatusPanels[i]->setFixedWidth(50);
        FStatusPanels[i]->setAlignment(Qt::AlignCenter);
        FStatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        FStatusBar->addWidget(FStatusPanels[i]);
    }
    FStatusPanels[0]->setText(QStringLiteral("1:   1"));
    // Room for six-digit lines and columns.
    FStatusPanels[0]->setFixedWidth(CaretPanelWidth());
    FHint = new QLabel(FStatusBar);
    FHint->setObjectName(QStringLiteral("HintPanel"));
    FStatusBar->addWidget(FHint, 1);
    layout->addWidget(FStatusBar);

    // Both signals lead to SelectTab. FTabUpdating is set while the code itself changes tabs, so
    // these handlers do not re-enter SelectTab. When a click is followed by currentChanged, the
    // second call finds the tab already current and returns.
    connect(FSelPOU, &QTabBar::tabBarClicked, this, [this](int index) {
        if (!FTabUpdating && index >= 0)
            SelectTab(index);
    });
    connect(FSelPOU, &QTabBar::currentChanged, this, [this](int index) {
        if (!FTabUpdating && index >= 0)
            SelectTab(index);
    });
    connect(FEditor, &QsciScintilla::textChanged, this, &TEditForm::EditorChange);
    connect(FEditor, &QsciScintilla::cursorPositionChanged, this, &TEditForm::EditorStatusChange);
    connect(FEditor, &QsciScintilla::selectionChanged, this, &TEditForm::EditorStatusChange);
    // Every insertion or deletion reaches MarkChangedLines, which keeps the change bars current.
    connect(FEditor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int modificationType, const char*, int length, int linesAdded, int, int, int,
                   int, int) { MarkChangedLines(position, modificationType, length, linesAdded); });
    // One click target: anywhere in the marker margins toggles a breakpoint; bookmarks are
    // set and found with their keys (Ctrl+Shift+digit, Ctrl+digit).
    connect(FEditor, &QsciScintilla::marginClicked, this,
            [this](int margin, int line, Qt::KeyboardModifiers) {
                // Both marker margins act as breakpoint targets, and only while a tab is current.
                if ((margin == MarginBookmarks || margin == MarginBreakpoints) && FCurrentTab >= 0)
                    ToggleBreakpoint(line);
            });
    connect(FEditor, &QsciScintilla::linesChanged, this, &TEditForm::AdjustLineNumberWidth);
    // Completion while typing: after '.', or from the second letter of a word.
    FEditor->SendScintilla(QsciScintilla::SCI_AUTOCSETIGNORECASE, 1);
    FEditor->SendScintilla(QsciScintilla::SCI_AUTOCSETMAXHEIGHT, 10);
    connect(FEditor, &QsciScintillaBase::SCN_CHARADDED, this, [this](int ch) {
        // Text loaded by SetEditorText must not open a completion list.
        if (FLoading)
            return;
        if (ch == '.') { // an instance's members replace whatever list was open
            FEditor->SendScintilla(QsciScintilla::SCI_AUTOCCANCEL);
            ShowCompletion(0);
        } else if (!FEditor->SendScintilla(QsciScintilla::SCI_AUTOCACTIVE) && ch > 0 && ch < 128 &&
                   (std::isalnum(ch) || ch == '_')) {
            ShowCompletion(2);
        }
    });
    connect(FEditor, &QsciScintilla::modificationChanged, this, &TEditForm::RefreshTabCaptions);
    // The editor gets the key events and the viewport gets tooltips, so eventFilter watches both.
    FEditor->installEventFilter(this);
    FEditor->viewport()->installEventFilter(this);
}

TEditForm::~TEditForm() = default;

void TEditForm::CreateSearchActions() {
    // Each action is added to this form and bound to its slot; the returned pointer is kept in a
    // member.
    auto make = [this](const QString& text, const QKeySequence& key, const char* name, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    FActFind = make(QStringLiteral("&Find..."), QKeySequence(QKeySequence::Find), "ActionFind",
                    [this] { FSearchBar->OpenFind(); });
    FActFindNext = make(QStringLiteral("Find &Next"), QKeySequence(Qt::Key_F3), "ActionFindNext", [this] {
        // F3 with an empty find field opens the find bar instead of searching for nothing.
        if (FSearchBar->FindField()->text().isEmpty())
            FSearchBar->OpenFind();
        else
            FSearchBar->FindNext();
    });
    FActFindPrevious = make(QStringLiteral("Find Pre&vious"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
                            "ActionFindPrevious", [this] {
                                if (FSearchBar->FindField()->text().isEmpty())
                                    FSearchBar->OpenFind();
                                else
                                    FSearchBar->FindPrevious();
                            });
    FActReplace = make(QStringLiteral("R&eplace..."), QKeySequence(Qt::CTRL | Qt::Key_H), "ActionReplace",
                       [this] { FSearchBar->OpenReplace(); });
    FActGoToLine = make(QStringLiteral("&Go to Line..."), QKeySequence(Qt::CTRL | Qt::Key_G),
                        "ActionGoToLine", [this] { FSearchBar->OpenGoToLine(); });
    // Window context lets these shortcuts work anywhere in the window, not only while the form has
    // focus.
    for (QAction* a : {FActFind, FActFindNext, FActFindPrevious, FActReplace, FActGoToLine})
        a->setShortcutContext(Qt::WindowShortcut);
}

int TEditForm::CaretPanelWidth() const {
    // The label fits "000000: 000000" plus 16 pixels of padding.
    return FStatusPanels[0]->fontMetrics().horizontalAdvance(QStringLiteral("000000: 000000")) + 16;
}

void TEditForm::AdjustLineNumberWidth() {
    // The line numbers' margin grows with the number of lines: one digit more than the count
    // needs, at least three.
    int digits = 1;
    // With 5 lines, digits is 1 and becomes max(3, 2) = 3, so the margin is sized by "00". With
    // 1234 lines, digits is 4 and becomes 5, sized by "0000". FLineDigits avoids resizing the
    // margin on every linesChanged.
    for (int n = FEditor->lines(); n >= 10; n /= 10)
        ++digits;
    digits = std::max(3, digits + 1);
    if (digits == FLineDigits)
        return;
    FLineDigits = digits;
    FEditor->setMarginWidth(MarginLineNumbers, QString(digits - 1, QLatin1Char('0')));
}

void TEditForm::ClearEditorModified() {
    FEditor->setModified(false);
}

bool TEditForm::TabModified(int tab) const {
    const TPOUDesc* pou = TabPOU(tab);
    if (!pou)
        return false;
    // The current tab's edits stay in the editor until LeaveStep copies them into the POU, so the
    // editor's flag counts for that tab as well.
    return pou->Modified || (tab == FCurrentTab && FEditor->isModified());
}

bool TEditForm::AnyFileModified() const {
    for (int i = 0; i < TabCount(); ++i)
        if (TabModified(i))
            return true;
    return false;
}

void TEditForm::RefreshTabCaptions() {
    // The caption is the file name after the last '/', with '*' added when the tab is modified. It
    // is only set when it differs from the current caption, and the tooltip shows the full path.
    for (int i = 0; i < TabCount() && i < FSelPOU->count(); ++i) {
        const TPOUDesc* pou = TabPOU(i);
        QString name = pou ? QString::fromStdString(pou->FileName) : QString();
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            name = name.mid(slash + 1);
        if (TabModified(i))
            name += QLatin1Char('*');
        if (FSelPOU->tabText(i) != name)
            FSelPOU->setTabText(i, name);
        if (pou)
            FSelPOU->setTabToolTip(i, QString::fromStdString(pou->FileName));
    }
    // Emitted on every refresh, including each modificationChanged of the editor.
    Q_EMIT ModifiedChanged();
}

QString TEditForm::GutterToolTip(const QPoint& pos) const {
    int x = 0, margin = -1;
    // Margins sit left to right in index order from x 0, and this walk finds the one containing x.
    // A point to the right of all margins leaves margin at -1, and no tooltip is shown.
    for (int m = 0; m <= MarginBreakpoints; ++m) {
        const int w = FEditor->marginWidth(m);
        if (pos.x() >= x && pos.x() < x + w) {
            margin = m;
            break;
        }
        x += w;
    }
    if (margin < 0)
        return {};
    const long first = FEditor->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE);
    const long height = std::max(1L, FEditor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL));
    const int line = static_cast<int>(FEditor->SendScintilla(
        QsciScintilla::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(first + pos.y() / height)));
    if (line < 0 || line >= FEditor->lines())
        return {};
    const unsigned mask = FEditor->markersAtLine(line);
    QStringList tips;
    if (mask & (1u << MarkBreakpoint))
        tips << QStringLiteral("Breakpoint on line %1 (click to remove)").arg(line + 1);
    if (mask & (1u << MarkDebugLine))
        tips << QStringLiteral("Next instruction to execute");
    for (int i = 0; i <= 9; ++i)
        if (mask & (1u << i))
            tips << QStringLiteral("Bookmark %1 (Ctrl+%1 goes here)").arg(i);
    if (mask & (1u << MarkChanged))
        tips << QStringLiteral("Changed since the file was loaded, not saved");
    if (mask & (1u << MarkSaved))
        tips << QStringLiteral("Changed and saved");
    // An empty margin spot in a clickable margin invites the user to set a breakpoint.
    if (tips.isEmpty() && (margin == MarginBookmarks || margin == MarginBreakpoints))
        tips << QStringLiteral("Click to set a breakpoint on line %1").arg(line + 1);
    return tips.join(QLatin1Char('\n'));
}

TPOUDesc* TEditForm::TabPOU(int tab) const {
    if (!FProject || tab < 0 || tab >= TabCount())
        return nullptr;
    // Tab numbers and POU indexes differ because compiled POUs get no tab. FTabInfos maps one to
    // the other, and a stale POU index gives null.
    const int idx = FTabInfos[static_cast<size_t>(tab)].POUIndex;
    if (idx < 0 || idx >= static_cast<int>(FProject->POUList.size()))
        return nullptr;
    return FProject->POUList[static_cast<size_t>(idx)].get();
}

void TEditForm::ClearView() {
    // Leaving the current tab first writes its edited text back into its POU before the tabs are
    // removed.
    SelectTab(-1);
    FTabUpdating = true;
    while (FSelPOU->count() > 0)
        FSelPOU->removeTab(FSelPOU->count() - 1);
    FTabUpdating = false;
    FTabInfos.clear();
}

void TEditForm::UpdateView() {
    ClearView();
    if (!FProject)
        return;
    FTabUpdating = true;
    FSelPOU->setUpdatesEnabled(false);
    for (size_t i = 0; i < FProject->POUList.size(); ++i) {
        const TPOUDesc& pou = *FProject->POUList[i];
        // Compiled POUs get no tab, so FTabInfos holds only source POUs.
        if (pou.Compiled)
            continue;
        TTabInfo info;
        info.POUIndex = static_cast<int32_t>(i);
        FTabInfos.push_back(info);
        const QString path = QString::fromStdString(pou.FileName);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        FSelPOU->addTab(slash >= 0 ? path.mid(slash + 1) : path);
    }
    FSelPOU->setUpdatesEnabled(true);
    FTabUpdating = false;
    // The view starts with no tab selected, leaving the choice to the user or to ShowFile.
    SelectTab(-1);
    RefreshTabCaptions();
}

void TEditForm::ShowFile(int FileNo) {
    // A negative number clears the selection, and a number past the last tab is ignored.
    if (FileNo < 0)
        SelectTab(-1);
    else if (FileNo < TabCount())
        SelectTab(FileNo);
}

void TEditForm::ShowPOU(int POUIndex) {
    // A POU without a tab (compiled or unknown) leaves the view unchanged.
    for (int i = 0; i < TabCount(); ++i) {
        if (FTabInfos[static_cast<size_t>(i)].POUIndex == POUIndex) {
            ShowFile(i);
            return;
        }
    }
}

void TEditForm::SelectTab(int index) {
    if (index >= TabCount())
        index = -1;
    // Reselecting the same tab only refreshes the no-selection look. The text is not reloaded, so
    // its undo history survives.
    if (index == FCurrentTab) {
        FSelPOU->SetNoneSelected(index < 0);
        return;
    }
    // LeaveStep runs before FCurrentTab changes, so the state it saves goes to the old tab.
    LeaveStep();
    FCurrentTab = index;
    FTabUpdating = true;
    if (index >= 0)
        FSelPOU->setCurrentIndex(index);
    FSelPOU->SetNoneSelected(index < 0);
    FTabUpdating = false;
    EnterStep();
}

void TEditForm::LeaveStep() {
    if (FCurrentTab < 0 || FCurrentTab >= TabCount())
        return;
    TTabInfo& info = FTabInfos[static_cast<size_t>(FCurrentTab)];
    // Breakpoint markers are saved under the old file before its text is cleared.
    SyncBreakpoints();
    // Online values belong to the old text, so they are cleared with it.
    SetLineAnnotations({});
    if (EditorModified()) {
        if (TPOUDesc* pou = TabPOU(FCurrentTab)) {
            pou->POUText = EditorLines();
            pou->Modified = true;
        }
        // The bars of changed lines turn green once the text is stored in the POU.
        SetEditorModified(false);
    }
    // Horizontal scroll is stored 1-based in space widths. An x offset of 40 px with an 8 px space
    // gives LeftChar 6, and EnterStep sets back (6-1)*8 = 40. The minimum of 1 avoids division by
    // zero.
    const long spaceWidth = std::max(
        1L, FEditor->SendScintilla(QsciScintilla::SCI_TEXTWIDTH, 0UL, static_cast<const char*>(" ")));
    info.LeftChar =
        static_cast<int32_t>(FEditor->SendScintilla(QsciScintilla::SCI_GETXOFFSET) / spaceWidth) + 1;
    info.TopLine = static_cast<int32_t>(FEditor->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE)) + 1;
    info.SelAvail = FEditor->hasSelectedText();
    if (info.SelAvail) {
        info.SelStart = static_cast<int32_t>(FEditor->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART));
        info.SelEnd = static_cast<int32_t>(FEditor->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND));
    }
    int line = 0, index = 0;
    FEditor->getCursorPosition(&line, &index);
    info.CaretXY = QPoint(index + 1, line + 1);
    // Between tabs the editor is empty and read-only, so no text can be typed that belongs to no
    // POU.
    SetEditorText({});
    FEditor->setReadOnly(true);
}

void TEditForm::EnterStep() {
    TPOUDesc* pou = TabPOU(FCurrentTab);
    // Without a POU, for example at tab -1, the editor stays empty and read-only, but the debug
    // marker is still cleared.
    if (!pou) {
        UpdateDebugMarker();
        return;
    }
    const TTabInfo& info = FTabInfos[static_cast<size_t>(FCurrentTab)];
    FEditor->setReadOnly(false);
    SetEditorText(pou->POUText);
    const long spaceWidth = std::max(
        1L, FEditor->SendScintilla(QsciScintilla::SCI_TEXTWIDTH, 0UL, static_cast<const char*>(" ")));
    FEditor->SendScintilla(QsciScintilla::SCI_SETXOFFSET, std::max(0, info.LeftChar - 1) * spaceWidth);
    FEditor->SendScintilla(QsciScintilla::SCI_SETFIRSTVISIBLELINE,
                           static_cast<unsigned long>(std::max(0, info.TopLine - 1)));
    const int caretLine = std::max(0, info.CaretXY.y() - 1);
    const int caretIndex = std::max(0, info.CaretXY.x() - 1);
    const long caretPos = FEditor->positionFromLineIndex(caretLine, caretIndex);
    if (info.SelAvail) {
        // Keep the caret at the end of the selection it was on.
        const long anchor = caretPos == info.SelStart ? info.SelEnd : info.SelStart;
        const long caret = caretPos == info.SelStart ? info.SelStart : info.SelEnd;
        FEditor->SendScintilla(QsciScintilla::SCI_SETSELECTIONSTART, anchor);
        FEditor->SendScintilla(QsciScintilla::SCI_SETANCHOR, anchor);
        FEditor->SendScintilla(QsciScintilla::SCI_SETCURRENTPOS, caret);
    } else {
        FEditor->SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION, caretPos);
    }
    // Setting the caret may scroll; the stored first line wins.
    FEditor->SendScintilla(QsciScintilla::SCI_SETFIRSTVISIBLELINE,
                           static_cast<unsigned long>(std::max(0, info.TopLine - 1)));
    // Markers are placed only after the new text is loaded, because they attach to its lines.
    UpdateDebugMarker();
    ReloadBreakpointMarkers();
    EditorStatusChange();
    RefreshTabCaptions();
}

void TEditForm::SetEditorText(const std::vector<std::string>& lines) {
    QString text;
    // Lines are joined with '\n' and no trailing newline, so an empty vector empties the editor.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += DecodeLine(lines[i]);
    }
    // FLoading keeps EditorChange, MarkChangedLines and completion from treating the load as an
    // edit.
    FLoading = true;
    const bool ro = FEditor->isReadOnly();
    // Read-only is lifted only for setText and then restored, so loading works in either state.
    FEditor->setReadOnly(false);
    FEditor->setText(text);
    FEditor->setReadOnly(ro);
    FEditor->markerDeleteAll(MarkChanged);
    FEditor->markerDeleteAll(MarkSaved);
    // Clearing the undo buffer keeps undo from going back into another POU's text.
    FEditor->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    FEditor->setModified(false);
    // The horizontal scroll bar grows with the widest line shown; a new text starts narrow.
    FEditor->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH, 1);
    FLoading = false;
}

std::vector<std::string> TEditForm::EditorLines() const {
    std::vector<std::string> lines;
    // The split is the inverse of SetEditorText's join, and a trailing "\r" is removed from each
    // line. For example, "a\r\nb\n" gives "a", "b" and "", and an empty editor gives one empty
    // line.
    const QByteArray all = FEditor->text().toUtf8();
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = all.indexOf('\n', start);
        qsizetype end = nl < 0 ? all.size() : nl;
        qsizetype lineEnd = end;
        if (lineEnd > start && all[lineEnd - 1] == '\r')
            --lineEnd;
        lines.emplace_back(all.constData() + start, static_cast<size_t>(lineEnd - start));
        if (nl < 0)
            break;
        start = nl + 1;
    }
    return lines;
}

bool TEditForm::EditorModified() const {
    return FEditor->isModified();
}

void TEditForm::SetEditorModified(bool modified) {
    // Change bars move only when the state goes from modified to unmodified.
    if (!modified && FEditor->isModified()) {
        // Lines changed so far are now saved: their bars turn green.
        for (int line = FEditor->markerFindNext(0, 1 << MarkChanged); line >= 0;
             line = FEditor->markerFindNext(line + 1, 1 << MarkChanged)) {
            FEditor->markerDelete(line, MarkChanged);
            FEditor->markerAdd(line, MarkSaved);
        }
    }
    FEditor->setModified(modified);
}

void TEditForm::SetSelDebugLine(int AValue) {
    // The debug line is tied to the tab current at the time of the call, and UpdateDebugMarker
    // shows it only while that tab is current.
    FSelDebugPOU = FCurrentTab;
    FSelDebugLine = AValue;
    UpdateDebugMarker();
    if (AValue >= 0) {
        FEditor->setCursorPosition(AValue, 0);
        FEditor->ensureLineVisible(AValue);
        FEditor->viewport()->update();
    }
}

void TEditForm::UpdateDebugMarker() {
    FEditor->markerDeleteAll(MarkDebugLine);
    // A line outside the current text shows no marker.
    if (FCurrentTab >= 0 && FCurrentTab == FSelDebugPOU && FSelDebugLine >= 0 &&
        FSelDebugLine < FEditor->lines())
        FEditor->markerAdd(FSelDebugLine, MarkDebugLine);
}

bool TEditForm::DebugLineShown(int line) const {
    return line >= 0 && (FEditor->markersAtLine(line) & (1 << MarkDebugLine)) != 0;
}

void TEditForm::GotoPosition(int line, int column) {
    // Takes 1-based line and column, converted to 0-based and clamped at 0.
    const int l = std::max(0, line - 1);
    const int c = std::max(0, column - 1);
    FEditor->setCursorPosition(l, c);
    FEditor->ensureCursorVisible();
    FEditor->setFocus();
}

QString TEditForm::FormatCaretPos(int line, int column) {
    const QString col = QStringLiteral("   ") + QString::number(column);
    return QString::number(line) + QLatin1Char(':') + col.right(4);
}

QString TEditForm::StatusText() const {
    return FStatusPanels[0]->text();
}

void TEditForm::EditorStatusChange() {
    const long pos = FEditor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const long line =
        FEditor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
    // SCI_GETCOLUMN gives the display column with tabs expanded, not the character index.
    const long column = FEditor->SendScintilla(QsciScintilla::SCI_GETCOLUMN, static_cast<unsigned long>(pos));
    FStatusPanels[0]->setText(FormatCaretPos(static_cast<int>(line) + 1, static_cast<int>(column) + 1));
}

void TEditForm::EditorChange() {
    if (FLoading)
        return;
    // Each edit first copies the breakpoint markers, which move with inserted or deleted lines,
    // into TBreakpoints, and then notifies FOnEdited.
    SyncBreakpoints();
    if (FOnEdited)
        FOnEdited();
}

void TEditForm::MarkChangedLines(int position, int modificationType, int length, int linesAdded) {
    if (FLoading ||
        !(modificationType & (QsciScintilla::SC_MOD_INSERTTEXT | QsciScintilla::SC_MOD_DELETETEXT)))
        return;
    if (modificationType & QsciScintilla::SC_MOD_DELETETEXT)
        FEditor->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH, 1); // the widest line may be gone
    const int first = static_cast<int>(
        FEditor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    int last = first;
    if (modificationType & QsciScintilla::SC_MOD_INSERTTEXT) {
        last = static_cast<int>(FEditor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION,
                                                       static_cast<unsigned long>(position + length)));
        last = std::max(last, first + std::max(0, linesAdded));
    }
    for (int line = first; line <= last; ++line) {
        const unsigned mask = FEditor->markersAtLine(line);
        // A saved line that is edited again goes back from green to yellow.
        if (mask & (1u << MarkSaved))
            FEditor->markerDelete(line, MarkSaved);
        if (!(mask & (1u << MarkChanged)))
            FEditor->markerAdd(line, MarkChanged);
    }
}

void TEditForm::ToggleBookmark(int line, int number) {
    const unsigned mask = FEditor->markersAtLine(line) & BookmarkMask;
    // For number < 0, the line's bookmarks are removed if it has any; otherwise the lowest unused
    // digit is taken. With all ten digits in use, nothing happens.
    if (number < 0) {
        if (mask) {
            for (int i = 0; i <= 9; ++i)
                if (mask & (1u << i))
                    FEditor->markerDelete(line, i);
            return;
        }
        for (int i = 0; i <= 9; ++i) {
            if (FEditor->markerFindNext(0, 1 << i) < 0) {
                number = i;
                break;
            }
        }
        if (number < 0)
            return;
    }
    // The same digit on the same line toggles the bookmark off.
    if (mask & (1u << number)) {
        FEditor->markerDelete(line, number);
        return;
    }
    // Each digit marks only one line, so setting it elsewhere moves it.
    FEditor->markerDeleteAll(number);
    FEditor->markerAdd(line, number);
}

void TEditForm::GotoBookmark(int number) {
    const int line = FEditor->markerFindNext(0, 1 << number);
    if (line >= 0) {
        FEditor->setCursorPosition(line, 0);
        FEditor->ensureLineVisible(line);
    }
}

std::string TEditForm::TabFileName(int tab) const {
    const TPOUDesc* pou = TabPOU(tab);
    return pou ? pou->FileName : std::string();
}

void TEditForm::SetBreakpoints(TBreakpoints* bp) {
    FBreakpoints = bp;
    ReloadBreakpointMarkers();
}

bool TEditForm::HasBreakpointMarker(int line) const {
    return line >= 0 && (FEditor->markersAtLine(line) & (1u << MarkBreakpoint)) != 0;
}

bool TEditForm::ToggleBreakpoint(int line) {
    if (!FBreakpoints || FCurrentTab < 0 || line < 0 || line >= FEditor->lines())
        return false;
    // An existing marker is removed whether or not the line holds an instruction.
    if (HasBreakpointMarker(line)) {
        FEditor->markerDelete(line, MarkBreakpoint);
        FHint->clear();
        SyncBreakpoints();
        return false;
    }
    // Only a line holding an instruction, as LineHoldsInstruction judges it, takes a breakpoint;
    // the hint panel explains a refusal.
    if (!LineHoldsInstruction(EditorLines(), line)) {
        FHint->setText(QStringLiteral("No instruction on line %1: no breakpoint").arg(line + 1));
        return false;
    }
    FEditor->markerAdd(line, MarkBreakpoint);
    FHint->clear();
    SyncBreakpoints();
    // Returns true only when a breakpoint was set.
    return true;
}

void TEditForm::RemoveAllBreakpoints() {
    FEditor->markerDeleteAll(MarkBreakpoint);
    if (FBreakpoints) {
        FBreakpoints->Clear();
        // Recording the revision keeps the next SyncBreakpoints from taking this clear for a
        // change made elsewhere.
        FMarkerRevision = FBreakpoints->Revision();
    }
}

void TEditForm::ReloadBreakpointMarkers() {
    FEditor->markerDeleteAll(MarkBreakpoint);
    if (!FBreakpoints || FCurrentTab < 0)
        return;
    const int lines = FEditor->lines();
    for (int32_t line : FBreakpoints->Lines(TabFileName(FCurrentTab)))
        if (line < lines)
            FEditor->markerAdd(line, MarkBreakpoint);
    FMarkerRevision = FBreakpoints->Revision();
}

void TEditForm::SyncBreakpoints() {
    if (!FBreakpoints || FCurrentTab < 0)
        return;
    if (FBreakpoints->Revision() != FMarkerRevision) {
        // The set was loaded or changed outside the editor (project opened, file renamed,
        // "Remove all breakpoints"): it wins over the markers.
        ReloadBreakpointMarkers();
        return;
    }
    const std::string file = TabFileName(FCurrentTab);
    std::vector<int32_t> marked;
    for (int line = FEditor->markerFindNext(0, 1 << MarkBreakpoint); line >= 0;
         line = FEditor->markerFindNext(line + 1, 1 << MarkBreakpoint))
        marked.push_back(line);
    if (marked == FBreakpoints->Lines(file))
        return; // unchanged: the soft PLC keeps its line maps
    // The file's whole set is replaced by the marked lines, so breakpoints follow their lines as
    // text is inserted or deleted.
    FBreakpoints->ClearFile(file);
    for (int32_t line : marked)
        FBreakpoints->Set(file, line);
    FMarkerRevision = FBreakpoints->Revision();
}

QString TEditForm::HintText() const {
    return FHint->text();
}

void TEditForm::SetLineAnnotations(const std::vector<std::pair<int, QString>>& values) {
    // Repeated calls with no values skip SetValues while nothing is shown.
    if (!FAnnotated && values.empty())
        return;
    std::map<int, QString> shown;
    const int lines = FEditor->lines();
    // Out-of-range lines are dropped, and a later value for the same line replaces an earlier one.
    for (const auto& [line, text] : values)
        if (line >= 0 && line < lines)
            shown[line] = text;
    FAnnotated = !shown.empty();
    FLineValues->SetValues(std::move(shown));
}

QString TEditForm::LineValue(int line) const {
    return FLineValues->Value(line);
}

bool TEditForm::ShowCompletion(int minPrefix) {
    // No list is offered without a project or current tab, or while the editor is read-only.
    if (!FProject || FCurrentTab < 0 || FEditor->isReadOnly())
        return false;
    int line = 0, index = 0;
    FEditor->getCursorPosition(&line, &index);
    const std::vector<std::string> text = EditorLines();
    // The column in bytes of the line's UTF-8 text, as the lines hold it.
    const int column = static_cast<int>(FEditor->text(line).left(index).toUtf8().size());
    // minPrefix is 0 after '.' or Ctrl+Space and 2 while typing, so a word needs two characters
    // before its list opens.
    const TCompletion c = CompleteAt(*FProject, text, line, column);
    if (c.Items.empty() || c.PrefixLength < minPrefix) {
        FEditor->SendScintilla(QsciScintilla::SCI_AUTOCCANCEL);
        return false;
    }
    std::string list;
    // Items are joined with spaces, Scintilla's default list separator.
    for (const std::string& item : c.Items) {
        if (!list.empty())
            list += ' ';
        list += item;
    }
    // The prefix length tells Scintilla how many characters before the caret the chosen item
    // replaces.
    FEditor->SendScintilla(QsciScintilla::SCI_AUTOCSHOW, static_cast<unsigned long>(c.PrefixLength),
                           list.c_str());
    return true;
}

TEditForm::TViewState TEditForm::SaveViewState() const {
    TViewState v;
    v.Tab = FCurrentTab;
    if (FCurrentTab < 0)
        return v;
    FEditor->getCursorPosition(&v.Line, &v.Index);
    v.FirstLine = FEditor->firstVisibleLine();
    // Both yellow and green lines are recorded as changed.
    const int mask = (1 << MarkChanged) | (1 << MarkSaved);
    for (int line = FEditor->markerFindNext(0, mask); line >= 0;
         line = FEditor->markerFindNext(line + 1, mask))
        v.ChangedLines.push_back(line);
    return v;
}

void TEditForm::RestoreSavedViewState(const TViewState& v) {
    // State is restored only into the same tab, and only while it is still current.
    if (v.Tab < 0 || v.Tab != FCurrentTab)
        return;
    const int lines = FEditor->lines();
    // All recorded lines come back as saved (green) bars, and lines past the end of the text are
    // skipped.
    for (int line : v.ChangedLines)
        if (line < lines)
            FEditor->markerAdd(line, MarkSaved);
    // The caret line is clamped to the last line of the current text.
    FEditor->setCursorPosition(std::min(v.Line, lines - 1), v.Index);
    FEditor->setFirstVisibleLine(v.FirstLine);
}

bool TEditForm::CompletionShown() const {
    return FEditor->SendScintilla(QsciScintilla::SCI_AUTOCACTIVE) != 0;
}

QString TEditForm::IdentifierAt(const QPoint& p) const {
    // POSITIONFROMPOINTCLOSE gives -1 when the point is not close to any text.
    const long pos = FEditor->SendScintilla(QsciScintilla::SCI_POSITIONFROMPOINTCLOSE,
                                            static_cast<unsigned long>(p.x()), static_cast<long>(p.y()));
    if (pos < 0)
        return {};
    int line = 0, index = 0;
    FEditor->lineIndexFromPosition(static_cast<int>(pos), &line, &index);
    const QByteArray text = FEditor->text(line).toUtf8();
    // '.' and '%' count as identifier characters, so hovering over Q in "LD fb.Q" yields "fb.Q".
    auto isId = [&](qsizetype i) {
        const char c = text[i];
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '%';
    };
    qsizetype a = index, b = index;
    // A point on a non-identifier character or past the end of the line gives an empty word.
    if (a >= text.size() || !isId(a))
        return {};
    while (a > 0 && isId(a - 1))
        --a;
    while (b < text.size() && isId(b))
        ++b;
    return QString::fromUtf8(text.mid(a, b - a));
}

QString TEditForm::HoverToolTip(const QPoint& p) const {
    if (!FHoverText)
        return {};
    const QString word = IdentifierAt(p);
    return word.isEmpty() ? QString() : FHoverText(word);
}

void TEditForm::SelectNextTab() {
    if (TabCount() == 0)
        return;
    // The order wraps from the last tab to the first, and with no current tab (-1) it goes to the
    // first.
    SelectTab(FCurrentTab + 1 >= TabCount() ? 0 : FCurrentTab + 1);
}

void TEditForm::SelectPreviousTab() {
    if (TabCount() == 0)
        return;
    // From the first tab or from no tab (-1), the order goes to the last tab.
    SelectTab(FCurrentTab <= 0 ? TabCount() - 1 : FCurrentTab - 1);
}

void TEditForm::UndoBoundaryBeforeTyping(const QString& typed) {
    // Undo goes back a word or a line at a time: a step ends before a line break, after one,
    // and where a new word starts.
    if (typed.isEmpty() || FEditor->isReadOnly())
        return;
    const QChar c = typed.at(0);
    if (!c.isPrint() && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
        return;
    const long pos = FEditor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    // At the start of the document the previous character counts as a line break, so the first
    // character typed starts a new undo step.
    const int prev = pos > 0 ? static_cast<int>(FEditor->SendScintilla(QsciScintilla::SCI_GETCHARAT,
                                                                       static_cast<unsigned long>(pos - 1)))
                             : '\n';
    // Bytes of multibyte UTF-8 characters count as word characters; SCI_GETCHARAT can return them
    // as negative values, hence ch < 0.
    auto word = [](int ch) { return ch < 0 || ch > 127 || std::isalnum(ch) || ch == '_'; };
    const bool newline = c == QLatin1Char('\r') || c == QLatin1Char('\n');
    const bool cWord = c.unicode() > 127 || c.isLetterOrNumber() || c == QLatin1Char('_');
    // Typing "ab cd" after a line break closes a step before 'a' and before 'c' only, so undo
    // removes "cd" first and then "ab ".
    if (newline || prev == '\n' || prev == '\r' || (cWord && !word(prev))) {
        // An empty undo action closes the step that Scintilla was merging from consecutive typing.
        FEditor->SendScintilla(QsciScintilla::SCI_BEGINUNDOACTION);
        FEditor->SendScintilla(QsciScintilla::SCI_ENDUNDOACTION);
    }
}

bool TEditForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FEditor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys with Ctrl, Alt or Meta are not typing. Return and Enter are passed as "\n". This
        // block does not return, so the same key still goes through the checks below.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            UndoBoundaryBeforeTyping(key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                                         ? QStringLiteral("\n")
                                         : key->text());
    }
    if (watched == FEditor->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString tip = GutterToolTip(help->pos());
        if (tip.isEmpty() && FHoverText)
            tip = HoverToolTip(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, FEditor->viewport());
        // Tooltip events are consumed here, and an empty tip hides any tooltip already shown.
        return true;
    }
    // ShortcutOverride and KeyPress are both handled: accepting the override keeps window
    // shortcuts from taking the key, and the action runs on the KeyPress that follows.
    if ((watched == FEditor || watched == FEditor->viewport()) &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        const bool tabKey = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (key->key() == Qt::Key_Space && mods == Qt::ControlModifier && FCurrentTab >= 0) {
            if (event->type() == QEvent::KeyPress)
                ShowCompletion(0);
            event->accept();
            return true;
        }
        if (key->key() == Qt::Key_F5 && mods == Qt::NoModifier && FCurrentTab >= 0) {
            if (event->type() == QEvent::KeyPress) {
                int line = 0, index = 0;
                FEditor->getCursorPosition(&line, &index);
                ToggleBreakpoint(line);
            }
            event->accept();
            return true;
        }
        int action = 0; // 1 next, -1 previous, 2 bookmark set, 3 bookmark go
        // Ctrl+Tab moves to the next tab, and Ctrl+Shift+Tab, which can arrive as either tab key,
        // moves to the previous one.
        if (tabKey && mods == Qt::ControlModifier && key->key() == Qt::Key_Tab)
            action = 1;
        else if (tabKey && mods == (Qt::ControlModifier | Qt::ShiftModifier))
            action = -1;
        else if (BookmarkDigit(key->key()) >= 0 && FCurrentTab >= 0 &&
                 (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)))
            action = mods == Qt::ControlModifier ? 3 : 2;
        if (action == 0)
            return QWidget::eventFilter(watched, event);
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // the key comes as a key press to us, not as a shortcut
            return true;
        }
        if (action == 1)
            SelectNextTab();
        else if (action == -1)
            SelectPreviousTab();
        else {
            const int number = BookmarkDigit(key->key());
            if (action == 2) {
                int line = 0, index = 0;
                FEditor->getCursorPosition(&line, &index);
                ToggleBookmark(line, number);
            } else {
                GotoBookmark(number);
            }
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvo::ui
