// The logic analyzer panel.
#include "monitor/analyzer_panel.h"

#include "monitor/trend_panel.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace korvo::ui {

namespace {

QColor ToQColor(TRGB c) {
    return QColor(c.R, c.G, c.B);
}
const QColor BACKGROUND = ToQColor(la_colors::Background);

// Paints primitives onto the image; lines exclude their end point. hatchShift: how far the
// picture moved left since its last full redraw, so new hatching lines up with moved hatching.
void PaintOps(QImage& image, const std::vector<TDrawOp>& ops, const QFont& font, int& hatchShift) {
    QPainter p(&image);
    p.setFont(font);
    const QFontMetrics fm(font);
    for (const TDrawOp& op : ops) {
        const QColor c = ToQColor(op.Color);
        switch (op.Kind) {
        case TDrawKind::Fill:
            // A fill that starts at or left of column 0 is taken as a full redraw, so the hatch
            // offset is reset to match a pattern anchored at x = 0 again.
            if (op.X1 <= 0)
                hatchShift = 0; // a redraw from the left edge
            p.fillRect(QRect(op.X1, op.Y1, op.X2 - op.X1, op.Y2 - op.Y1), c);
            break;
        case TDrawKind::Hatch:
            // Moving the brush origin left by the accumulated scroll keeps new hatching aligned
            // with hatching that was already shifted; after scrolling 3 pixels the origin is (-3,
            // 0).
            p.setBrushOrigin(-hatchShift, 0);
            p.fillRect(QRect(op.X1, op.Y1, op.X2 - op.X1, op.Y2 - op.Y1), QBrush(c, Qt::BDiagPattern));
            break;
        case TDrawKind::Line: {
            // dx and dy are the sign of each direction (-1, 0 or 1). Stopping one step short
            // leaves the end point out: (0,5)->(10,5) gives dx = 1 and draws to (9,5). A
            // zero-length line draws nothing.
            const int dx = (op.X2 > op.X1) - (op.X2 < op.X1), dy = (op.Y2 > op.Y1) - (op.Y2 < op.Y1);
            if (dx == 0 && dy == 0)
                break;
            // Pen width 0 is Qt's cosmetic one-pixel pen, whatever the painter's transform.
            p.setPen(QPen(c, 0));
            p.drawLine(op.X1, op.Y1, op.X2 - dx, op.Y2 - dy);
            break;
        }
        case TDrawKind::Pixel:
            // setPixelColor bypasses the painter's clipping, so points outside the image are
            // skipped here.
            if (image.rect().contains(op.X1, op.Y1))
                image.setPixelColor(op.X1, op.Y1, c);
            break;
        case TDrawKind::Text:
            p.setPen(c);
            // The op's Y is the top of the text; adding the ascent turns it into the baseline that
            // drawText expects.
            p.drawText(QPoint(op.X1, op.Y1 + fm.ascent()), QString::fromStdString(op.Text));
            break;
        case TDrawKind::Scroll: {
            // The painter must be ended before scan lines are written directly. It is restarted
            // afterwards with the font set again.
            p.end(); // move the pixels themselves, line by line
            // The shift is clamped to the width so the byte count never goes negative; a scroll of
            // the full width or more copies nothing. Each line moves left by dx pixels at 4 bytes
            // per pixel (RGB32), and memmove handles the overlap. The rightmost dx columns keep
            // their old pixels.
            const int dx = std::min(op.X1, image.width());
            const qsizetype bytes = qsizetype(image.width() - dx) * 4;
            for (int y = 0; y < image.height(); ++y) {
                uchar* line = image.scanLine(y);
                std::memmove(line, line + qsizetype(dx) * 4, size_t(bytes));
            }
            p.begin(&image);
            p.setFont(font);
            // For example, an offset of 5 followed by a 6-pixel scroll gives (5 + 6) % 8 = 3.
            hatchShift = (hatchShift + dx) % 8; // the pattern repeats every 8 pixels
            break;
        }
        case TDrawKind::Label:
            p.setPen(c);
            // Labels are right-aligned and vertically centred in the op's rectangle, so they end
            // flush against the trace area.
            p.drawText(QRect(op.X1, op.Y1, op.X2 - op.X1, op.Y2 - op.Y1), Qt::AlignRight | Qt::AlignVCenter,
                       QString::fromStdString(op.Text));
            break;
        }
    }
}

} // namespace

// Measures text in the label column's font so the analyzer can size its labels. Empty text reports
// zero height.
class TQtTextMetrics final : public ITextMetrics {
public:
    explicit TQtTextMetrics(const QFont& font) : FMetrics(font) {}
    int TextWidth(const std::string& text) const override {
        return FMetrics.horizontalAdvance(QString::fromStdString(text));
    }
    int TextHeight(const std::string& text) const override { return text.empty() ? 0 : FMetrics.height(); }

private:
    QFontMetrics FMetrics;
};

// DrawTo: shows the off-screen image.
class TTraceBox final : public QWidget {
public:
    // Holds a reference to the form's FDBBitmap, so reassigning that image in PictureChanged shows
    // here without any hand-off. The form must outlive the box.
    TTraceBox(const QImage& image, QWidget* parent) : QWidget(parent), FImage(image) {
        setObjectName(QStringLiteral("DrawTo"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // When the widget is larger than the image, the remaining area shows the background
        // colour.
        p.fillRect(rect(), BACKGROUND);
        p.drawImage(0, 0, FImage);
    }

private:
    const QImage& FImage;
};

// pbSignalLabels: the names of the drawn rows.
class TSignalLabels final : public QWidget {
public:
    explicit TSignalLabels(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pbSignalLabels"));
    }
    // Set by TLAForm after construction. While it is null, only the background is painted.
    const TLogicAnalyzer* Analyzer = nullptr;

private:
    // Labels never scroll, so this hatch offset is a throwaway that exists only because PaintOps
    // needs one.
    int FNoShift = 0;

public:
protected:
    void paintEvent(QPaintEvent*) override {
        // Unlike the trace, the labels are rebuilt in full from LabelOps on every paint, into a
        // fresh image.
        QImage img(size(), QImage::Format_RGB32);
        img.fill(BACKGROUND);
        if (Analyzer)
            PaintOps(img, Analyzer->LabelOps(), font(), FNoShift);
        QPainter(this).drawImage(0, 0, img);
    }
};

// FormCreate must run first: the metrics read FLabels' font, and the callbacks use FWatchList and
// FDrawTo. Callbacks are set before the connector is registered and before UpdateSignalList, so
// the first signal list already fills the check list.
TLAForm::TLAForm(TSoftAG& softAG, IProjectPrompts& prompts, QWidget* parent)
    : QWidget(parent), FSoftAG(softAG), FPrompts(prompts) {
    FormCreate();
    FMetrics = std::make_unique<TQtTextMetrics>(FLabels->font());
    FAnalyzer = std::make_unique<TLogicAnalyzer>(softAG, FMetrics.get());
    FLabels->Analyzer = FAnalyzer.get();
    FAnalyzer->OnSignalListChanged = [this] { RebuildWatchList(); };
    FAnalyzer->OnPictureChanged = [this] { PictureChanged(); };
    FSoftAG.AddConnector(FAnalyzer.get(), TLogicAnalyzer::NOTIFICATIONS);
    FTrend = new TTrendPanel(softAG, prompts, this, FPages);
    FPages->addTab(FTrend, QStringLiteral("Trend"));
    // The default chooser is a save dialog; an empty path (cancelled) becomes nullopt.
    ChooseExportFile = [this]() -> std::optional<std::string> {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Export recording"), QString(),
            QStringLiteral("Value change dump (*.vcd);;CSV (*.csv);;All files (*)"));
        if (path.isEmpty())
            return std::nullopt;
        return path.toStdString();
    };
    FAnalyzer->UpdateSignalList();
}

TLAForm::~TLAForm() {
    // The callbacks capture this. They are cleared before the connector is removed, so no
    // notification during teardown reaches half-destroyed widgets.
    FAnalyzer->OnSignalListChanged = nullptr;
    FAnalyzer->OnPictureChanged = nullptr;
    FSoftAG.RemoveConnector(FAnalyzer.get());
}

QWidget* TLAForm::DrawTo() const {
    return FDrawTo;
}

void TLAForm::FormCreate() {
    setObjectName(QStringLiteral("LAForm"));
    setWindowTitle(QStringLiteral("Logic Analyzer"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("AnalyzerPages"));
    FPages->setDocumentMode(true);
    FPages->setTabPosition(QTabWidget::South);
    outer->addWidget(FPages);
    auto* steps = new QWidget(FPages);
    FPages->addTab(steps, QStringLiteral("Steps"));
    auto* layout = new QVBoxLayout(steps);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QHBoxLayout;
    FToolBar = new QToolBar(steps);
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    // Start, Stop, Add and Remove are shown but stay disabled and unconnected.
    for (const char* caption : {"Start", "Stop", "Add", "Remove"})
        FToolBar->addAction(QString::fromUtf8(caption))->setEnabled(false);
    FToolReset = FToolBar->addAction(QStringLiteral("Clear"));
    FToolReset->setObjectName(QStringLiteral("ToolReset"));
    connect(FToolReset, &QAction::triggered, this, &TLAForm::ToolResetClick);
    FToolBar->addSeparator();
    FToolExport = FToolBar->addAction(QStringLiteral("Export..."));
    FToolExport->setObjectName(QStringLiteral("ToolExport"));
    FToolExport->setToolTip(QStringLiteral("Save the recording as VCD (waveform viewers) or CSV"));
    connect(FToolExport, &QAction::triggered, this, &TLAForm::ToolExportClick);
    top->addWidget(FToolBar);
    // Indicator lamps: red shown, green and yellow hidden; the analyzer never changes them.
    for (const char* colour : {"red", "green", "yellow"}) {
        auto* lamp = new QLabel(steps);
        lamp->setFixedSize(12, 12);
        lamp->setStyleSheet(
            QStringLiteral("background:%1;border-radius:6px;").arg(QString::fromUtf8(colour)));
        lamp->setVisible(QString::fromUtf8(colour) == QStringLiteral("red"));
        top->addWidget(lamp);
    }
    top->addStretch(1);
    layout->addLayout(top);

    auto* splitter = new QSplitter(Qt::Horizontal, steps);
    FWatchList = new QListWidget(splitter);
    FWatchList->setObjectName(QStringLiteral("WatchList"));
    connect(FWatchList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // setCheckState in RebuildWatchList also fires itemChanged; FRebuilding keeps those echoes
        // from going back to the analyzer. The row equals the entry index because items are added
        // in Entries order.
        if (FRebuilding)
            return;
        FAnalyzer->SetTicked(FWatchList->row(item), item->checkState() == Qt::Checked);
    });

    FOuterBox = new QScrollArea(splitter);
    FOuterBox->setObjectName(QStringLiteral("OuterBox"));
    FOuterBox->setWidgetResizable(true);
    // Vertical scrolling happens here, horizontal scrolling only in ScrollBox. Labels and rows
    // therefore scroll up and down together, while the labels stay put as the trace scrolls
    // sideways.
    FOuterBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    QPalette pal = inner->palette();
    pal.setColor(QPalette::Window, BACKGROUND);
    inner->setPalette(pal);
    inner->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    FLabels = new TSignalLabels(inner);
    row->addWidget(FLabels, 0, Qt::AlignTop);
    FScrollBox = new QScrollArea(inner);
    FScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    FScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScrollBox->setFrameShape(QFrame::NoFrame);
    FScrollBox->setPalette(pal);
    // Created without a parent; setWidget makes the scroll area its parent and owner.
    FDrawTo = new TTraceBox(FDBBitmap, nullptr);
    FScrollBox->setWidget(FDrawTo);
    row->addWidget(FScrollBox, 1, Qt::AlignTop);
    FOuterBox->setWidget(inner);
    splitter->addWidget(FWatchList);
    splitter->addWidget(FOuterBox);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 600});
    layout->addWidget(splitter, 1);
    setMinimumHeight(120);
}

void TLAForm::RebuildWatchList() {
    FRebuilding = true;
    FWatchList->clear();
    for (const TSignalEntry& e : FAnalyzer->Signals().Entries) {
        auto* item = new QListWidgetItem(QString::fromStdString(e.Name), FWatchList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.Ticked ? Qt::Checked : Qt::Unchecked);
    }
    FRebuilding = false;
}

void TLAForm::PictureChanged() {
    const TTraceDrawing& d = FAnalyzer->Drawing();
    const QSize size(d.BitmapWidth(), d.BitmapHeight());
    // The image is replaced only when its size changes. The old picture is copied to the top-left
    // only if the drawing has painted anything; otherwise the new image starts blank. When the
    // image shrinks, the copy is cropped.
    if (FDBBitmap.size() != size) {
        // The drawing continues on what is there: keep the old picture when the image grows.
        QImage grown(size, QImage::Format_RGB32);
        grown.fill(BACKGROUND);
        if (!FDBBitmap.isNull() && d.Painted() > 0) {
            QPainter p(&grown);
            p.drawImage(0, 0, FDBBitmap);
        }
        FDBBitmap = grown;
    }
    // The ops are painted once and then cleared, so each call adds only the new primitives on top
    // of the kept image.
    PaintOps(FDBBitmap, d.Ops(), FDrawTo->font(), FHatchShift);
    FAnalyzer->Drawing().ClearOps();

    FDrawTo->setFixedSize(FAnalyzer->DrawToWidth(), d.BitmapHeight());
    FLabels->setFixedSize(FAnalyzer->LabelColumnWidth(), d.BitmapHeight());
    // The horizontal scroll bar's height is added so the bar does not cover the last row.
    FScrollBox->setFixedHeight(d.BitmapHeight() + FScrollBox->horizontalScrollBar()->sizeHint().height());
    FLabels->update();
    FDrawTo->update();
    if (FAnalyzer->TakeScrollToEnd())
        QTimer::singleShot(0, this, [this] {
            QScrollBar* bar = FScrollBox->horizontalScrollBar();
            bar->setValue(bar->maximum());
        });
}

void TLAForm::UpdateDisplay() {
    FAnalyzer->UpdateDisplay();
    // Each call advances both the Steps picture and the Trend page.
    FTrend->UpdateDisplay();
}

void TLAForm::ToolResetClick() {
    FAnalyzer->Clear();
}

void TLAForm::ToolExportClick() {
    // Tests may clear ChooseExportFile, in which case export does nothing.
    if (!ChooseExportFile)
        return;
    const std::optional<std::string> path = ChooseExportFile();
    if (!path || path->empty())
        return;
    // The format follows from the path. A non-empty error string is shown to the user; success is
    // silent.
    const std::string error = FAnalyzer->Export(*path, ExportFormatFor(*path));
    if (!error.empty())
        FPrompts.ShowMessage(error);
}

} // namespace korvo::ui
