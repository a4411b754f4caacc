/*
 * Builds a fixed-size about dialog with a pale yellow background: the product picture scaled to
 * 320 pixels wide, four centred lines of text (the first in bold), and a bottom row with a small
 * drawn book icon on the left and a default button on the right that accepts the dialog.
 */
#include "dialogs/about_box.h"

#include "dialogs/splash.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace korvo::ui {

namespace {
constexpr const char* RELEASE_DATE = "2026-12-11";

// Draws a 48 by 48 book icon on a transparent pixmap: a red rounded cover with a dark outline, a
// cream strip near the bottom for the pages, and two gold lines as a title.
QPixmap BookPicture() {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 40, 20), 2));
    p.setBrush(QColor(170, 40, 40));
    p.drawRoundedRect(QRectF(8, 6, 32, 38), 3, 3);
    p.setBrush(QColor(250, 245, 230));
    p.drawRect(QRectF(12, 38, 28, 4));
    p.setPen(QPen(QColor(255, 220, 90), 2));
    p.drawLine(16, 16, 34, 16);
    p.drawLine(16, 22, 30, 22);
    return pm;
}
} // namespace

TAboutbox::TAboutbox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Aboutbox"));
    setWindowTitle(QStringLiteral("About Korvo"));
    // Leaves out the maximize and minimize buttons; together with the layout's fixed size
    // constraint below, the window cannot be resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Without auto-fill the palette's Window colour would not be painted behind the labels.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 208));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(ProductPicture().scaledToWidth(320, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    // Adds one centred label to the vertical layout, so the lines appear in the order of the
    // calls; the second argument makes the label's font bold.
    auto line = [&](const QString& text, bool bold = false) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignCenter);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        layout->addWidget(l);
    };
    line(QStringLiteral("Korvo  Release ") + QStringLiteral(KORVO_VERSION) + QStringLiteral("  (") +
             QString::fromLatin1(RELEASE_DATE) + QLatin1Char(')'),
         true);
    line(QStringLiteral("User Language(s): English"));
    line(QStringLiteral("Programming Language(s): IEC1131-3 Instruction List (IL)"));
    line(QStringLiteral("Thank you very much for using our Korvo!"));
    auto* bottom = new QHBoxLayout;
    auto* book = new QLabel(this);
    book->setPixmap(BookPicture());
    bottom->addWidget(book);
    bottom->addStretch(1);
    auto* back = new QPushButton(QStringLiteral("Back to work"), this);
    back->setObjectName(QStringLiteral("BackToWork"));
    back->setDefault(true);
    back->setAutoDefault(true);
    // Accepting closes the dialog with the result OK, the same result as Escape and the close box
    // through the overridden reject.
    connect(back, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(back);
    layout->addLayout(bottom);
    // The dialog takes the layout's size hint and keeps it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace korvo::ui
