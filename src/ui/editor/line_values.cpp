/*
 * Draws each line's online value as a pale green rounded box just after the end of that line, on a
 * transparent child laid over the editor's viewport. SetValues replaces the whole map and shows
 * the overlay only while it is non-empty. The overlay repaints after editor UI updates and resizes
 * with the viewport through its event filter. TextRect asks the editor where each line ends, so
 * the boxes follow scrolling and edits without storing positions.
 */
#include "editor/line_values.h"

#include "editor/il_highlighter.h"

#include <Qsci/qsciscintilla.h>

#include <QEvent>
#include <QPainter>

namespace korvo::ui {

namespace {
QFont ValueFont() {
    QFont f = TSynIEC_IL::EditorFont();
    f.setItalic(true);
    return f;
}
constexpr int Gap = 24; // pixels between the code and its value
} // namespace

TLineValues::TLineValues(QsciScintilla* editor) : QWidget(editor->viewport()), FEditor(editor) {
    setObjectName(QStringLiteral("LineValues"));
    // Clicks and hovers pass straight to the editor below, so the overlay never blocks editing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(editor->viewport()->rect());
    editor->viewport()->installEventFilter(this);
    // Repaints only while there are values, so an empty overlay costs nothing on scrolling or
    // typing.
    connect(editor, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) {
        if (!FValues.empty())
            update();
    });
    hide();
}

void TLineValues::SetValues(std::map<int, QString> values) {
    // Clearing values that are already clear returns early, with no repaint.
    if (values.empty() && FValues.empty())
        return;
    FValues = std::move(values);
    setVisible(!FValues.empty());
    // Raising keeps the overlay above any other viewport children.
    raise();
    update();
}

QString TLineValues::Value(int line) const {
    const auto it = FValues.find(line);
    return it == FValues.end() ? QString() : it->second;
}

QRect TLineValues::TextRect(int line) const {
    const auto it = FValues.find(line);
    // Lines that no longer exist after an edit give an empty rectangle, which paintEvent skips.
    if (it == FValues.end() || line < 0 || line >= FEditor->lines())
        return {};
    const long end =
        FEditor->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const int x = static_cast<int>(FEditor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, end));
    const int y = static_cast<int>(FEditor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, end));
    const int h = static_cast<int>(
        FEditor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    const QFontMetrics fm(ValueFont());
    // The extra 8 pixels are the 4-pixel padding on each side that paintEvent takes off again
    // before drawing the text.
    return QRect(x + Gap, y, fm.horizontalAdvance(it->second) + 8, h);
}

void TLineValues::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(ValueFont());
    const int first = static_cast<int>(FEditor->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE));
    // One more than the full lines on screen, so a partly shown last line is still drawn.
    const int shown = static_cast<int>(FEditor->SendScintilla(QsciScintilla::SCI_LINESONSCREEN)) + 1;
    // Text starts right of the margins: nothing is drawn over the gutter.
    int margins = 0;
    for (int m = 0; m < 5; ++m)
        margins += FEditor->marginWidth(m);
    p.setClipRect(QRect(margins, 0, width() - margins, height()));
    for (const auto& [line, text] : FValues) {
        const int visible = static_cast<int>(
            FEditor->SendScintilla(QsciScintilla::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line)));
        // Lines scrolled out of view are skipped before any position queries.
        if (visible < first || visible > first + shown)
            continue;
        const QRect r = TextRect(line);
        if (r.isEmpty())
            continue;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE4, 0xF4, 0xE4));
        p.drawRoundedRect(r.adjusted(0, 1, 0, -1), 3, 3);
        p.setPen(QColor(0x10, 0x60, 0x10));
        p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

bool TLineValues::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FEditor->viewport() && event->type() == QEvent::Resize)
        setGeometry(FEditor->viewport()->rect());
    // The base result is passed on, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace korvo::ui
