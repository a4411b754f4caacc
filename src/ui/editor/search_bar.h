// The search bar below the editor: find (Ctrl+F), find next and previous (F3, Shift+F3),
// replace (Ctrl+H) and go to line (Ctrl+G), in one small strip instead of a dialog. Enter finds
// the next match, Shift+Enter the previous, Escape closes the bar and returns to the editor.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QsciScintilla;

namespace korvo::ui {

class TSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit TSearchBar(QsciScintilla* editor, QWidget* parent = nullptr);

    // Shows the bar with the find field focused, taking a one-line selection as the text.
    void OpenFind();
    // As OpenFind, with the replace row too.
    void OpenReplace();
    // Shows the line field; Enter moves the caret to "line" or "line:column".
    void OpenGoToLine();
    void CloseBar();

    // From the caret (wrapping at the ends); false when the text is nowhere. The match is
    // selected and scrolled into view.
    bool FindNext();
    bool FindPrevious();
    // Replaces the selected match and finds the next one.
    bool ReplaceCurrent();
    // Replaces every match in the text in one undo step; returns how many.
    int ReplaceAll();
    // Moves the caret to "line" or "line:column" (from 1); false for other text.
    bool GoToLine(const QString& text);

    QLineEdit* FindField() const { return FFind; }
    QLineEdit* ReplaceField() const { return FReplace; }
    QLineEdit* LineField() const { return FLine; }
    QCheckBox* CaseSensitive() const { return FCase; }
    QCheckBox* WholeWords() const { return FWords; }
    QString Message() const;
    bool ReplaceShown() const;
    bool GoToLineShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowMode(bool replace, bool goToLine);
    bool Find(bool forward, bool fromSelectionStart);
    void SetMessage(const QString& text, bool error);

    QsciScintilla* FEditor;
    QWidget* FFindRow = nullptr;
    QWidget* FReplaceRow = nullptr;
    QWidget* FLineRow = nullptr;
    QLineEdit* FFind = nullptr;
    QLineEdit* FReplace = nullptr;
    QLineEdit* FLine = nullptr;
    QCheckBox* FCase = nullptr;
    QCheckBox* FWords = nullptr;
    QLabel* FMessage = nullptr;
};

} // namespace korvo::ui
