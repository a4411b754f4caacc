/*
 * Implements the visualization window and the main-window functions that fill the visualization
 * menus and open windows. TVisWindow hosts a TSimulator (as its IVisHost) and paints it in a
 * TPaintBox through TQtVisCanvas. Mouse events on the tool bar, paint-box panel and paint box come
 * in through the window's event filter and go either to the simulator's objects or to its window
 * drag. OpenSAG calls SetInfoFile, SetProject, Connect, then shows the window and runs the first
 * idle action. SetupVisualizations builds menu actions whose data is an index into the main form's
 * SimFiles, and loads the plant catalogue and picture library.
 */
#include "visualization/vis_window.h"

#include "log/error_log.h"
#include "mainwindow/main_window.h"
#include "project/project_interfaces.h"

#include <algorithm>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvo::ui {

namespace {

// Fixed height of the tool bar in pixels.
constexpr int ToolBarHeight = 26;

// TVisRect bounds are exclusive on the right and bottom: a QRect at (10, 20) sized 100×50 becomes
// {10, 20, 110, 70}, whereas QRect::right() would give 109.
TVisRect ToVisRect(const QRect& g) {
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

QColor ArgbColor(uint32_t c) {
    return QColor::fromRgba(c);
}

// The pixels of a TVisImage as a QImage, without copying.
QImage WrapImage(const TVisImage& image) {
    // The stride of Width * 4 bytes assumes 32-bit ARGB pixels. The QImage points into
    // image.Pixels, so it must not outlive the TVisImage; here it is used only within a single
    // drawImage call.
    return QImage(reinterpret_cast<const uchar*>(image.Pixels.data()), image.Width, image.Height,
                  image.Width * 4, QImage::Format_ARGB32);
}

// Message boxes of the title scan and the picture catalogue.
class TPromptHost final : public IVisHost {
public:
    explicit TPromptHost(IProjectPrompts& prompts) : FPrompts(prompts) {}
    void ShowMessage(const std::string& Text) override { FPrompts.ShowMessage(Text); }
    void Beep() override { QApplication::beep(); }
    // Returns 0 rather than a soft PLC tick count; this host is used only while menu titles are
    // read.
    uint32_t GetTickCount() override { return 0; }

private:
    IProjectPrompts& FPrompts;
};

// The paint box: draws the visualization's picture.
class TPaintBox final : public QWidget {
public:
    TPaintBox(TSimulator& sim, QWidget* parent) : QWidget(parent), FSim(sim) {
        setObjectName(QStringLiteral("PaintBox"));
        // With WA_OpaquePaintEvent Qt does not erase the background first, so the simulator's
        // Paint has to cover the whole box.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        TQtVisCanvas canvas(p);
        FSim.Paint(canvas);
    }

private:
    TSimulator& FSim;
};

} // namespace

void TQtVisCanvas::FillRect(const TVisRect& R, uint32_t Color) {
    // Empty rectangles are skipped. Width and height come from the exclusive bounds.
    if (!R.IsEmpty())
        FPainter.fillRect(QRect(R.Left, R.Top, R.Width(), R.Height()), ArgbColor(Color));
}

void TQtVisCanvas::DrawFrame(const TPicStrip& Strip, int32_t Frame, int32_t X, int32_t Y) {
    // A frame index outside the strip draws nothing.
    if (Frame < 0 || Frame >= static_cast<int32_t>(Strip.Frames.size()))
        return;
    const TVisImage& f = Strip.Frames[static_cast<size_t>(Frame)];
    if (f.Width > 0 && f.Height > 0)
        FPainter.drawImage(QPoint(X, Y), WrapImage(f)); // alpha 0 stays transparent
}

void TQtVisCanvas::DrawImage(const TVisImage& Image, int32_t X, int32_t Y) {
    if (Image.Width <= 0 || Image.Height <= 0)
        return;
    // Source mode copies the image's pixels, alpha included, instead of blending them as DrawFrame
    // does. The previous mode is restored so later drawing blends again.
    const QPainter::CompositionMode mode = FPainter.compositionMode();
    FPainter.setCompositionMode(QPainter::CompositionMode_Source);
    FPainter.drawImage(QPoint(X, Y), WrapImage(Image));
    FPainter.setCompositionMode(mode);
}

TVisWindow::TVisWindow(QWidget* area, TSoftAG& softAG, IProjectPrompts& prompts)
    : QWidget(area), FSoftAG(softAG), FPrompts(prompts), FSim(*this) {
    setObjectName(QStringLiteral("Simulator"));
    // Closing deletes the window, so closeEvent runs before the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With SetFixedSize the window takes its layout's size hint, so it follows the fixed paint-box
    // and panel sizes set in SetInfoFile.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The tool bar is the title bar: active title colours, raised edges left, top and right.
    FToolBar = new QWidget(this);
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setFixedHeight(ToolBarHeight);
    FToolBar->setAutoFillBackground(true);
    FToolBar->setStyleSheet(QStringLiteral("#ToolBar { background: palette(highlight); "
                                           "border-left: 1px solid palette(light); border-top: 1px solid "
                                           "palette(light); border-right: 1px solid palette(dark); }"
                                           "#ToolBar QLabel { color: palette(highlighted-text); }"));
    FToolBar->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(FToolBar);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(4);
    FCloseButton = new QToolButton(FToolBar);
    FCloseButton->setObjectName(QStringLiteral("CloseButton"));
    FCloseButton->setText(QStringLiteral("Close"));
    FCloseButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FCloseButton->setStyleSheet(QStringLiteral("QToolButton { background: palette(button); color: "
                                               "palette(button-text); border: 1px solid palette(dark); "
                                               "padding: 1px 6px; }"));
    connect(FCloseButton, &QToolButton::clicked, this, &QWidget::close);
    bar->addWidget(FCloseButton);
    FCaptionLabel = new QLabel(FToolBar);
    FCaptionLabel->setObjectName(QStringLiteral("CaptionLabel"));
    FCaptionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont bold = FCaptionLabel->font();
    bold.setBold(true);
    FCaptionLabel->setFont(bold);
    bar->addWidget(FCaptionLabel, 1);
    layout->addWidget(FToolBar);

    FPaintBoxPanel = new QWidget(this);
    FPaintBoxPanel->setObjectName(QStringLiteral("PaintBoxPanel"));
    FPaintBoxPanel->setAttribute(Qt::WA_StyledBackground);
    FPaintBoxPanel->setStyleSheet(QStringLiteral("#PaintBoxPanel { background: palette(window); "
                                                 "border: 1px solid palette(dark); }"));
    FPaintBox = new TPaintBox(FSim, FPaintBoxPanel);
    // The offset of (1, 1) leaves room for the panel's 1-pixel border, which is why the panel is 2
    // pixels larger in each direction.
    FPaintBox->move(1, 1);
    FRepaintTimer.setSingleShot(true);
    // Fires for a frame deferred by RepaintNeeded; restarting FSinceRepaint records when this
    // frame was drawn.
    connect(&FRepaintTimer, &QTimer::timeout, this, [this] {
        FSinceRepaint.start();
        FPaintBox->update();
    });
    layout->addWidget(FPaintBoxPanel);

    // One filter serves all three widgets; eventFilter tells them apart by pointer.
    for (QWidget* w : {FToolBar, FPaintBoxPanel, FPaintBox})
        w->installEventFilter(this);
}

TVisWindow::~TVisWindow() {
    FLink.reset(); // unregister before the objects go
}

bool TVisWindow::SetInfoFile(const QString& fileName) {
    if (!FSim.SetInfoFile(fileName.toStdString()))
        return false;
    const QString caption = QString::fromStdString(FSim.Caption());
    setWindowTitle(caption);
    FCaptionLabel->setText(caption);
    // Negative sizes from the description are clamped to 0.
    const int w = std::max(0, FSim.PaintWidth()), h = std::max(0, FSim.PaintHeight());
    FPaintBox->setFixedSize(w, h);
    FPaintBoxPanel->setFixedSize(w + 2, h + 2);
    // TEXT objects directly in the window: labels over the picture at their positions.
    int i = 0;
    for (const auto& t : FSim.TextLabels()) {
        auto* label = new QLabel(QString::fromStdString(t.Text), FPaintBoxPanel);
        // The labels are named Text0, Text1, … in the order TextLabels returns them.
        label->setObjectName(QStringLiteral("Text%1").arg(i++));
        label->setAttribute(Qt::WA_TransparentForMouseEvents); // clicks reach the picture
        // Label positions are in paint-box coordinates, so the paint box's (1, 1) offset inside
        // the panel is added.
        label->move(FPaintBox->x() + t.Left, FPaintBox->y() + t.Top);
        label->adjustSize();
        label->show();
    }
    // Resizes the window to the new fixed sizes of the panel and tool bar.
    adjustSize();
    return true;
}

void TVisWindow::Connect() {
    // A second call keeps the existing link, so the window is registered only once.
    if (!FLink)
        FLink = std::make_unique<TVisSoftAGLink>(FSim, FSoftAG);
}

void TVisWindow::Reset() {
    FSim.Reset();
    FSim.IdleAction();
}

void TVisWindow::ShowMessage(const std::string& Text) {
    // Outside run mode the message is shown at once.
    if (FSoftAG.FMode != MM_RUN) {
        FPrompts.ShowMessage(Text);
        return;
    }
    // Running: a modal box here would let the run timer cycle the soft PLC inside the cycle
    // (or the function) that is reporting. Shown once control is back in the event loop; the
    // same text waiting already is not queued twice.
    if (std::find(FPendingMessages.begin(), FPendingMessages.end(), Text) != FPendingMessages.end())
        return;
    FPendingMessages.push_back(Text);
    // Only the first queued message schedules a flush; later ones join the same batch.
    if (FPendingMessages.size() == 1)
        QTimer::singleShot(0, this, [this] {
            // Moving the batch out first means a message reported while these boxes are open lands
            // in an empty list and schedules a flush of its own.
            const std::vector<std::string> messages = std::move(FPendingMessages);
            FPendingMessages.clear();
            for (const std::string& m : messages)
                FPrompts.ShowMessage(m);
        });
}

void TVisWindow::Beep() {
    QApplication::beep();
}

void TVisWindow::RepaintNeeded() {
    constexpr qint64 FrameMs = 16; // about 60 frames per second
    if (FRepaintTimer.isActive())
        return; // the coming frame shows this change too
    // A window that has never painted, or whose last frame is at least 16 ms old, repaints at
    // once. With the last frame 10 ms ago, the timer is started for the remaining 6 ms.
    if (!FSinceRepaint.isValid() || FSinceRepaint.elapsed() >= FrameMs) {
        FSinceRepaint.start();
        FPaintBox->update();
        return;
    }
    FRepaintTimer.start(int(FrameMs - FSinceRepaint.elapsed()));
}

void TVisWindow::DragWindowStart(QWidget* sender, QPoint p) {
    // Points are mapped to window coordinates, so a drag behaves the same whichever widget it
    // starts on.
    const QPoint c = sender->mapTo(this, p);
    FSim.FDrag.Start({c.x(), c.y()});
}

void TVisWindow::DragWindowMouseMove(QWidget* sender, QPoint p) {
    if (!FSim.FDrag.Dragging() || !parentWidget())
        return;
    const QPoint c = sender->mapTo(this, p);
    QWidget* area = parentWidget();
    std::vector<TVisRect> siblings;
    // The rectangles of the area's visible child widgets are passed to FDrag.Move together with
    // this window's rectangle and the area's size. When Move returns no position, the window stays
    // where it is.
    for (QObject* o : area->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden())
            continue;
        siblings.push_back(ToVisRect(w->geometry()));
    }
    if (auto pos =
            FSim.FDrag.Move({c.x(), c.y()}, ToVisRect(geometry()), area->width(), area->height(), siblings))
        move(pos->X, pos->Y);
}

bool TVisWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Press and double-click are treated alike.
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (w == FToolBar) {
            // raise lifts this window above the other windows in the area.
            raise();
            DragWindowStart(w, p);
            return true;
        }
        if (w == FPaintBox) {
            // A press that no object of the picture takes (MouseDown returns false) starts a
            // window drag from the background.
            if (!FSim.MouseDown(p.x(), p.y()))
                DragWindowStart(w, p);
            raise();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (w == FPaintBox) {
            FSim.MouseUp(p.x(), p.y()); // ends the drag too
            return true;
        }
        if (w == FToolBar) {
            FSim.FDrag.End();
            return true;
        }
        return false;
    }
    case QEvent::MouseMove:
        DragWindowMouseMove(w, static_cast<QMouseEvent*>(event)->position().toPoint());
        // Moves over all three widgets drive the drag. Those over the panel are still passed on;
        // the others are consumed.
        return w != FPaintBoxPanel;
    default:
        return false;
    }
}

void TVisWindow::closeEvent(QCloseEvent* event) {
    FLink.reset(); // no more notifications once closed
    // Ending the drag here means no drag state stays active after the window closes.
    FSim.FDrag.End();
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Main window side

QList<TVisWindow*> OpenVisualizations(TMainForm& mainForm) {
    // Hidden windows are left out of the list.
    QList<TVisWindow*> list;
    if (QWidget* area = mainForm.SimulatorsPanel())
        for (QObject* o : area->children())
            if (auto* s = qobject_cast<TVisWindow*>(o); s && !s->isHidden())
                list.push_back(s);
    return list;
}

TVisWindow* OpenSAG(TMainForm& mainForm, const QString& fileName) {
    auto* form = new TVisWindow(mainForm.SimulatorsPanel(), mainForm.SoftAG(), mainForm.Prompts());
    if (!form->SetInfoFile(fileName)) {
        delete form; // nothing registered yet
        return nullptr;
    }
    form->SetProject(&mainForm.Project());
    form->Connect();
    form->move(10, 10);
    form->show();
    form->raise();
    // The first idle action runs once the window is shown and linked to the soft PLC.
    form->IdleAction();
    OfferExercisePage(mainForm, fileName, form->Caption());
    return form;
}

TPlantCatalogue& PlantCatalogue() {
    // Built on first call and shared by every caller.
    static TPlantCatalogue catalogue;
    return catalogue;
}

namespace {
std::function<void(const QString&)>& ExercisePageViewer() {
    // Empty until a viewer is installed; OfferExercisePage tests it before asking.
    static std::function<void(const QString&)> viewer;
    return viewer;
}
// Set back to true whenever a viewer is installed, and cleared by the message box's check box.
bool AskForExercisePages = true;
} // namespace

void SetExercisePageViewer(std::function<void(const QString& page)> viewer) {
    ExercisePageViewer() = std::move(viewer);
    AskForExercisePages = true;
}

void OfferExercisePage(TMainForm& mainForm, const QString& fileName, const QString& caption) {
    const TPlantEntry* entry = PlantCatalogue().Find(fileName.toStdString());
    // Asks only when a viewer is installed, the file is in the catalogue with a non-empty exercise
    // page, and asking has not been turned off.
    if (!ExercisePageViewer() || !entry || entry->ExercisePage.empty() || !AskForExercisePages)
        return;
    QMessageBox box(QMessageBox::Question, caption,
                    QStringLiteral("Open the exercise for \u201C%1\u201D in the manual?").arg(caption),
                    QMessageBox::Yes | QMessageBox::No, &mainForm);
    box.setDefaultButton(QMessageBox::Yes);
    // The message box takes ownership of the check box.
    box.setCheckBox(new QCheckBox(QStringLiteral("Do not ask again while the program runs")));
    const bool open = box.exec() == QMessageBox::Yes;
    // The check box counts even when the answer is No.
    if (box.checkBox()->isChecked())
        AskForExercisePages = false;
    if (open)
        ExercisePageViewer()(QString::fromStdString(entry->ExercisePage));
}

void SetupVisualizations(TMainForm& mainForm) {
    const std::string dataDir = FindVisDataDir();
    TPromptHost host(mainForm.Prompts());
    // Menu tags are indices into SimFiles, so the list and the menus are rebuilt together.
    mainForm.SimFiles.clear();
    for (QMenu* menu : {mainForm.SimPopupMenu(), mainForm.MenuExecuteProcesses()})
        if (menu)
            menu->clear();
    for (const std::string& f : CollectSimFiles(dataDir))
        mainForm.SimFiles.push_back(QString::fromStdString(f));
    TMainForm* main = &mainForm;
    // The entries keep the tag of their file in SimFiles (sorted by path); plants.ini puts
    // them in groups from easy to hard, each under a section with the level's name.
    std::vector<std::string> problems;
    // Catalogue problems go to the error log, not to message boxes.
    PlantCatalogue().Load(dataDir, &problems);
    for (const std::string& p : problems)
        LogErr(p);
    std::vector<std::string> files;
    for (const QString& f : mainForm.SimFiles)
        files.push_back(f.toStdString());
    // Group returns indices into files, which matches SimFiles index for index, so x serves as the
    // action's tag.
    for (const TPlantGroup& group : PlantCatalogue().Group(files)) {
        for (QMenu* menu : {mainForm.SimPopupMenu(), mainForm.MenuExecuteProcesses()})
            if (menu && !group.Title.empty())
                menu->addSection(QString::fromStdString(group.Title));
        for (const size_t x : group.Files) {
            QString caption = QString::fromStdString(ReadSDFTitle(files[x], &host));
            // A single & would be taken as a mnemonic marker, so it is doubled to show literally.
            caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
            for (QMenu* menu : {mainForm.SimPopupMenu(), mainForm.MenuExecuteProcesses()}) {
                if (!menu)
                    continue;
                QAction* a = menu->addAction(caption);
                a->setData(static_cast<int>(x));
                // The connection's context is the main form, so it goes away with it. The tag is
                // bounds-checked when triggered, so an action left over after SimFiles shrinks
                // opens nothing.
                QObject::connect(a, &QAction::triggered, main, [main, a] {
                    const int tag = a->data().toInt();
                    if (tag >= 0 && tag < main->SimFiles.size())
                        OpenSAG(*main, main->SimFiles[tag]);
                });
            }
        }
    }

    TPictureLoadHooks hooks = ErrorLogHooks();
    // Pending events are processed during the load so the interface keeps responding. ShowError
    // ignores its int argument.
    hooks.ProcessMessages = [] { QApplication::processEvents(); };
    IProjectPrompts* prompts = &mainForm.Prompts();
    hooks.ShowError = [prompts](const std::string& text, int) { prompts->ShowMessage(text); };
    PictureLibrary().Load(dataDir, hooks);

    // The reset covers only the visualization windows that are visible.
    mainForm.ResetVisualizations = [main] {
        for (TVisWindow* s : OpenVisualizations(*main))
            s->Reset();
    };
}

} // namespace korvo::ui
