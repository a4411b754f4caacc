// Online values drawn after the end of their lines, over the editor's text area: they take no
// room of their own, so the code does not move while stepping.
#pragma once

#include <QString>
#include <QWidget>

#include <map>

class QsciScintilla;

namespace korvo::ui {

class TLineValues : public QWidget {
    Q_OBJECT
public:
    // Covers the editor's viewport and follows its size and scrolling.
    explicit TLineValues(QsciScintilla* editor);

    // Line (from 0) to text; empty removes them all.
    void SetValues(std::map<int, QString> values);
    const std::map<int, QString>& Values() const { return FValues; }
    QString Value(int line) const;
    // Where the text of line is drawn, in viewport coordinates (empty when none).
    QRect TextRect(int line) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QsciScintilla* FEditor;
    std::map<int, QString> FValues;
};

} // namespace korvo::ui
