/*
 * Implements an editor search strip with three rows: find, replace and go to line. The Open
 * methods choose which rows show, through ShowMode. Find drives every search through QScintilla's
 * findFirst and reports the result with SetMessage. ReplaceCurrent and ReplaceAll reuse the find
 * text, the Match case box and the Whole words box. The event filter on the three line edits turns
 * Escape and Enter into close, search and replace actions.
 */
#include "editor/search_bar.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvo::ui {

namespace {
// Push buttons that are not auto-default leave Enter to the event filter. With Qt::TabFocus, a
// mouse click does not take the focus away from the text fields.
QPushButton* Button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}
} // namespace

TSearchBar::TSearchBar(QsciScintilla* editor, QWidget* parent) : QWidget(parent), FEditor(editor) {
    setObjectName(QStringLiteral("SearchBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);

    FFindRow = new QWidget(this);
    auto* findLayout = new QHBoxLayout(FFindRow);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->addWidget(new QLabel(QStringLiteral("Find:"), FFindRow));
    FFind = new QLineEdit(FFindRow);
    FFind->setObjectName(QStringLiteral("FindField"));
    FFind->setClearButtonEnabled(true);
    FFind->setPlaceholderText(QStringLiteral("Search text"));
    findLayout->addWidget(FFind, 1);
    FFind->setMinimumWidth(140);
    // Builds the flat arrow buttons of the find row; prev and next differ only in arrow and
    // tooltip.
    auto arrow = [this](Qt::ArrowType type, const QString& tip) {
        auto* b = new QToolButton(FFindRow);
        b->setArrowType(type);
        b->setAutoRaise(true);
        b->setToolTip(tip);
        return b;
    };
    QToolButton* prev = arrow(Qt::UpArrow, QStringLiteral("Find previous (Shift+F3)"));
    QToolButton* next = arrow(Qt::DownArrow, QStringLiteral("Find next (F3)"));
    findLayout->addWidget(prev);
    findLayout->addWidget(next);
    FCase = new QCheckBox(QStringLiteral("Match &case"), FFindRow);
    FWords = new QCheckBox(QStringLiteral("&Whole words"), FFindRow);
    findLayout->addWidget(FCase);
    findLayout->addWidget(FWords);
    FMessage = new QLabel(FFindRow);
    FMessage->setObjectName(QStringLiteral("SearchMessage"));
    // Wide enough for "999 replaced", so the row does not reflow each time the message text
    // changes up to that length.
    FMessage->setMinimumWidth(FMessage->fontMetrics().horizontalAdvance(QStringLiteral("999 replaced")));
    findLayout->addWidget(FMessage);
    auto* close = new QToolButton(FFindRow);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close (Esc)"));
    findLayout->addWidget(close);
    layout->addWidget(FFindRow);

    FReplaceRow = new QWidget(this);
    auto* replaceLayout = new QHBoxLayout(FReplaceRow);
    replaceLayout->setContentsMargins(0, 0, 0, 0);
    replaceLayout->addWidget(new QLabel(QStringLiteral("Replace:"), FReplaceRow));
    FReplace = new QLineEdit(FReplaceRow);
    FReplace->setObjectName(QStringLiteral("ReplaceField"));
    replaceLayout->addWidget(FReplace, 1);
    QPushButton* replace = Button(QStringLiteral("Replace"), FReplaceRow);
    QPushButton* replaceAll = Button(QStringLiteral("Replace All"), FReplaceRow);
    replaceLayout->addWidget(replace);
    replaceLayout->addWidget(replaceAll);
    layout->addWidget(FReplaceRow);

    FLineRow = new QWidget(this);
    auto* lineLayout = new QHBoxLayout(FLineRow);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->addWidget(new QLabel(QStringLiteral("Go to line:"), FLineRow));
    FLine = new QLineEdit(FLineRow);
    FLine->setObjectName(QStringLiteral("LineField"));
    FLine->setPlaceholderText(QStringLiteral("line or line:column"));
    // Up to seven digits, optionally followed by ':' and up to seven more. GoToLine's toInt calls
    // therefore cannot overflow. Partial input such as "12:" stays acceptable while typing.
    FLine->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,7}(:\\d{0,7})?")), FLine));
    lineLayout->addWidget(FLine, 1);
    auto* lineClose = new QToolButton(FLineRow);
    lineClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    lineClose->setAutoRaise(true);
    lineLayout->addWidget(lineClose);
    layout->addWidget(FLineRow);

    connect(next, &QToolButton::clicked, this, &TSearchBar::FindNext);
    connect(prev, &QToolButton::clicked, this, &TSearchBar::FindPrevious);
    connect(replace, &QPushButton::clicked, this, &TSearchBar::ReplaceCurrent);
    connect(replaceAll, &QPushButton::clicked, this, &TSearchBar::ReplaceAll);
    connect(close, &QToolButton::clicked, this, &TSearchBar::CloseBar);
    connect(lineClose, &QToolButton::clicked, this, &TSearchBar::CloseBar);
    // Typing searches as you go, from where the current match starts.
    connect(FFind, &QLineEdit::textEdited, this, [this] {
        if (FFind->text().isEmpty())
            SetMessage({}, false);
        else
            Find(true, true);
    });
    // Enter in the line field arrives here, because eventFilter lets Enter pass when the target is
    // FLine. The bar stays open when the text is rejected, for example when it is empty.
    connect(FLine, &QLineEdit::returnPressed, this, [this] {
        if (GoToLine(FLine->text()))
            CloseBar();
    });
    // All three fields are filtered so Escape closes the bar from any of them; Enter handling in
    // eventFilter then depends on which field it was.
    for (QLineEdit* e : {FFind, FReplace})
        e->installEventFilter(this);
    FLine->installEventFilter(this);
    // The bar starts hidden; only the Open methods show it.
    hide();
}

void TSearchBar::ShowMode(bool replace, bool goToLine) {
    // Go to line hides both search rows; otherwise the replace row follows the replace flag.
    FFindRow->setVisible(!goToLine);
    FReplaceRow->setVisible(replace && !goToLine);
    FLineRow->setVisible(goToLine);
    show();
}

void TSearchBar::OpenFind() {
    // ShowMode hides the replace row here, so OpenReplace must show it again afterwards.
    ShowMode(false, false);
    const QString selected = FEditor->selectedText();
    // A selection spanning several lines is ignored, because a one-line field cannot hold it.
    // selectAll lets the next keystroke overwrite the old text.
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')))
        FFind->setText(selected);
    FFind->setFocus();
    FFind->selectAll();
}

void TSearchBar::OpenReplace() {
    OpenFind();
    FReplaceRow->show();
}

void TSearchBar::OpenGoToLine() {
    ShowMode(false, true);
    int line = 0, index = 0;
    FEditor->getCursorPosition(&line, &index);
    // getCursorPosition is 0-based while the field is 1-based: a caret on line index 41 shows
    // "42".
    FLine->setText(QString::number(line + 1));
    FLine->setFocus();
    FLine->selectAll();
}

void TSearchBar::CloseBar() {
    hide();
    // Focus goes back to the editor so typing resumes there after Escape or a close button.
    FEditor->setFocus();
}

QString TSearchBar::Message() const {
    return FMessage->text();
}

bool TSearchBar::ReplaceShown() const {
    // Both checks are needed: the row can be marked visible while the bar itself is hidden.
    return isVisible() && FReplaceRow->isVisible();
}

bool TSearchBar::GoToLineShown() const {
    return isVisible() && FLineRow->isVisible();
}

void TSearchBar::SetMessage(const QString& text, bool error) {
    FMessage->setText(text);
    // An empty style sheet restores the field's normal look; an error tints its background red.
    FFind->setStyleSheet(error ? QStringLiteral("QLineEdit { background: #ffd0d0; }") : QString());
}

bool TSearchBar::Find(bool forward, bool fromSelectionStart) {
    const QString text = FFind->text();
    if (text.isEmpty())
        return false;
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    // getSelection reports -1 positions when nothing is selected, so lineFrom >= 0 means a
    // selection exists.
    FEditor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    int line = -1, index = -1;
    // Starting from the selection's start lets search-as-you-type extend the current match. For
    // example, with "fo" matched at column 3, typing "o" searches "foo" from column 3 and keeps it
    // there if it still matches. A backward search from the start skips the current match. A plain
    // forward search starts at the caret instead, which sits after the selected match.
    if (lineFrom >= 0 && (fromSelectionStart || !forward)) {
        // Backwards from the start of the current match, or the search-as-you-type from it.
        line = lineFrom;
        index = indexFrom;
    } else {
        FEditor->getCursorPosition(&line, &index);
    }
    // Arguments: plain text, not a regular expression; case and whole-word from the boxes;
    // wrapping at the ends; the given direction and start; and the match shown.
    const bool found = FEditor->findFirst(text, false, FCase->isChecked(), FWords->isChecked(), true, forward,
                                          line, index, true);
    SetMessage(found ? QString() : QStringLiteral("Not found"), !found);
    if (found)
        FEditor->ensureCursorVisible();
    return found;
}

bool TSearchBar::FindNext() {
    return Find(true, false);
}

bool TSearchBar::FindPrevious() {
    return Find(false, false);
}

bool TSearchBar::ReplaceCurrent() {
    const Qt::CaseSensitivity cs = FCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A read-only editor returns false without searching.
    if (FEditor->isReadOnly())
        return false;
    // Only a selection equal to the find text, under the current case rule, is replaced. A
    // selection the user made elsewhere is therefore left alone, and the call just moves on to the
    // next match.
    if (FEditor->hasSelectedText() && FEditor->selectedText().compare(FFind->text(), cs) == 0)
        FEditor->replaceSelectedText(FReplace->text());
    return Find(true, false);
}

int TSearchBar::ReplaceAll() {
    const QString text = FFind->text();
    // An empty find text or a read-only editor returns 0 without touching the message.
    if (text.isEmpty() || FEditor->isReadOnly())
        return 0;
    int line = 0, index = 0;
    FEditor->getCursorPosition(&line, &index);
    const int firstLine = FEditor->firstVisibleLine();
    int count = 0;
    // The undo grouping makes every replacement undoable as a single step.
    FEditor->beginUndoAction();
    bool found =
        FEditor->findFirst(text, false, FCase->isChecked(), FWords->isChecked(), false, true, 0, 0, false);
    while (found) {
        FEditor->replace(FReplace->text());
        ++count;
        found = FEditor->findNext();
    }
    FEditor->endUndoAction();
    // The old line is clamped because the text may now have fewer lines. Column 0 is used because
    // the old column may lie past the end of the changed line. Restoring the first visible line
    // keeps the view where it was.
    FEditor->setCursorPosition(std::min(line, FEditor->lines() - 1), 0);
    FEditor->setFirstVisibleLine(firstLine);
    // Reports, for example, "3 replaced", or "Not found" with the error tint when count is 0.
    SetMessage(count ? QStringLiteral("%1 replaced").arg(count) : QStringLiteral("Not found"), count == 0);
    return count;
}

bool TSearchBar::GoToLine(const QString& text) {
    // "12:5" splits into "12" and "5"; "12" gives a single part, and "12:" gives an empty second
    // part that leaves the column at 1.
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    bool ok = false;
    const int line = parts.value(0).toInt(&ok);
    if (!ok || line < 1)
        return false;
    int column = 1;
    if (parts.size() > 1 && !parts[1].isEmpty()) {
        column = parts[1].toInt(&ok);
        if (!ok || column < 1)
            return false;
    }
    // A line past the end is clamped to the last line: 500 in a 120-line text gives index 119.
    const int l = std::min(line, FEditor->lines()) - 1;
    const long start =
        FEditor->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(l));
    const long end =
        FEditor->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(l));
    // The column is clamped to the line's length without its end-of-line characters. Column 80 on
    // a 10-character line lands at 10, the line's end; the max with 0 guards an empty line.
    const int c = std::min(column - 1, static_cast<int>(std::max(0L, end - start)));
    FEditor->setCursorPosition(l, c);
    FEditor->ensureLineVisible(l);
    FEditor->setFocus();
    return true;
}

bool TSearchBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            CloseBar();
            return true;
        }
        // Enter in the line field is not consumed here, so QLineEdit emits returnPressed and the
        // constructor's handler runs GoToLine.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && watched != FLine) {
            if (watched == FReplace)
                ReplaceCurrent();
            else if (key->modifiers() & Qt::ShiftModifier)
                FindPrevious();
            else
                FindNext();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvo::ui
