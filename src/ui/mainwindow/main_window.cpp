/*
 * Builds the IDE's main window and ties it to the soft PLC. The window has a tool bar panel whose
 * two bars share one row or wrap into two, an editor beside a panel for plant windows, a logic
 * analyzer panel below, and the File, Edit, View, Execute and Help menus. The constructor makes
 * the prompts and the project manager, then runs CreateLayout, CreateActions, CreateMenus and
 * FormCreate in that order, each using what the one before made. Run, cycle and step commands
 * compile the project first while the PLC is off. The PLC's mode, POU and step notifications then
 * drive the run timer, the shown source line, the watch window and the online values, while timers
 * write recovery data after edits and poll the force count.
 */
#include "mainwindow/main_window.h"

#include "dialogs/forces_dialog.h"
#include "dialogs/modbus_dialog.h"
#include "dialogs/qt_prompts.h"
#include "editor/editor_view.h"
#include "editor/search_bar.h"
#include "help/help_controller.h"
#include "mainwindow/compile_bridge.h"
#include "project/project_services.h"
#include "project/recovery.h"
#include "scenario/scenario_tests.h"

#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace korvo::ui {

namespace {
// Takes the icon from the desktop theme by name and falls back to the style's standard pixmap when
// the theme has none, so the tool bars show an icon either way.
QIcon ToolIcon(const char* themeName, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(themeName), qApp->style()->standardIcon(fallback));
}
} // namespace

void TToolBarPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Emitted after the base handling, so ToolBarPanelResize reads the panel's new width.
    Q_EMIT Resized();
}

// Without prompts from the caller, the form owns a Qt-based set whose file dialogs start in the
// project's folder. Otherwise the caller's prompts are used and are not owned here.
TMainForm::TMainForm(IProjectPrompts* prompts, const std::string& libraryPath, QWidget* parent)
    : QMainWindow(parent) {
    if (!prompts) {
        FOwnPrompts = std::make_unique<TQtPrompts>(this);
        // File dialogs start in the project's folder.
        FOwnPrompts->SetStartFolder([this]() -> QString {
            // The project manager is null until it is made further down, and an unnamed project
            // has no folder: both cases give an empty string.
            if (!FProjects || !FProjects->Project().FNameValid)
                return {};
            return QFileInfo(QString::fromStdString(FProjects->Project().FileName)).absolutePath();
        });
        prompts = FOwnPrompts.get();
    }
    // From here on FPrompts is either the caller's object or the owned one; the project manager
    // and the help messages both report through it.
    FPrompts = prompts;

    // The compiler's project services get two hooks: resetting the soft PLC also stops the run
    // timer, and a title change rebuilds the caption.
    TProjectServices services = CompilerProjectServices(libraryPath);
    // FSoftAG is made in FormCreate, after the manager, so this hook relies on being called only
    // once construction has finished.
    services.ResetSoftPLC = [this] {
        FSoftAG->Reset();
        FRunTimer.stop();
    };
    // The name passed in is ignored, because the caption is rebuilt from the form's own state.
    services.SetTitle = [this](const std::string&) {
        UpdateCaption();
        // Opened or saved under a name of the user's: a recent project.
        if (FProjects && FProjects->Project().FNameValid)
            AddRecentProject(FProjects->Project().FileName);
    };
    // The manager is made before the layout and actions because the action slots capture its
    // pointer.
    FProjects = std::make_unique<ProjectManager>(*FPrompts, std::move(services));

    // The order matters: CreateActions fills the tool bars that CreateLayout made, CreateMenus
    // adds the actions that CreateActions made, and FormCreate sizes the window from the filled
    // bars and creates the soft PLC.
    CreateLayout();
    CreateActions();
    CreateMenus();
    FormCreate();
}

TMainForm::~TMainForm() {
    // Stopped first, so no RunTimerTimer tick reaches the soft PLC while the form is being taken
    // apart.
    FRunTimer.stop();

    // The editor's callbacks into this form and its project pointer are cut before the children,
    // the editor among them, are deleted.
    if (FEditForm) {
        FEditForm->SetOnEdited({});
        FEditForm->SetProject(nullptr);
    }
    // The project manager must no longer reach the editor, which is deleted with the other
    // children below.
    FProjects->SetEditorView(nullptr);
    LAUpdateDisplay = nullptr;
    ResetVisualizations = nullptr;
    // These point at child windows that are deleted below, so they are cleared before the
    // deletion.
    FWatchForm = FStatisticsForm = FAboutbox = nullptr;
    FEditForm = nullptr;
    // Child windows (views, visualizations) are connectors of the soft PLC: they go first,
    // while the soft PLC and the project they point at still exist.
    const QList<QObject*> kids = children();
    // Only widget children are deleted here. Other QObject children, such as the actions, are left
    // to QObject's own cleanup.
    for (QObject* kid : kids)
        if (kid->isWidgetType())
            delete kid;
    // closeEvent has already removed the connector and set FClosed; this covers a form that is
    // destroyed without being closed.
    if (!FClosed)
        FSoftAG->RemoveConnector(this);
}

void TMainForm::FormCreate() {
    // 972 pixels wide, or wider when the fonts make both tool bars need more than that.
    const int barsWidth = FToolBar1->sizeHint().width() + FToolBar2->sizeHint().width() + 2;
    // The window is at least 972 by 666. For example, bars of 600 and 420 pixels give 1022, so the
    // window opens 1022 pixels wide.
    resize(std::max(972, barsWidth), 666);
    // The window opens at the top-left of the primary screen's usable area, when there is a
    // screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    // The file name is checked relative to the working folder. A German manual file there is
    // chosen; otherwise the English name is kept, whether or not that file exists.
    FHelpFile = QFileInfo::exists(QStringLiteral("KORVO_DE.HLP")) ? QStringLiteral("KORVO_DE.HLP")
                                                                  : QStringLiteral("KORVO_EN.HLP");
    // Falls back to the built-in title when no application name was set.
    setWindowTitle(QApplication::applicationName().isEmpty() ? QString::fromLatin1(APPLICATION_TITLE)
                                                             : QApplication::applicationName());
    // The soft PLC is pointed at the project manager's project and breakpoint list, so the manager
    // must stay alive while the PLC uses them.
    FSoftAG = std::make_unique<TSoftAG>();
    FSoftAG->AddConnector(this, NOTIFY_MODE | NOTIFY_POU | NOTIFY_STEP | NOTIFY_CODE);
    FSoftAG->SetErrorReporter(this);
    FSoftAG->Data->ProjectDesc = &FProjects->Project();
    FSoftAG->SetBreakpoints(&FProjects->Breakpoints());

    // Single-shot and restarted on each edit, so the recovery copy is written 2 seconds after the
    // edits stop, not every 2 seconds while they go on.
    FRecoveryTimer.setObjectName(QStringLiteral("RecoveryTimer"));
    FRecoveryTimer.setSingleShot(true);
    FRecoveryTimer.setInterval(2000);
    connect(&FRecoveryTimer, &QTimer::timeout, this, &TMainForm::SaveRecovery);
    // The status bar's force count follows whatever forces or releases (watch window, dialog,
    // reset): a cheap look at the list's size.
    FForcePoll.setInterval(300);
    connect(&FForcePoll, &QTimer::timeout, this, &TMainForm::UpdateForcedStatus);
    FForcePoll.start();

    // Ticks every 5 ms on a precise timer; RunTimerTimer decides how many cycles each tick
    // actually runs.
    FRunTimer.setObjectName(QStringLiteral("RunTimer"));
    FRunTimer.setInterval(5);
    FRunTimer.setTimerType(Qt::PreciseTimer);
    connect(&FRunTimer, &QTimer::timeout, this, &TMainForm::RunTimerTimer);
}

// The widget tree: the tool bar panel on top, then a vertical splitter holding the horizontal
// editor-and-plant splitter above the logic analyzer panel.
void TMainForm::CreateLayout() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    // No margins or spacing, so the panel and the splitters reach the window's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Starts at a height of 30 until ToolBarPanelResize sets it from the bars' size hints.
    FToolBarPanel = new TToolBarPanel(central);
    FToolBarPanel->setObjectName(QStringLiteral("ToolBarPanel"));
    FToolBarPanel->setFixedHeight(30);
    layout->addWidget(FToolBarPanel);

    // The bars have no layout and are placed by hand inside the panel, so ToolBarPanelResize can
    // put the second bar beside or below the first.
    FToolBar1 = new QToolBar(QStringLiteral("ToolBar1"), FToolBarPanel);
    FToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    FToolBar1->setMovable(false);
    FToolBar1->setFloatable(false);
    FToolBar1->setIconSize(QSize(20, 20));
    FToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // One pixel in from the panel's corner; this border pixel is what the +2 in the width and
    // height sums accounts for.
    FToolBar1->move(1, 1);
    FToolBar1->setStyleSheet(
        QStringLiteral("QToolBar#ToolBar1 { border: 0px; padding: 0px; spacing: 0px; }"));

    FToolBar2 = new QToolBar(QStringLiteral("ToolBar2"), FToolBarPanel);
    FToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    FToolBar2->setMovable(false);
    FToolBar2->setFloatable(false);
    // Text-only buttons, unlike the icon bar.
    FToolBar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(FToolBarPanel, &TToolBarPanel::Resized, this, &TMainForm::ToolBarPanelResize);

    FLogicAnySplitter = new QSplitter(Qt::Vertical, central);
    FLogicAnySplitter->setObjectName(QStringLiteral("LogicAnySplitter"));
    FLogicAnySplitter->setHandleWidth(5);
    // No pane can collapse to zero, so the editor, plant and analyzer areas stay reachable.
    FLogicAnySplitter->setChildrenCollapsible(false);
    layout->addWidget(FLogicAnySplitter, 1);

    FSplitter1 = new QSplitter(Qt::Horizontal, FLogicAnySplitter);
    FSplitter1->setObjectName(QStringLiteral("Splitter1"));
    FSplitter1->setHandleWidth(5);
    FSplitter1->setChildrenCollapsible(false);

    FEditorPanel = new QWidget(FSplitter1);
    FEditorPanel->setObjectName(QStringLiteral("EditorPanel"));
    auto* editorLayout = new QVBoxLayout(FEditorPanel);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    // The minimum widths, 120 for the editor and 60 for the plant panel, limit how far the split
    // handle can move.
    FEditorPanel->setMinimumWidth(120);

    FSimulatorsPanel = new QWidget(FSplitter1);
    FSimulatorsPanel->setObjectName(QStringLiteral("SimulatorsPanel"));
    FSimulatorsPanel->setAutoFillBackground(true);
    QPalette simPalette = FSimulatorsPanel->palette();
    // The plant panel's background is the window colour darkened by factor 108, so it stands apart
    // from the editor.
    simPalette.setColor(QPalette::Window, palette().color(QPalette::Window).darker(108));
    FSimulatorsPanel->setPalette(simPalette);
    FSimulatorsPanel->setMinimumWidth(60);
    FSplitter1->addWidget(FEditorPanel);
    FSplitter1->addWidget(FSimulatorsPanel);
    // Extra width goes to the plant panel, and the editor keeps its width when the window grows.
    FSplitter1->setStretchFactor(0, 0);
    FSplitter1->setStretchFactor(1, 1);
    // 400 + 567 + the 5-pixel handle makes 972, the window's default width.
    FSplitter1->setSizes({400, 567});

    FLogicAnyPanel = new QWidget(FLogicAnySplitter);
    FLogicAnyPanel->setObjectName(QStringLiteral("LogicAnyPanel"));
    auto* laLayout = new QVBoxLayout(FLogicAnyPanel);
    laLayout->setContentsMargins(0, 0, 0, 0);
    FLogicAnySplitter->addWidget(FSplitter1);
    FLogicAnySplitter->addWidget(FLogicAnyPanel);
    // The analyzer keeps its height when the window grows. It starts hidden and is shown by the
    // Logic Analyzer action.
    FLogicAnySplitter->setStretchFactor(0, 1);
    FLogicAnySplitter->setStretchFactor(1, 0);
    FLogicAnyPanel->hide();

    setCentralWidget(central);
    // Bold red label at the permanent end of the status bar. It starts hidden and is driven by
    // UpdateForcedStatus on the 300 ms poll.
    FForcedLabel = new QLabel(this);
    FForcedLabel->setObjectName(QStringLiteral("ForcedStatus"));
    FForcedLabel->setStyleSheet(
        QStringLiteral("QLabel { color: #b00000; font-weight: bold; padding: 0 6px; }"));
    statusBar()->addPermanentWidget(FForcedLabel);
    FForcedLabel->hide();
    // The editor takes the free width while no plant window is open.
    FSimulatorsPanel->installEventFilter(this);
    FSimulatorsPanel->hide();
    // Only a split made while the plant panel is visible is kept, because with the panel hidden
    // the editor's width is not a chosen split.
    connect(FSplitter1, &QSplitter::splitterMoved, this, [this] {
        if (!FSimulatorsPanel->isVisible())
            return;
        // Kept in FSplitSizes and, when there are settings, saved as two integers under
        // window/editorSplit.
        FSplitSizes = FSplitter1->sizes();
        if (FSettings)
            FSettings->setValue(QStringLiteral("window/editorSplit"),
                                QVariantList{FSplitSizes[0], FSplitSizes[1]});
    });
    // Made here so CreateActions can hand it to the Visualization button.
    FSimPopupMenu = new QMenu(this);
    FSimPopupMenu->setObjectName(QStringLiteral("SimPopupMenu"));
}

void TMainForm::CreateActions() {
    // Helper for the file actions: the hint serves as both tool tip and status tip, and the slot
    // is connected with this as its context.
    auto make = [this](const QString& text, const QString& hint, const QIcon& icon, auto slot) {
        auto* a = new QAction(icon, text, this);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    ProjectManager* pm = FProjects.get();
    // New and Open replace the project's files, so afterwards the editor's breakpoint markers are
    // reloaded from the project's list.
    FacNewProject = make(QStringLiteral("New Projec&t"), QStringLiteral("Empty project"),
                         ToolIcon("document-new", QStyle::SP_FileDialogNewFolder), [this, pm] {
                             pm->OnNewProject();
                             ReloadBreakpointMarkers();
                         });
    FacOpenProject = make(QStringLiteral("&Open Project..."), QStringLiteral("Open project"),
                          ToolIcon("document-open", QStyle::SP_DirOpenIcon), [this, pm] {
                              pm->OnOpenProject();
                              ReloadBreakpointMarkers();
                          });
    FacSaveProject =
        make(QStringLiteral("Sa&ve Project"), QStringLiteral("Save project"),
             ToolIcon("document-save", QStyle::SP_DialogSaveButton), [pm] { pm->OnSaveProject(); });
    // Save Project As has no hint or icon and is only in the File menu.
    FacSaveProjectAs =
        make(QStringLiteral("Sav&e Project As..."), QString(), QIcon(), [pm] { pm->OnSaveProjectAs(); });
    FacNewFile = make(QStringLiteral("&New File"), QStringLiteral("Add empty file"),
                      ToolIcon("text-x-generic", QStyle::SP_FileIcon), [pm] { pm->OnAddNewFile(); });
    FacAddFile = make(QStringLiteral("A&dd File..."), QStringLiteral("Add file to project"),
                      ToolIcon("list-add", QStyle::SP_FileDialogStart), [pm] { pm->OnAddOpenFile(); });
    FacRemoveFile = make(QStringLiteral("&Remove File"), QStringLiteral("Remove file from project"),
                         ToolIcon("list-remove", QStyle::SP_TrashIcon), [pm] { pm->OnRemoveCloseFile(); });
    FacSaveFile = make(QStringLiteral("&Save File"), QStringLiteral("Save file"),
                       ToolIcon("document-save-as", QStyle::SP_DriveFDIcon), [this, pm] {
                           // Saving keeps the place in the text; the changed lines turn green.
                           const std::string before = pm->FilePOU(FEditForm ? FEditForm->CurrentTab() : -1)
                                                          ? pm->FilePOU(FEditForm->CurrentTab())->FileName
                                                          : std::string();
                           const auto view = FEditForm ? FEditForm->SaveViewState() : TEditForm::TViewState{};
                           // The view is restored only when the same file name is still current
                           // and no longer modified. A save under another name, or a cancelled or
                           // failed save, keeps the view as the save left it.
                           pm->OnSaveFile();
                           const TPOUDesc* pou = FEditForm ? pm->FilePOU(FEditForm->CurrentTab()) : nullptr;
                           if (pou && pou->FileName == before && !pou->Modified)
                               FEditForm->RestoreSavedViewState(view);
                       });
    FacSaveFileAs = make(QStringLiteral("Save File &As..."), QString(), QIcon(), [this, pm] {
        pm->OnSaveFileAs(); // the file's breakpoints go with its new name
        ReloadBreakpointMarkers();
    });
    FacPrintFile =
        make(QStringLiteral("&Print File..."), QStringLiteral("Print file"),
             ToolIcon("document-print", QStyle::SP_FileDialogDetailedView), [this] { OnPrintFile(); });
    FacExit = make(QStringLiteral("E&xit"), QString(),
                   ToolIcon("application-exit", QStyle::SP_DialogCloseButton), [this] { close(); });

    // Standard keys where the menus' own shortcuts leave them free.
    FacOpenProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // Shift is needed here because Ctrl+S is taken by Save File.
    FacSaveProject->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    FacNewFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    FacSaveFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    for (QAction* a : {FacNewProject, FacOpenProject, FacSaveProject})
        FToolBar1->addAction(a);
    FToolBar1->addSeparator();
    for (QAction* a : {FacNewFile, FacAddFile, FacRemoveFile, FacSaveFile, FacPrintFile})
        FToolBar1->addAction(a);
    FToolBar1->addSeparator();
    // Exit in the tool bar is a separate button that shares the action's icon and also calls
    // close.
    auto* exitButton = new QToolButton(FToolBar1);
    exitButton->setObjectName(QStringLiteral("ToolExit"));
    exitButton->setIcon(FacExit->icon());
    connect(exitButton, &QToolButton::clicked, this, [this] { close(); });
    FToolBar1->addWidget(exitButton);
    // Every button made for an action in the first bar becomes 28 by 28 pixels.
    for (QAction* a : FToolBar1->actions())
        if (QWidget* w = FToolBar1->widgetForAction(a))
            w->setFixedSize(28, 28);
    exitButton->setFixedSize(28, 28);

    // Text buttons for the second bar, each 81 pixels wide, whose clicked signal is wired to a
    // member slot.
    auto button = [this](const char* name, const QString& caption, auto slot) {
        auto* b = new QToolButton(FToolBar2);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFixedWidth(81);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, slot);
        FToolBar2->addWidget(b);
        return b;
    };
    FToolProgStart = button("ToolProgStart", QStringLiteral("Run"), &TMainForm::ToolProgStartClick);
    // Run is a toggle: ToolProgStartClick reads the new checked state to decide between starting
    // and resetting.
    FToolProgStart->setCheckable(true);
    FToolProgCycle = button("ToolProgCycle", QStringLiteral("Cycle"), &TMainForm::ToolProgCycleClick);
    FToolProgStepOver = button("ToolProgStepOver", QStringLiteral("Step"), &TMainForm::ToolProgStepOverClick);
    FToolProgStepInto =
        button("ToolProgStepInto", QStringLiteral("Step Into"), &TMainForm::ToolProgStepIntoClick);
    FToolProgStepOut =
        button("ToolProgStepOut", QStringLiteral("Step Out"), &TMainForm::ToolProgStepOutClick);
    FToolProgReset = button("ToolProgReset", QStringLiteral("Reset"), &TMainForm::ToolProgResetClick);
    FToolBar2->addSeparator();
    // Opens FSimPopupMenu straight away on a click and has no action of its own.
    FToolSim = new QToolButton(FToolBar2);
    FToolSim->setObjectName(QStringLiteral("ToolSim"));
    FToolSim->setText(QStringLiteral("Visualization"));
    FToolSim->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FToolSim->setPopupMode(QToolButton::InstantPopup);
    FToolSim->setMenu(FSimPopupMenu);
    FToolSim->setMinimumWidth(81);
    FToolSim->setAutoRaise(true);
    FToolBar2->addWidget(FToolSim);

    // A checkable action whose state is the analyzer panel's visibility; the View menu shares it.
    FacLogicAnalyzer = new QAction(QStringLiteral("&Logic Analyzer"), this);
    FacLogicAnalyzer->setObjectName(QStringLiteral("acLogicAnalyzer"));
    FacLogicAnalyzer->setCheckable(true);
    connect(FacLogicAnalyzer, &QAction::toggled, this, [this](bool on) { FLogicAnyPanel->setVisible(on); });
    FToolBar2->addAction(FacLogicAnalyzer);
    // The analyzer's button is at least as wide as the 81-pixel run buttons.
    if (QWidget* w = FToolBar2->widgetForAction(FacLogicAnalyzer))
        w->setMinimumWidth(81);
    // Sets Run's caption and colour, then places the bars now that both hold their buttons.
    UpdateRunButton();
    ToolBarPanelResize();
}

void TMainForm::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(FacNewProject);
    file->addAction(FacOpenProject);
    file->addAction(FacSaveProject);
    file->addAction(FacSaveProjectAs);
    FMenuRecent = file->addMenu(QStringLiteral("Recent &Projects"));
    FMenuRecent->setObjectName(QStringLiteral("MenuRecentProjects"));
    // Filled now from the recent projects.
    RebuildRecentMenu();
    file->addSeparator();
    file->addAction(FacNewFile);
    file->addAction(FacAddFile);
    file->addAction(FacRemoveFile);
    file->addAction(FacSaveFile);
    file->addAction(FacSaveFileAs);
    file->addSeparator();
    file->addAction(FacPrintFile);
    file->addSeparator();
    file->addAction(FacExit);

    FMenuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // The undo and redo states are checked in OnMenuEdit each time the menu opens.
    connect(FMenuEdit, &QMenu::aboutToShow, this, &TMainForm::OnMenuEdit);
    auto editAction = [this](const QString& text, const QKeySequence& key, auto op) {
        QAction* a = FMenuEdit->addAction(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        // The editor is looked up when the action fires, so it works with the editor attached
        // later, and does nothing while there is none.
        connect(a, &QAction::triggered, this, [this, op] {
            if (FEditForm)
                op(FEditForm->Editor());
        });
        return a;
    };
    FMenuEditUndo = editAction(QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                               [](QsciScintilla* e) { e->undo(); });
    QAction* redo = editAction(QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y),
                               [](QsciScintilla* e) { e->redo(); });
    redo->setObjectName(QStringLiteral("MenuEditRedo"));
    // Redo answers both Ctrl+Y and Ctrl+Shift+Z; setShortcuts replaces the single key set by the
    // helper.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    FMenuEdit->addSeparator();
    editAction(QStringLiteral("&Cut"), QKeySequence(Qt::CTRL | Qt::Key_X),
               [](QsciScintilla* e) { e->cut(); });
    editAction(QStringLiteral("Co&py"), QKeySequence(Qt::CTRL | Qt::Key_C),
               [](QsciScintilla* e) { e->copy(); });
    editAction(QStringLiteral("P&aste"), QKeySequence(Qt::CTRL | Qt::Key_V),
               [](QsciScintilla* e) { e->paste(); });
    editAction(QStringLiteral("&Delete"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
               [](QsciScintilla* e) { e->removeSelectedText(); });
    FMenuEdit->addSeparator();
    editAction(QStringLiteral("&Select All"), QKeySequence(), [](QsciScintilla* e) { e->selectAll(); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(QStringLiteral("Project &Manager"));
    view->addAction(QStringLiteral("&Editor"));
    view->addAction(FacLogicAnalyzer);
    FMenuOnlineValues = view->addAction(QStringLiteral("&Online values"));
    FMenuOnlineValues->setObjectName(QStringLiteral("MenuOnlineValues"));
    FMenuOnlineValues->setCheckable(true);
    FMenuOnlineValues->setChecked(true);
    // Turning the values back on after steps were missed restarts the collector. Then the missed
    // flag is cleared and the annotations are redrawn.
    connect(FMenuOnlineValues, &QAction::toggled, this, [this](bool on) {
        if (on && FOnlineValuesMissed && FOnlineValues)
            FOnlineValues->Restart();
        if (on)
            FOnlineValuesMissed = false;
        UpdateOnlineValues();
    });
    QAction* perf = view->addAction(QStringLiteral("&Performance"));
    perf->setObjectName(QStringLiteral("MenuViewPerformance"));
    connect(perf, &QAction::triggered, this, [this] {
        if (FStatisticsForm) {
            FStatisticsForm->show();
            FStatisticsForm->raise();
        }
    });

    QMenu* exec = menuBar()->addMenu(QStringLiteral("E&xecute"));
    QAction* start = exec->addAction(QStringLiteral("&Start"));
    // Start goes through MenuStartClick, which first checks the Run button when the PLC is off.
    start->setShortcut(QKeySequence(Qt::Key_F9));
    connect(start, &QAction::triggered, this, &TMainForm::MenuStartClick);
    QAction* stop = exec->addAction(QStringLiteral("S&top"));
    stop->setShortcut(QKeySequence(Qt::Key_F10));
    stop->setEnabled(false);
    QAction* step = exec->addAction(QStringLiteral("Ste&p"));
    step->setShortcut(QKeySequence(Qt::Key_F7));
    // Step and Reset reuse the tool buttons' slots.
    connect(step, &QAction::triggered, this, &TMainForm::ToolProgStepOverClick);
    QAction* reset = exec->addAction(QStringLiteral("&Reset"));
    reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F2));
    connect(reset, &QAction::triggered, this, &TMainForm::ToolProgResetClick);
    exec->addSeparator();
    QAction* toggleBp = exec->addAction(QStringLiteral("Toggle &breakpoint"));
    toggleBp->setObjectName(QStringLiteral("MenuToggleBreakpoint"));
    toggleBp->setShortcut(QKeySequence(Qt::Key_F5));
    // Toggles the breakpoint on the caret's line, counted from 0 as the editor reports it.
    connect(toggleBp, &QAction::triggered, this, [this] {
        if (!FEditForm)
            return;
        int line = 0, index = 0;
        FEditForm->Editor()->getCursorPosition(&line, &index);
        FEditForm->ToggleBreakpoint(line);
    });
    FMenuRemoveAllBreakpoints = exec->addAction(QStringLiteral("Remove all breakpoints"));
    FMenuRemoveAllBreakpoints->setObjectName(QStringLiteral("MenuRemoveAllBreakpoints"));
    // Clears the editor's markers and the breakpoint list; the list is cleared even when there is
    // no editor.
    connect(FMenuRemoveAllBreakpoints, &QAction::triggered, this, [this] {
        if (FEditForm)
            FEditForm->RemoveAllBreakpoints();
        Breakpoints().Clear();
    });
    exec->addSeparator();
    QAction* forces = exec->addAction(QStringLiteral("&Forces..."));
    forces->setObjectName(QStringLiteral("MenuForces"));
    connect(forces, &QAction::triggered, this, [this] {
        // The forces dialog is not modal and is brought to the front each time it is opened.
        TForcesDialog* d = ForcesDialog();
        d->show();
        d->raise();
        d->activateWindow();
    });
    QAction* modbus = exec->addAction(QStringLiteral("&Modbus server..."));
    modbus->setObjectName(QStringLiteral("MenuModbusServer"));
    connect(modbus, &QAction::triggered, this, [this] { ShowModbusDialog(*this); });
    QAction* runTests = exec->addAction(QStringLiteral("Run &Tests..."));
    runTests->setObjectName(QStringLiteral("MenuRunTests"));
    connect(runTests, &QAction::triggered, this, [this] { TScenarioTests::Of(*this).RunTestsCommand(); });
    exec->addSeparator();
    FMenuExecuteProcesses = exec->addMenu(QStringLiteral("Pro&cesses"));
    FMenuExecuteProcesses->setObjectName(QStringLiteral("MenuExecuteProcesses"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    // The help controller reports through the form's prompts. Its context-help action is added to
    // the window so its shortcut works anywhere in it.
    FHelp =
        new THelpController(this, [this](const QString& text) { FPrompts->ShowMessage(text.toStdString()); });
    FHelp->AddMenuEntries(help);
    addAction(FHelp->ContextHelpAction());
    help->addSeparator();
    QAction* about = help->addAction(QStringLiteral("&About..."));
    // Runs the about box only when FAboutbox is a dialog; otherwise nothing happens.
    connect(about, &QAction::triggered, this, [this] {
        if (auto* box = qobject_cast<QDialog*>(FAboutbox))
            box->exec();
    });
}

// Moves the editor into the editor panel, gives it the project and breakpoints, and appends its
// search actions to the Edit menu, so a second call would add those actions twice.
void TMainForm::AttachEditForm(TEditForm* editForm) {
    FEditForm = editForm;
    FEditForm->setParent(FEditorPanel);
    FEditorPanel->layout()->addWidget(FEditForm);
    FEditForm->SetProject(&FProjects->Project());
    // Any edit resets the soft PLC, since the compiled program no longer matches the text, and
    // restarts the recovery delay when recovery is on.
    FEditForm->SetOnEdited([this] {
        FSoftAG->Reset();
        if (FRecovery)
            FRecoveryTimer.start();
    });
    // A change of the modified flag refreshes the caption and also arms the recovery timer.
    connect(FEditForm, &TEditForm::ModifiedChanged, this, [this] {
        UpdateCaption();
        if (FRecovery)
            FRecoveryTimer.start();
    });
    // Hovering over a name in the editor asks HoverValue for its text.
    FEditForm->SetHoverText([this](const QString& name) { return HoverValue(name); });
    // The search commands join the Edit menu.
    FMenuEdit->addSeparator();
    for (QAction* a : {FEditForm->ActionFind(), FEditForm->ActionFindNext(), FEditForm->ActionFindPrevious(),
                       FEditForm->ActionReplace(), FEditForm->ActionGoToLine()})
        FMenuEdit->addAction(a);
    // The editor and the soft PLC share the project manager's breakpoint list.
    FEditForm->SetBreakpoints(&FProjects->Breakpoints());
    FProjects->SetEditorView(FEditForm);
}

// Converts the arguments for the project manager's RestoreDesktop, then reloads the breakpoint
// markers for whatever it opened.
void TMainForm::RestoreDesktop(const QStringList& args) {
    std::vector<std::string> a;
    for (const QString& s : args)
        a.push_back(s.toStdString());
    FProjects->RestoreDesktop(a);
    ReloadBreakpointMarkers();
}

void TMainForm::ReloadBreakpointMarkers() {
    if (FEditForm)
        FEditForm->ReloadBreakpointMarkers();
}

// Makes the collector only once and binds it to the soft PLC.
void TMainForm::EnableOnlineValues() {
    if (FOnlineValues)
        return;
    FOnlineValues = std::make_unique<TOnlineValues>(*FSoftAG);
}

// True when a collector exists and the menu item is checked. With the item unchecked, the missed
// notification is recorded so that checking it again restarts the collector.
bool TMainForm::FollowOnlineValues() {
    if (!FOnlineValues)
        return false;
    if (FMenuOnlineValues && FMenuOnlineValues->isChecked())
        return true;
    FOnlineValuesMissed = true;
    return false;
}

// Annotations appear only in step mode, with online values on and a tab open; in every other case
// the empty list clears them.
void TMainForm::UpdateOnlineValues() {
    if (!FEditForm)
        return;
    std::vector<std::pair<int, QString>> values;
    if (FOnlineValues && FMenuOnlineValues->isChecked() && FSoftAG->FMode == MM_STEP &&
        FEditForm->CurrentTab() >= 0) {
        // Values come only from the current tab's POU.
        const int pou = FEditForm->TabInfos()[static_cast<size_t>(FEditForm->CurrentTab())].POUIndex;
        QsciScintilla* ed = FEditForm->Editor();
        for (const TOnlineValues::TLineValue& v : FOnlineValues->Lines(pou)) {
            // Each annotation shows the current result after CR:, then the operand's name and
            // value when the line has an operand.
            QString text = QStringLiteral("CR: ") + QString::fromStdString(v.Text());
            const QString operand = QString::fromStdString(v.OperandText());
            if (!operand.isEmpty()) {
                // The operand as written on the line: the word after the instruction.
                QString line = ed->text(v.Line);
                // Everything from (* onwards is a comment and is cut before the line is split into
                // words.
                const qsizetype comment = line.indexOf(QStringLiteral("(*"));
                if (comment >= 0)
                    line.truncate(comment);
                const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                // For example, "  LD  Start (* button *)" gives the words LD and Start, so the
                // annotation reads "CR: ...    Start = ...". A line with fewer than two words uses
                // "operand".
                const QString name = words.size() >= 2 ? words[1] : QStringLiteral("operand");
                text += QStringLiteral("    ") + name + QStringLiteral(" = ") + operand;
            }
            values.emplace_back(v.Line, text);
        }
    }
    FEditForm->SetLineAnnotations(values);
}

void TMainForm::OnPrintFile() {
    // Needs an editor with an open tab; otherwise nothing is printed.
    if (!FEditForm || FEditForm->CurrentTab() < 0)
        return;
    QsciPrinter printer;
    // The print job is named after the tab's caption.
    printer.setDocName(FEditForm->SelPOU()->tabText(FEditForm->CurrentTab()));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print file"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // Only an accepted dialog prints, using the current editor.
    if (dialog.exec() == QDialog::Accepted)
        printer.printRange(FEditForm->Editor());
}

// Puts ToolBar2 beside ToolBar1 when the panel is wide enough and below it otherwise, then sets
// the panel's height to fit.
void TMainForm::ToolBarPanelResize() {
    // The left edge border is 1 pixel in both rows (transparent in the second), so both bars
    // keep their sizes whichever way they are placed.
    static const QString firstRow = QStringLiteral("QToolBar#ToolBar2 { border: 0px; border-left: 1px solid "
                                                   "palette(mid); padding: 0px; spacing: 0px; }");
    static const QString secondRow = QStringLiteral(
        "QToolBar#ToolBar2 { border: 0px; border-left: 1px solid transparent; padding: 0px; spacing: 0px; }");
    const QSize s1 = FToolBar1->sizeHint();
    const QSize s2 = FToolBar2->sizeHint();
    // ToolBar1 stays at (1, 1) at its preferred size in both cases.
    FToolBar1->setGeometry(1, 1, s1.width(), s1.height());
    // The bars wrap when the panel's inner width is below their combined width. For example, a
    // 900-pixel panel with bars of 560 and 420 wraps, since 898 < 980.
    const bool wrap = FToolBarPanel->width() - 2 < s1.width() + s2.width();
    const QString& css = wrap ? secondRow : firstRow;
    // Set only when it differs, so a resize does not restyle the bar every time.
    if (FToolBar2->styleSheet() != css)
        FToolBar2->setStyleSheet(css);
    if (wrap) {
        // Two rows: the panel's height is both bars plus the 2 border pixels.
        FToolBarPanel->setFixedHeight(s1.height() + s2.height() + 2);
        FToolBar2->setGeometry(1, FToolBar1->y() + s1.height(), s2.width(), s2.height());
    } else {
        FToolBarPanel->setFixedHeight(s1.height() + 2);
        // Directly right of the first bar, on the same row.
        FToolBar2->setGeometry(FToolBar1->x() + s1.width(), 1, s2.width(), s2.height());
    }
}

// The redo action is found by its object name, since only the undo action is kept in a member.
void TMainForm::OnMenuEdit() {
    FMenuEditUndo->setEnabled(FEditForm && FEditForm->Editor()->isUndoAvailable());
    if (QAction* redo = findChild<QAction*>(QStringLiteral("MenuEditRedo")))
        redo->setEnabled(FEditForm && FEditForm->Editor()->isRedoAvailable());
}

int TMainForm::LibraryCount() const {
    return FProjects->LibraryPOUCount();
}

// Copies the current tab's editor text into its POU first, so unsaved edits are what gets
// compiled.
bool TMainForm::Compile() {
    TProjectDesc& project = FProjects->Project();
    if (FEditForm && FEditForm->CurrentTab() >= 0) {
        if (TPOUDesc* pou = FProjects->FilePOU(FEditForm->CurrentTab())) {
            pou->POUText = FEditForm->EditorLines();
            // Modified can only become true here; a POU already marked modified stays so.
            pou->Modified = pou->Modified || FEditForm->EditorModified();
        }
    }
    // POU index -1 stays when the compiler reports no place.
    int32_t pouIndex = -1, lIndex = 0, chIndex = 0;
    std::string message;
    const bool ok = CompileProject(project, pouIndex, lIndex, chIndex, message);
    if (ok)
        return true;
    // An index outside the POU list means there is no usable place, so the message is shown alone.
    if (pouIndex < 0 || pouIndex >= static_cast<int32_t>(project.POUList.size())) {
        FHelp->NoteShownError(QString::fromStdString(message), FEditForm ? FEditForm->Editor() : nullptr);
        FPrompts->ShowMessage(message);
        return false;
    }
    if (FEditForm) {
        FEditForm->ShowPOU(pouIndex);
        // A library POU has no tab: then the caret stays where it is.
        const int tab = FEditForm->CurrentTab();
        if (tab >= 0 && FEditForm->TabInfos()[static_cast<size_t>(tab)].POUIndex == pouIndex)
            FEditForm->GotoPosition(lIndex + 1, chIndex + 1);
    }
    FHelp->NoteShownError(QString::fromStdString(message), FEditForm ? FEditForm->Editor() : nullptr);
    // With a place, the message carries the file name, line and column.
    FPrompts->ShowMessage(CompileErrorText(project, pouIndex, lIndex, chIndex, message));
    return false;
}

// Compiles only while the PLC is off; in run or step mode the program already loaded is used as it
// is.
bool TMainForm::SoftAGInitProgram() {
    if (FSoftAG->FMode != MM_OFF)
        return true;
    if (!Compile())
        return false;
    // Reset after a successful compile, so the PLC starts from the new program.
    FSoftAG->Reset();
    return true;
}

// Checked starts run mode, or unchecks the button again when the compile fails; unchecked resets
// the PLC, which stops it.
void TMainForm::ToolProgStartClick() {
    if (FToolProgStart->isChecked()) {
        if (SoftAGInitProgram()) {
            FSoftAG->SetMode(MM_RUN);
            // Restarts the count that paces the logic analyzer's redraws.
            FLAUpdateStepCounter = 0;
        } else {
            // The failed compile has already shown its message; the button goes back up.
            FToolProgStart->setChecked(false);
        }
    } else {
        FSoftAG->Reset();
    }
    // The caption and colour follow the mode: Running in red, Run in green.
    UpdateRunButton();
}

void TMainForm::MenuStartClick() {
    // Stopped: start running, as the Run button does when pressed. Otherwise the button's state
    // decides, as before.
    if (FSoftAG->FMode == MM_OFF)
        FToolProgStart->setChecked(true);
    ToolProgStartClick();
}

// A cycle switches to step mode, runs one whole cycle, then redraws the analyzer and reports a
// halt.
void TMainForm::ToolProgCycleClick() {
    if (!SoftAGInitProgram())
        return;
    FSoftAG->SetMode(MM_STEP);
    FSoftAG->Cycle();
    LAUpdate();
    ReportHalt();
}

void TMainForm::ToolProgStepOverClick() {
    if (!SoftAGInitProgram())
        return;
    // false here; the Step Into button passes true.
    FSoftAG->StepCommand(false);
    LAUpdate();
    ReportHalt();
}

void TMainForm::ToolProgStepIntoClick() {
    if (!SoftAGInitProgram())
        return;
    FSoftAG->StepCommand(true);
    LAUpdate();
    ReportHalt();
}

// Does nothing, and compiles nothing, outside step mode.
void TMainForm::ToolProgStepOutClick() {
    if (FSoftAG->FMode != MM_STEP)
        return;
    FSoftAG->StepOut();
    LAUpdate();
    ReportHalt();
}

// A full reset of the PLC, plus the plant models' reset hook when one is set.
void TMainForm::ToolProgResetClick() {
    FSoftAG->ResetAll();
    if (ResetVisualizations)
        ResetVisualizations();
}

void TMainForm::RunTimerTimer() {
    if (FSoftAG->FMode != MM_RUN)
        return;
    // At least 1 ms, so the division further down never divides by zero.
    const int interval = std::max(1, FRunTimer.interval());
    if (FPacer.Period() != uint32_t(interval)) // started, or the performance window changed the clock
        FPacer.Start(FSoftAG->TickCount(), uint32_t(interval));
    // One whole cycle per tick (the one begun by stepping is completed), a second one when late.
    for (int n = FPacer.CyclesDue(FSoftAG->TickCount()); n > 0 && FSoftAG->FMode == MM_RUN; --n)
        FSoftAG->Cycle();
    // The mode left run during these cycles: show the final state and report it.
    if (FSoftAG->FMode != MM_RUN) {
        LAUpdate();
        ReportHalt();
        return;
    }
    ++FLAUpdateStepCounter;
    // Redraws about every 50 ms: with the 5 ms interval, every 10th tick. An interval over 50
    // gives 0, so then every tick redraws.
    if (FLAUpdateStepCounter >= 50 / interval) {
        LAUpdate();
        FLAUpdateStepCounter = 0;
    }
}

// Calls the analyzer's redraw hook when one is set; the destructor clears it before the children
// go.
void TMainForm::LAUpdate() {
    if (LAUpdateDisplay)
        LAUpdateDisplay();
}

void TMainForm::UpdateRunButton() {
    const bool running = FSoftAG && FSoftAG->FMode == MM_RUN;
    FToolProgStart->setText(running ? QStringLiteral("Running") : QStringLiteral("Run"));
    FToolProgStart->setStyleSheet(running ? QStringLiteral("QToolButton { color: red; }")
                                          : QStringLiteral("QToolButton { color: green; }"));
}

// Shows the POU where the PLC stands and marks its line; -1 clears the mark.
void TMainForm::ShowSourcePosition() {
    if (!FEditForm)
        return;
    const int pou = FSoftAG->GetSourcePOU();
    FEditForm->ShowPOU(pou);
    // A POU without a tab (library code, where a runtime error may stop) marks no line.
    const bool shown = FEditForm->CurrentTab() >= 0 &&
                       FEditForm->TabInfos()[static_cast<size_t>(FEditForm->CurrentTab())].POUIndex == pou;
    FEditForm->SetSelDebugLine(shown ? FSoftAG->GetSourceLine() : -1);
}

// Entering run mode restarts the pacer at the PLC's tick count with the timer's interval and
// starts the timer; every other mode stops the timer.
void TMainForm::NotifyModeChange() {
    if (FOnlineValues)
        FOnlineValues->NotifyModeChange();
    const TMode mode = FSoftAG->FMode;
    if (mode == MM_RUN) {
        FPacer.Start(FSoftAG->TickCount(), uint32_t(std::max(1, FRunTimer.interval())));
        FRunTimer.start();
    } else
        FRunTimer.stop();
    {
        // The blocker keeps the check change from emitting the button's signals.
        const QSignalBlocker block(FToolProgStart);
        FToolProgStart->setChecked(mode == MM_RUN);
    }
    UpdateRunButton();
    // Stepping shows the watch window and the source line; leaving step mode hides the watch
    // window and clears the debug line.
    if (mode == MM_STEP) {
        if (FWatchForm)
            FWatchForm->show();
        ShowSourcePosition();
    } else {
        if (FWatchForm)
            FWatchForm->hide();
        if (FEditForm)
            FEditForm->SetSelDebugLine(-1);
    }
    // Annotations are rebuilt for the new mode, which clears them outside step mode.
    UpdateOnlineValues();
}

void TMainForm::NotifyPOUChange() {
    if (FollowOnlineValues())
        FOnlineValues->NotifyPOUChange();
    // Step Out is enabled only while the source is in a POU other than the project's main one.
    if (FSoftAG->FMode == MM_STEP)
        FToolProgStepOut->setEnabled(FSoftAG->GetSourcePOU() != FProjects->Project().MainPOU);
}

void TMainForm::NotifyStep(TCycle WasCycle) {
    if (FollowOnlineValues())
        FOnlineValues->NotifyStep(WasCycle);
    if (FSoftAG->FMode == MM_STEP) {
        // In step mode, each step moves the line mark and redraws the online values.
        ShowSourcePosition();
        UpdateOnlineValues();
    }
}

void TMainForm::NotifyCodeChange() {
    // Code changes reach the collector even while the menu item is off, unlike POU changes and
    // steps.
    if (FOnlineValues)
        FOnlineValues->NotifyCodeChange();
}

void TMainForm::ShowRuntimeError(const std::string& text) {
    // Where it happened, as korvo-cli says it: the file's name and the line from 1.
    std::string where;
    const int pou = FSoftAG->GetSourcePOU();
    const TProjectDesc& project = FProjects->Project();
    // An index outside the list, or an empty slot, leaves the text without a place.
    if (pou >= 0 && size_t(pou) < project.POUList.size() && project.POUList[size_t(pou)]) {
        const TPOUDesc& p = *project.POUList[size_t(pou)];
        const int line = FSoftAG->GetSourceLine();
        if (p.Compiled)
            where = " in function block " + p.POUName + " of the standard library";
        else if (line >= 0)
            where = " in file " + QFileInfo(QString::fromStdString(p.FileName)).fileName().toStdString() +
                    " in line " + std::to_string(line + 1);
    }
    // The text with its place goes to the help controller first, then to the error prompt.
    FHelp->NoteShownError(QString::fromStdString(text + where), FEditForm ? FEditForm->Editor() : nullptr);
    FPrompts->ShowError(text + where);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The project manager asks about unsaved work; a refused answer keeps the window open.
    if (!FProjects->CanCloseProject()) {
        event->ignore();
        // What the questions took from the editor is still unsaved: keep it safe.
        if (FRecovery)
            SaveRecovery();
        UpdateCaption();
        return;
    }
    if (FRecovery) {
        FRecoveryTimer.stop();
        FRecovery->Discard(); // a clean exit: nothing to recover
    }
    // Only a visible plant panel has a split worth keeping, as in the splitter's own handler.
    if (FSettings && FSimulatorsPanel->isVisible()) {
        const QList<int> sizes = FSplitter1->sizes();
        FSettings->setValue(QStringLiteral("window/editorSplit"), QVariantList{sizes[0], sizes[1]});
    }
    FRunTimer.stop();
    // FClosed keeps the destructor from removing the connector a second time.
    if (!FClosed) {
        FSoftAG->RemoveConnector(this);
        FClosed = true;
    }
    // Floating child windows (watch, performance) close with the main window.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->isWindow() && w->isVisible())
            w->hide();
    event->accept();
}

} // namespace korvo::ui
