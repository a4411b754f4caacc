// The analyzer's "Trend" page.
#include "monitor/trend_panel.h"

#include "monitor/vcd_writer.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace korvo::ui {

namespace {

// Colours of the dark trace view. BACKGROUND fills the whole widget first and is painted again
// over the label column after the traces, so no segment shows to the left of the trace area.
const QColor BACKGROUND(35, 35, 35);
const QColor GRID(70, 70, 70);
const QColor AXIS(166, 166, 166);
const QColor TRIGGER(230, 70, 70);
const QColor CURSOR_A(255, 255, 0);
const QColor CURSOR_B(255, 80, 255);
const QColor SCALE_TEXT(140, 140, 140);

// The row index alternates the colour so neighbouring rows differ: Bool rows are white on even
// rows and cyan on odd ones, numeric rows amber and green. The same colour is used for a row's
// trace, its name and its readout.
QColor RowColor(const TTraceChannel& c, int row) {
    if (c.Kind == TTraceKind::Bool)
        return row % 2 == 0 ? QColor(255, 255, 255) : QColor(0, 255, 255);
    return row % 2 == 0 ? QColor(255, 200, 40) : QColor(120, 230, 120);
}

// Formats with at most six significant digits in 'g' style, so 0.5 stays "0.5" and 1234567 becomes
// "1.23457e+06". It is used for the scale limits in the label column.
QString Number(double v) {
    return QString::number(v, 'g', 6);
}

} // namespace

// The trace view: label column on the left, traces to its right, the time axis below.
class TTraceView final : public QWidget {
public:
    // Strong focus lets keyboard zoom, Home/End and the arrow keys reach keyPressEvent, and
    // mousePressEvent also takes focus. With mouse tracking off, moves without a pressed button
    // are not delivered.
    TTraceView(TTrendSession& session, QWidget* parent) : QWidget(parent), FSession(session) {
        setObjectName(QStringLiteral("TrendView"));
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(false);
        setToolTip(QStringLiteral("Wheel: zoom \u00b7 Shift+wheel: scroll \u00b7 Click: cursor A \u00b7 "
                                  "Shift+click: cursor B \u00b7 +/-: zoom \u00b7 Home: fit all \u00b7 "
                                  "Left/Right: move cursor A"));
    }
    // Pixel width of the label column. Each trace x from the session is drawn at x + LabelWidth,
    // and each mouse x has it subtracted before it goes to the session. TTrendPanel::LabelWidth
    // exposes it.
    static constexpr int LabelWidth = 190;
    // The panel sets this to update its scroll bar and cursor text. Changed calls it after
    // requesting a repaint.
    std::function<void()> OnChanged; // view or cursors moved

    // Entry point for the panel's zoom buttons. x is in trace coordinates, and a factor of 2 zooms
    // in while 0.5 zooms out, the same values the +/- keys use.
    void ZoomAt(double x, double factor) {
        FSession.ZoomAt(x, factor);
        Changed();
    }

protected:
    // Keeps the session's viewport as wide as the trace area. It is clamped to 1 pixel so that a
    // widget narrower than the label column still gives a positive width.
    void resizeEvent(QResizeEvent*) override {
        FSession.Viewport().SetWidth(std::max(1, width() - LabelWidth));
    }

    // A horizontal wheel, or Shift with the vertical wheel, scrolls. One notch is 120 angle units
    // and moves the left edge by a tenth of the visible samples: with 500 visible samples, one
    // notch up subtracts 50, moving towards older samples.
    void wheelEvent(QWheelEvent* e) override {
        const QPoint d = e->angleDelta();
        const double x = e->position().x() - LabelWidth;
        if ((e->modifiers() & Qt::ShiftModifier) || d.x() != 0) {
            const int notches = (d.x() != 0 ? d.x() : d.y()) / 120;
            const TTraceViewport& vp = FSession.Viewport();
            FSession.ScrollTo(vp.Left() - notches * vp.VisibleSamples() / 10);
        } else if (x >= 0) {
            // A plain wheel zooms around the pointer by 1.25 per notch: 120 gives 1.25, -120 gives
            // 0.8 and half a notch gives about 1.118. Over the label column (x < 0) nothing zooms,
            // but Changed still runs.
            FSession.ZoomAt(x, std::pow(1.25, d.y() / 120.0));
        }
        Changed();
        e->accept();
    }

    // A left click in the trace area sets cursor A (index 0), and Shift+click sets cursor B (index
    // 1). Other buttons and clicks in the label column only take the focus.
    void mousePressEvent(QMouseEvent* e) override {
        setFocus();
        const double x = e->position().x() - LabelWidth;
        if (e->button() != Qt::LeftButton || x < 0)
            return;
        FSession.SetCursorAtX((e->modifiers() & Qt::ShiftModifier) ? 1 : 0, x);
        Changed();
    }

    // Shift chooses cursor B for the arrow keys. Ctrl makes an arrow step 10 samples instead of 1.
    void keyPressEvent(QKeyEvent* e) override {
        const int which = (e->modifiers() & Qt::ShiftModifier) ? 1 : 0;
        const TTraceViewport& vp = FSession.Viewport();
        // Zoom around cursor A when it is in view, else around the middle.
        double at = vp.Width() / 2.0;
        // A negative cursor means it is unset. XOf(c + 0.5) is the pixel at the centre of sample
        // c, and only a centre inside [0, Width) moves the zoom point there.
        if (FSession.Cursor(0) >= 0) {
            const double cx = vp.XOf(double(FSession.Cursor(0)) + 0.5);
            if (cx >= 0 && cx < vp.Width())
                at = cx;
        }
        switch (e->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            FSession.ZoomAt(at, 2);
            break;
        case Qt::Key_Minus:
            FSession.ZoomAt(at, 0.5);
            break;
        case Qt::Key_Home:
        case Qt::Key_0:
            FSession.FitAll();
            break;
        // End asks ScrollTo for a left edge far past any sample index so the view goes to the
        // newest end of the recording.
        case Qt::Key_End:
            FSession.ScrollTo(1e18);
            break;
        case Qt::Key_Left:
            FSession.MoveCursor(which, (e->modifiers() & Qt::ControlModifier) ? -10 : -1);
            break;
        case Qt::Key_Right:
            FSession.MoveCursor(which, (e->modifiers() & Qt::ControlModifier) ? 10 : 1);
            break;
        // Unhandled keys go to the base class and return before Changed, so they cause no repaint
        // and no OnChanged.
        default:
            QWidget::keyPressEvent(e);
            return;
        }
        Changed();
    }

    // ChannelAtY maps the click to a channel index, and negative means no row was hit, for example
    // on the time axis. The channel is copied so that the lambdas hold its name and limits as they
    // were when the menu opened.
    void contextMenuEvent(QContextMenuEvent* e) override {
        const int channel = FSession.ChannelAtY(e->pos().y());
        if (channel < 0)
            return;
        TTraceRecorder& rec = FSession.Recorder();
        const TTraceChannel c = rec.Channels()[size_t(channel)];
        QMenu menu(this);
        // Only numeric channels get scale choices; Bool rows have a fixed high/low drawing.
        if (c.Kind == TTraceKind::Number) {
            QAction* autoScale = menu.addAction(QStringLiteral("Automatic scale"));
            autoScale->setCheckable(true);
            autoScale->setChecked(c.AutoScale);
            // Switches to automatic scaling but passes the channel's stored limits back unchanged,
            // so they are kept for a later fixed scale.
            connect(autoScale, &QAction::triggered, this, [this, channel, c] {
                FSession.Recorder().SetScale(channel, true, c.ScaleMin, c.ScaleMax);
                Changed();
            });
            QAction* fixed = menu.addAction(QStringLiteral("Fixed scale..."));
            // Two dialogs ask for the minimum and then the maximum, each limited to ±1e15 with 3
            // decimals. Each is prefilled from the picture's limit at that index, or from the
            // channel's stored limit when the picture has no entry there.
            connect(fixed, &QAction::triggered, this, [this, channel, c] {
                const TTracePicture& p = FSession.Picture();
                const size_t r = size_t(channel);
                bool ok = false;
                const double lo = QInputDialog::getDouble(
                    this, QStringLiteral("Fixed scale"),
                    QStringLiteral("Minimum of %1:").arg(QString::fromStdString(c.Name)),
                    r < p.ScaleMin.size() ? p.ScaleMin[r] : c.ScaleMin, -1e15, 1e15, 3, &ok);
                // Cancelling either dialog leaves the scale as it was.
                if (!ok)
                    return;
                const double hi = QInputDialog::getDouble(
                    this, QStringLiteral("Fixed scale"),
                    QStringLiteral("Maximum of %1:").arg(QString::fromStdString(c.Name)),
                    r < p.ScaleMax.size() ? p.ScaleMax[r] : c.ScaleMax, -1e15, 1e15, 3, &ok);
                if (!ok)
                    return;
                // Equal limits would give a zero range, so the maximum becomes min + 1: 5 and 5
                // give 5..6. Other pairs are passed as entered.
                FSession.Recorder().SetScale(channel, false, lo, hi == lo ? lo + 1 : hi);
                Changed();
            });
        }
        // Only signals that IsUserSignal reports can be removed here.
        if (FSession.IsUserSignal(channel)) {
            QAction* remove = menu.addAction(QStringLiteral("Remove %1").arg(QString::fromStdString(c.Name)));
            connect(remove, &QAction::triggered, this, [this, channel] {
                FSession.RemoveSignal(channel);
                Changed();
            });
        }
        // A Bool channel that is not a user signal yields an empty menu, which is not shown. exec
        // blocks, so the captured channel index is used before anything else changes the rows.
        if (!menu.isEmpty())
            menu.exec(e->globalPos());
    }

protected:
    // The viewport width is set and Track is called before Render, so the picture matches the
    // current size and follows new samples. Render returns cycle lines, row segments, scale limits
    // and the trigger x, all in trace coordinates.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), BACKGROUND);
        FSession.Viewport().SetWidth(std::max(1, width() - LabelWidth));
        FSession.Track();
        const TTracePicture& pic = FSession.Render();
        const TTraceRecorder& rec = FSession.Recorder();
        const auto& rows = FSession.Rows();
        // The time axis band takes the bottom AxisBand pixels of the content height; traces and
        // vertical lines stop at its top.
        const int axisY = FSession.ContentHeight() - trend_geometry::AxisBand;
        const int L = LabelWidth;
        const QFontMetrics fm(font());

        p.setPen(GRID);
        // Vertical grid lines at the x positions the picture gives for cycles.
        for (int x : pic.CycleLines)
            p.drawLine(L + x, 0, L + x, axisY);

        // One batch of lines per row (the segments come row by row).
        for (size_t i = 0; i < pic.Segs.size();) {
            // Segments arrive grouped by row, so each row is drawn with one pen and one drawLines
            // call. FLines is a member that is cleared and reused for every batch.
            const size_t r = pic.Segs[i].Row;
            FLines.clear();
            for (; i < pic.Segs.size() && pic.Segs[i].Row == r; ++i) {
                const TTraceSeg& s = pic.Segs[i];
                FLines.append(QLine(L + s.X1, s.Y1, L + s.X2, s.Y2));
            }
            // Pen width 0 is Qt's cosmetic pen: one pixel wide whatever the painter transform.
            p.setPen(QPen(RowColor(rec.Channels()[size_t(rows[r].Channel)], int(r)), 0));
            p.drawLines(FLines);
        }

        // Labels with the value at cursor A; numeric rows with their scale.
        const TCursorReadout readout = FSession.Readout();
        // Clears the label column again, up to 4 pixels before the trace area, covering any
        // segment that reached left of it. The separator at L - 2 is drawn afterwards.
        p.fillRect(0, 0, L - 4, height(), BACKGROUND);
        for (size_t r = 0; r < rows.size(); ++r) {
            const TTraceChannel& c = rec.Channels()[size_t(rows[r].Channel)];
            const QColor colour = RowColor(c, int(r));
            const QRect box(4, rows[r].Top, L - 12, rows[r].Height);
            p.setPen(colour);
            const QString name = QString::fromStdString(c.Name);
            // Bool rows show the name centred vertically, elided to L - 60 to leave room for the
            // value on the right. Numeric rows show the name at the top, the scale maximum
            // top-right and the minimum bottom-right, and get grid lines at their top and bottom
            // edges.
            if (c.Kind == TTraceKind::Bool) {
                p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                           fm.elidedText(name, Qt::ElideMiddle, L - 60));
            } else {
                p.drawText(box, Qt::AlignLeft | Qt::AlignTop, fm.elidedText(name, Qt::ElideMiddle, L - 16));
                p.setPen(SCALE_TEXT);
                // If the picture has no limits for this row, 0 and 1 are shown.
                const double lo = r < pic.ScaleMin.size() ? pic.ScaleMin[r] : 0;
                const double hi = r < pic.ScaleMax.size() ? pic.ScaleMax[r] : 1;
                p.drawText(box, Qt::AlignRight | Qt::AlignTop, Number(hi));
                p.drawText(box, Qt::AlignRight | Qt::AlignBottom, Number(lo));
                p.setPen(GRID);
                p.drawLine(L, rows[r].Top, width(), rows[r].Top);
                p.drawLine(L, rows[r].Top + rows[r].Height, width(), rows[r].Top + rows[r].Height);
            }
            // Readout values are indexed by channel, not by row. Numeric rows show "= value" at
            // the bottom left. Bool rows draw an empty string on the left and the value on the
            // right.
            if (readout.Valid) {
                p.setPen(colour);
                const QString v = QString::fromStdString(readout.Values[size_t(rows[r].Channel)]);
                p.drawText(box,
                           Qt::AlignLeft | (c.Kind == TTraceKind::Bool ? Qt::AlignVCenter : Qt::AlignBottom),
                           c.Kind == TTraceKind::Bool ? QString() : QStringLiteral("= ") + v);
                if (c.Kind == TTraceKind::Bool)
                    p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, v);
            }
        }
        p.setPen(GRID);
        p.drawLine(L - 2, 0, L - 2, height());

        // Time axis: cycle and clock time.
        p.setPen(AXIS);
        p.drawLine(L, axisY, width(), axisY);
        // Each tick has two lines: "cycle N" when sampling once per cycle, "c N" when sampling
        // every step, and below it the clock time from FormatDuration.
        const bool perCycle = rec.Sampling() == TTraceSampling::PerCycle;
        for (const TAxisTick& t : AxisTicks(rec, FSession.Viewport(), 110)) {
            p.drawLine(L + t.X, axisY, L + t.X, axisY + 4);
            p.drawText(L + t.X + 2, axisY + fm.ascent() + 2,
                       QStringLiteral("%1 %2")
                           .arg(perCycle ? QStringLiteral("cycle") : QStringLiteral("c"))
                           .arg(t.Cycle));
            p.drawText(L + t.X + 2, axisY + 2 * fm.ascent() + 4,
                       QString::fromStdString(FormatDuration(t.TimeMs)));
        }
        // The number of samples in the recording is shown in the label column beside the axis.
        p.drawText(QRect(4, axisY, L - 12, trend_geometry::AxisBand), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("%1 samples").arg(rec.Count()));

        // A negative TriggerX means no trigger point is in view; otherwise a red line marked "T"
        // is drawn there.
        if (pic.TriggerX >= 0) {
            p.setPen(QPen(TRIGGER, 2));
            p.drawLine(L + pic.TriggerX, 0, L + pic.TriggerX, axisY);
            p.drawText(L + pic.TriggerX + 3, fm.ascent(), QStringLiteral("T"));
        }
        const TTraceViewport& vp = FSession.Viewport();
        // Cursor B is drawn first so cursor A lies on top when both fall on the same pixel. The
        // sample centre (c + 0.5) is floored to a pixel, and cursors outside the trace area are
        // skipped.
        for (int which : {1, 0}) {
            const int64_t c = FSession.Cursor(which);
            if (c < 0)
                continue;
            const int x = int(std::floor(vp.XOf(double(c) + 0.5)));
            if (x < 0 || x >= vp.Width())
                continue;
            p.setPen(QPen(which == 0 ? CURSOR_A : CURSOR_B, 1, Qt::DashLine));
            p.drawLine(L + x, 0, L + x, axisY);
            p.drawText(L + x + 3, axisY - 3, which == 0 ? QStringLiteral("A") : QStringLiteral("B"));
        }
    }

private:
    // Every interaction that changes the view or a cursor ends here: schedule a repaint, then let
    // the panel update its scroll bar and cursor text.
    void Changed() {
        update();
        if (OnChanged)
            OnChanged();
    }
    TTrendSession& FSession;
    QList<QLine> FLines;
};

// FormCreate must run first because SignalsChanged and Refresh use its widgets. Recording starts
// enabled only if the owner is already visible; the event filter follows later Show/Hide. Without
// an owner, the recorder's enabled state is left alone.
TTrendPanel::TTrendPanel(TSoftAG& softAG, IProjectPrompts& prompts, QWidget* owner, QWidget* parent)
    : QWidget(parent), FSoftAG(softAG), FPrompts(prompts), FOwner(owner),
      FSession(std::make_unique<TTrendSession>(softAG)) {
    FormCreate();
    FSession->OnChannelsChanged = [this] { SignalsChanged(); };
    // The session forwards steps and POU changes to its recorder and rebuilds on a compile.
    FSoftAG.AddConnector(FSession.get(), NOTIFY_CODE);
    FSession->Recorder().SetSubscriber(FSession.get(), NOTIFY_CODE);
    if (FOwner) {
        FOwner->installEventFilter(this);
        FSession->Recorder().SetEnabled(FOwner->isVisible());
    }
    // The default chooser is a save dialog; an empty path from cancelling becomes nullopt.
    ChooseExportFile = [this]() -> std::optional<std::string> {
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("Export trend recording"), QString(),
                                         QStringLiteral("Value change dump (*.vcd);;All files (*)"));
        if (path.isEmpty())
            return std::nullopt;
        return path.toStdString();
    };
    // Fills the trigger signal list from the current channels and does the first Refresh.
    SignalsChanged();
}

// The callback is cleared first so a channel change during teardown cannot reach SignalsChanged.
// The connector is removed here because FSession itself is destroyed only after this body, and
// softAG must not keep a pointer to it.
TTrendPanel::~TTrendPanel() {
    FSession->OnChannelsChanged = nullptr;
    if (FOwner)
        FOwner->removeEventFilter(this);
    FSoftAG.RemoveConnector(FSession.get());
}

QWidget* TTrendPanel::View() const {
    return FView;
}

int TTrendPanel::LabelWidth() const {
    return TTraceView::LabelWidth;
}

// Show enables recording and Hide disables it. The base result is returned, so the owner still
// gets the event.
bool TTrendPanel::eventFilter(QObject* watched, QEvent* event) {
    // A hidden analyzer records nothing.
    if (watched == FOwner && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        FSession->Recorder().SetEnabled(event->type() == QEvent::Show);
    return QWidget::eventFilter(watched, event);
}

// Builds three control rows (recording, trigger, signals), then the scroll area with the trace
// view and the horizontal scroll bar.
void TTrendPanel::FormCreate() {
    setObjectName(QStringLiteral("TrendPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    // Recording: sampling, depth and memory, clear, export, zoom.
    auto* rec = new QHBoxLayout;
    rec->addWidget(new QLabel(QStringLiteral("Sample:"), this));
    FSampling = new QComboBox(this);
    FSampling->setObjectName(QStringLiteral("TrendSampling"));
    FSampling->addItems({QStringLiteral("every step"), QStringLiteral("once per cycle")});
    FSampling->setToolTip(
        QStringLiteral("Every step: each instruction, as the step picture shows it. Once per "
                       "cycle: after the output phase; the depth then holds minutes of a "
                       "running plant. Changing it clears the recording."));
    // Index 1 is once per cycle and any other index is every step. The recorder clears on a
    // change, so Refresh updates memory, scroll bar and status.
    connect(FSampling, &QComboBox::currentIndexChanged, this, [this](int i) {
        FSession->Recorder().SetSampling(i == 1 ? TTraceSampling::PerCycle : TTraceSampling::PerStep);
        Refresh();
    });
    rec->addWidget(FSampling);
    rec->addWidget(new QLabel(QStringLiteral("Depth:"), this));
    FDepth = new QSpinBox(this);
    FDepth->setObjectName(QStringLiteral("TrendDepth"));
    FDepth->setRange(TRACE_MIN_DEPTH, TRACE_MAX_DEPTH);
    FDepth->setSingleStep(500);
    FDepth->setGroupSeparatorShown(true);
    FDepth->setValue(TRACE_DEFAULT_DEPTH);
    FDepth->setSuffix(QStringLiteral(" samples"));
    FDepth->setKeyboardTracking(false);
    FDepth->setToolTip(QStringLiteral("Samples kept; the oldest leave when the recording is full. "
                                      "Changing the depth clears the recording."));
    // valueChanged also fires when the value is set from code, and the equality check keeps the
    // same depth from clearing the recording. With keyboard tracking off, typing 5000 emits once
    // instead of for 5, 50 and 500.
    connect(FDepth, &QSpinBox::valueChanged, this, [this](int v) {
        if (v == FSession->Recorder().Depth())
            return;
        FSession->Recorder().SetDepth(v);
        Refresh();
    });
    rec->addWidget(FDepth);
    FMemory = new QLabel(this);
    FMemory->setObjectName(QStringLiteral("TrendMemory"));
    rec->addWidget(FMemory);
    rec->addSpacing(12);
    // The buttons take no focus, so clicking one leaves keyboard focus on the trace view for +/-
    // and the arrows.
    auto button = [this](const QString& text, const QString& tip, auto fn) {
        auto* b = new QPushButton(text, this);
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, fn);
        return b;
    };
    // The zoom buttons go through FView->ZoomAt so that Changed updates the scroll bar and cursor
    // label. They zoom around the middle of the trace area.
    rec->addWidget(button(QStringLiteral("Zoom in"), QStringLiteral("Zoom in (+, mouse wheel)"),
                          [this] { FView->ZoomAt(FSession->Viewport().Width() / 2.0, 2); }));
    rec->addWidget(button(QStringLiteral("Zoom out"), QStringLiteral("Zoom out (-, mouse wheel)"),
                          [this] { FView->ZoomAt(FSession->Viewport().Width() / 2.0, 0.5); }));
    rec->addWidget(
        button(QStringLiteral("Fit all"), QStringLiteral("Show the whole recording (Home)"), [this] {
            FSession->FitAll();
            Refresh();
        }));
    rec->addWidget(button(QStringLiteral("Clear"),
                          QStringLiteral("Forget the recording (arms the trigger again)"), [this] {
                              FSession->Recorder().Clear();
                              Refresh();
                          }));
    rec->addWidget(button(QStringLiteral("Export..."), QStringLiteral("Save the recording as VCD"),
                          [this] { ExportClicked(); }));
    rec->addStretch(1);
    layout->addLayout(rec);

    // Trigger.
    auto* trig = new QHBoxLayout;
    trig->addWidget(new QLabel(QStringLiteral("Trigger:"), this));
    FTrigMode = new QComboBox(this);
    FTrigMode->setObjectName(QStringLiteral("TrendTriggerMode"));
    // ApplyTrigger casts the index straight to TTriggerMode, so this item order must follow that
    // enum.
    FTrigMode->addItems({QStringLiteral("off (free running)"), QStringLiteral("start recording on"),
                         QStringLiteral("stop recording on")});
    trig->addWidget(FTrigMode);
    FTrigSignal = new QComboBox(this);
    FTrigSignal->setObjectName(QStringLiteral("TrendTriggerSignal"));
    FTrigSignal->setMinimumContentsLength(10);
    trig->addWidget(FTrigSignal);
    FTrigEdge = new QComboBox(this);
    FTrigEdge->setObjectName(QStringLiteral("TrendTriggerEdge"));
    // ApplyTrigger maps index 1 to Falling and any other index to Rising.
    FTrigEdge->addItems({QStringLiteral("rising edge / crossing upwards"),
                         QStringLiteral("falling edge / crossing downwards")});
    trig->addWidget(FTrigEdge);
    trig->addWidget(new QLabel(QStringLiteral("level:"), this));
    FTrigLevel = new QLineEdit(QStringLiteral("0"), this);
    FTrigLevel->setObjectName(QStringLiteral("TrendTriggerLevel"));
    FTrigLevel->setMaximumWidth(80);
    FTrigLevel->setToolTip(QStringLiteral("For numeric signals: the value crossed"));
    trig->addWidget(FTrigLevel);
    trig->addWidget(new QLabel(QStringLiteral("pre-trigger:"), this));
    FPreTrigger = new QSpinBox(this);
    FPreTrigger->setObjectName(QStringLiteral("TrendPreTrigger"));
    // Percent of the depth kept before the trigger point; it is passed unchanged as
    // PreTriggerShare.
    FPreTrigger->setRange(0, 100);
    FPreTrigger->setValue(10);
    FPreTrigger->setSuffix(QStringLiteral(" %"));
    FPreTrigger->setToolTip(QStringLiteral("Share of the depth kept before the trigger point"));
    trig->addWidget(FPreTrigger);
    trig->addWidget(button(QStringLiteral("Arm"),
                           QStringLiteral("Apply the trigger and wait for it (clears)"),
                           [this] { ApplyTrigger(); }));
    FTrigStatus = new QLabel(this);
    FTrigStatus->setObjectName(QStringLiteral("TrendTriggerStatus"));
    trig->addWidget(FTrigStatus);
    trig->addStretch(1);
    layout->addLayout(trig);

    // Signals by name.
    auto* sig = new QHBoxLayout;
    sig->addWidget(new QLabel(QStringLiteral("Add signal:"), this));
    FSignalEdit = new QLineEdit(this);
    FSignalEdit->setObjectName(QStringLiteral("TrendSignalEdit"));
    FSignalEdit->setPlaceholderText(QStringLiteral("variable or address, e.g. LEVEL, T1.ET, %IW2"));
    FSignalEdit->setMinimumWidth(300);
    connect(FSignalEdit, &QLineEdit::returnPressed, this, &TTrendPanel::AddSignalClicked);
    sig->addWidget(FSignalEdit);
    sig->addWidget(button(QStringLiteral("Add"), QStringLiteral("Record this variable or address"),
                          [this] { AddSignalClicked(); }));
    FCursorLabel = new QLabel(this);
    FCursorLabel->setObjectName(QStringLiteral("TrendCursor"));
    FCursorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sig->addSpacing(12);
    sig->addWidget(FCursorLabel, 1);
    layout->addLayout(sig);

    // The scroll area only scrolls vertically when rows exceed its height. Horizontal movement is
    // in samples and belongs to FScroll, so the area's own horizontal bar is off.
    FArea = new QScrollArea(this);
    FArea->setObjectName(QStringLiteral("TrendArea"));
    FArea->setWidgetResizable(true);
    FArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FArea->setFrameShape(QFrame::NoFrame);
    // The view is created without a parent; setWidget reparents it into the scroll area.
    FView = new TTraceView(*FSession, nullptr);
    FView->OnChanged = [this] {
        UpdateScrollBar();
        FCursorLabel->setText(QString::fromStdString(FSession->CursorText()));
    };
    FArea->setWidget(FView);
    layout->addWidget(FArea, 1);
    FScroll = new QScrollBar(Qt::Horizontal, this);
    FScroll->setObjectName(QStringLiteral("TrendScroll"));
    // The guard ignores changes made by UpdateScrollBar itself. The value is an offset from the
    // first recorded sample: with First 1000 and value 250, the left edge becomes 1250.
    connect(FScroll, &QScrollBar::valueChanged, this, [this](int v) {
        if (FUpdatingScroll)
            return;
        FSession->ScrollTo(double(FSession->Recorder().First()) + v);
        FView->update();
    });
    layout->addWidget(FScroll);
}

// The previous selection is kept by index when that index still exists. After a removal, the same
// index may name a different channel.
void TTrendPanel::SignalsChanged() {
    const int keep = FTrigSignal->currentIndex();
    FTrigSignal->clear();
    for (const TTraceChannel& c : FSession->Recorder().Channels())
        FTrigSignal->addItem(QString::fromStdString(c.Name));
    if (keep >= 0 && keep < FTrigSignal->count())
        FTrigSignal->setCurrentIndex(keep);
    Refresh();
}

// Full update after a setting change. It gives the view a minimum height so rows can scroll, shows
// the memory estimate for the depth in the spin box, follows new samples and refreshes all
// readouts.
void TTrendPanel::Refresh() {
    FView->setMinimumHeight(FSession->ContentHeight());
    FMemory->setText(
        QStringLiteral("(%1)").arg(QString::fromStdString(FSession->MemoryText(FDepth->value()))));
    FSession->Track();
    UpdateScrollBar();
    UpdateTriggerStatus();
    FCursorLabel->setText(QString::fromStdString(FSession->CursorText()));
    FView->update();
}

// With 10000 samples and 2000 visible, the range is 0..8000, the page step 2000 and the single
// step 200. The value is Left - First, rounded. The guard keeps the valueChanged slot from
// scrolling the session back.
void TTrendPanel::UpdateScrollBar() {
    const TTraceRecorder& rec = FSession->Recorder();
    const TTraceViewport& vp = FSession->Viewport();
    const double visible = vp.VisibleSamples();
    FUpdatingScroll = true;
    FScroll->setRange(0, int(std::max(0.0, double(rec.Count()) - visible)));
    FScroll->setPageStep(int(std::max(1.0, visible)));
    FScroll->setSingleStep(int(std::max(1.0, visible / 10)));
    FScroll->setValue(int(std::lround(vp.Left() - double(rec.First()))));
    FUpdatingScroll = false;
}

// Shows the recorder's trigger state as text.
void TTrendPanel::UpdateTriggerStatus() {
    const TTraceRecorder& rec = FSession->Recorder();
    QString s;
    switch (rec.TriggerState()) {
    case TTriggerState::FreeRunning:
        s = QStringLiteral("free running");
        break;
    case TTriggerState::Armed:
        s = QStringLiteral("waiting for the trigger");
        break;
    case TTriggerState::Triggered:
        s = QStringLiteral("triggered, recording");
        break;
    case TTriggerState::Done:
        s = QStringLiteral("triggered, recording complete");
        break;
    }
    FTrigStatus->setText(s);
}

// Runs for new samples. It does nothing while the panel is hidden, and unlike Refresh it leaves
// the view height and memory text alone.
void TTrendPanel::UpdateDisplay() {
    if (!isVisible())
        return;
    FSession->Track();
    UpdateScrollBar();
    UpdateTriggerStatus();
    FCursorLabel->setText(QString::fromStdString(FSession->CursorText()));
    FView->update();
}

// Blank input is ignored. On an error, the message is shown and the text stays for correction; on
// success, the edit is cleared.
void TTrendPanel::AddSignalClicked() {
    const std::string name = FSignalEdit->text().trimmed().toStdString();
    if (name.empty())
        return;
    const std::string error = FSession->AddSignal(name);
    if (!error.empty()) {
        FPrompts.ShowMessage(error);
        return;
    }
    FSignalEdit->clear();
}

// Reads every trigger control into one settings value. An empty signal list gives Channel -1.
void TTrendPanel::ApplyTrigger() {
    TTriggerSettings t;
    t.Mode = TTriggerMode(FTrigMode->currentIndex());
    t.Channel = FTrigSignal->currentIndex();
    t.Edge = FTrigEdge->currentIndex() == 1 ? TTriggerEdge::Falling : TTriggerEdge::Rising;
    bool ok = true;
    t.Level = FTrigLevel->text().trimmed().toDouble(&ok);
    if (!ok) {
        FPrompts.ShowMessage("Invalid trigger level '" + FTrigLevel->text().toStdString() + "'");
        return;
    }
    t.PreTriggerShare = FPreTrigger->value();
    FSession->Recorder().SetTrigger(t);
    // Fits the view so the new capture is seen whole as it fills.
    FSession->FitAll(); // the capture grows into the view
    Refresh();
}

// Missing chooser, cancel or an empty path does nothing. An empty string from ExportTraceVcd means
// success; any other text is shown.
void TTrendPanel::ExportClicked() {
    if (!ChooseExportFile)
        return;
    const std::optional<std::string> path = ChooseExportFile();
    if (!path || path->empty())
        return;
    const std::string error = ExportTraceVcd(*path, FSession->Recorder());
    if (!error.empty())
        FPrompts.ShowMessage(error);
}

} // namespace korvo::ui
