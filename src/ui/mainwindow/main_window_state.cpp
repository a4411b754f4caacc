// The main window's remembered state and its status: recovery files of unsaved texts, the
// user's settings (recent projects, the editor/plant split), the caption's '*', the force
// count and the Forces dialog, the breakpoint halt message, hover values, and the plant area
// shown only while it holds a plant window.
#include "mainwindow/main_window.h"

#include "dialogs/forces_dialog.h"
#include "editor/editor_view.h"
#include "monitor/value_format.h"
#include "project/recovery.h"
#include "softplc/force_target.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>

#include <algorithm>

namespace korvo::ui {

// ---------------------------------------------------------------------------------------------
// Crash recovery, settings, forces overview, caption, hover values

QString TMainForm::DefaultRecoveryFolder() {
    // Tries XDG_STATE_HOME first, then the home folder's .local/state, and appends
    // /korvo/recovery. With neither available it falls back to the application's local data
    // location plus /recovery, without the korvo segment. For example, with XDG_STATE_HOME unset
    // and home at /home/x, the result is /home/x/.local/state/korvo/recovery.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() && !QDir::homePath().isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/state");
    if (base.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
               QStringLiteral("/recovery");
    return base + QStringLiteral("/korvo/recovery");
}

void TMainForm::EnableRecovery(const QString& folder) {
    // Replaces any earlier store. Until this is called, OfferRecovery returns false and
    // SaveRecovery does nothing.
    FRecovery = std::make_unique<TRecoveryStore>(folder.toStdString());
}

bool TMainForm::OfferRecovery() {
    if (!FRecovery)
        return false;
    const bool restored = FProjects->OfferRecovery(*FRecovery);
    if (restored) {
        // The restored texts change the project's files, so the editor's markers are rebuilt from
        // the reloaded breakpoint set.
        ReloadBreakpointMarkers();
        SaveRecovery(); // the restored texts are this session's unsaved work now
    }
    return restored;
}

void TMainForm::SaveRecovery() {
    if (!FRecovery)
        return;
    std::string error;
    // A fresh snapshot of the project is taken on every call. A failed write only shows a status
    // message for 10 seconds; the caller learns nothing.
    if (!FRecovery->Save(FProjects->TakeSnapshot(), error))
        statusBar()->showMessage(
            QStringLiteral("Cannot write the recovery file: ") + QString::fromStdString(error), 10000);
}

void TMainForm::UseSettings(QSettings* settings) {
    FSettings = settings;
    if (!FSettings)
        return;
    // Projects opened before the settings came (the command line) go in front.
    const QStringList opened = FRecent;
    FRecent = FSettings->value(QStringLiteral("recentProjects")).toStringList();
    // Walking the earlier list backwards keeps its order at the front. With opened [A, B] and
    // stored [C, A], B is added and then A, giving [A, B, C]. AddRecentProject also writes the
    // merged list back to the settings, since FSettings is already set.
    for (auto it = opened.crbegin(); it != opened.crend(); ++it)
        AddRecentProject(it->toStdString());
    // Still needed when nothing was opened earlier, because a stored list longer than 10 bypasses
    // AddRecentProject's trim.
    while (FRecent.size() > 10)
        FRecent.removeLast();
    RebuildRecentMenu();
    // Editor and plant widths as the user left them; applied when the plant area shows.
    const QVariantList split = FSettings->value(QStringLiteral("window/editorSplit")).toList();
    // Only two positive widths are accepted; otherwise FSplitSizes stays as it was.
    if (split.size() == 2 && split[0].toInt() > 0 && split[1].toInt() > 0)
        FSplitSizes = {split[0].toInt(), split[1].toInt()};
}

void TMainForm::AddRecentProject(const std::string& path) {
    // Absolute paths make relative and absolute forms of one file a single entry. removeAll
    // followed by prepend moves an existing entry to the front instead of duplicating it.
    const QString p = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    FRecent.removeAll(p);
    FRecent.prepend(p);
    while (FRecent.size() > 10)
        FRecent.removeLast();
    if (FSettings)
        FSettings->setValue(QStringLiteral("recentProjects"), FRecent);
    RebuildRecentMenu();
}

void TMainForm::RebuildRecentMenu() {
    // The list may change before the menu exists; the menu is then built from FRecent later.
    if (!FMenuRecent)
        return;
    FMenuRecent->clear();
    for (int i = 0; i < FRecent.size(); ++i) {
        const QString path = FRecent[i];
        // &1 .. &9, then 1&0.
        const QString key = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QAction* a = FMenuRecent->addAction(key + QStringLiteral("  ") + QFileInfo(path).fileName());
        a->setToolTip(path);
        a->setStatusTip(path);
        a->setData(path);
        // The path is captured by value, so each action opens its own entry even after FRecent
        // changes.
        connect(a, &QAction::triggered, this, [this, path] { OpenRecentProject(path); });
    }
    // An empty list shows only a disabled placeholder, without a separator or the Clear entry.
    if (FRecent.isEmpty()) {
        FMenuRecent->addAction(QStringLiteral("(none)"))->setEnabled(false);
        return;
    }
    FMenuRecent->addSeparator();
    connect(FMenuRecent->addAction(QStringLiteral("&Clear List")), &QAction::triggered, this, [this] {
        FRecent.clear();
        if (FSettings)
            FSettings->setValue(QStringLiteral("recentProjects"), FRecent);
        RebuildRecentMenu();
    });
}

void TMainForm::OpenRecentProject(const QString& path) {
    // The existence check comes before CanCloseProject, so a missing file leaves the open project
    // untouched. It only drops the entry from the list, the settings and the menu.
    if (!QFileInfo::exists(path)) {
        FPrompts->ShowMessage("File '" + path.toStdString() + "' not found!");
        FRecent.removeAll(path);
        if (FSettings)
            FSettings->setValue(QStringLiteral("recentProjects"), FRecent);
        RebuildRecentMenu();
        return;
    }
    // If closing is refused, the current project and the recent list stay as they are.
    if (!FProjects->CanCloseProject())
        return;
    FProjects->OpenProject(path.toStdString());
    ReloadBreakpointMarkers();
}

TForcesDialog* TMainForm::ForcesDialog() {
    if (!FForcesDialog)
        FForcesDialog = new TForcesDialog(*FSoftAG, FProjects->Project(), this);
    return FForcesDialog;
}

QString TMainForm::ForcedStatusText() const {
    return FForcedLabel->isVisible() || FForcedCount > 0 ? FForcedLabel->text() : QString();
}

void TMainForm::UpdateForcedStatus() {
    const size_t n = FSoftAG ? FSoftAG->Forces().size() : 0;
    // Nothing changes when both the count and the label's visibility already match. Without a soft
    // PLC the count is zero.
    if (n == FForcedCount && FForcedLabel->isVisible() == (n > 0))
        return;
    FForcedCount = n;
    // For example, three forces show "3 forced"; zero clears the text and hides the label.
    FForcedLabel->setText(n ? QStringLiteral("%1 forced").arg(n) : QString());
    FForcedLabel->setToolTip(QStringLiteral("Execute > Forces... lists and releases them"));
    FForcedLabel->setVisible(n > 0);
}

void TMainForm::UpdateCaption() {
    if (!FProjects)
        return;
    const bool modified = FProjects->Project().Modified || (FEditForm && FEditForm->AnyFileModified());
    const std::string title = FProjects->ProjectTitle();
    // When the title is just the application title, the '*' is left off even if something is
    // modified.
    const bool hasProject = title != APPLICATION_TITLE;
    setWindowTitle(QString::fromStdString(title) +
                   (modified && hasProject ? QStringLiteral("*") : QString()));
}

void TMainForm::ReportHalt() {
    // Reports only in step mode after a breakpoint was hit.
    if (FSoftAG->FMode != MM_STEP || !FSoftAG->BreakHit())
        return;
    QString where;
    const int pou = FSoftAG->GetSourcePOU();
    const TProjectDesc& project = FProjects->Project();
    // If the POU index is out of range or its entry is null, the message is just "Halted at
    // breakpoint". The line shown is GetSourceLine() + 1.
    if (pou >= 0 && size_t(pou) < project.POUList.size() && project.POUList[size_t(pou)])
        where = QStringLiteral(" in %1, line %2")
                    .arg(QFileInfo(QString::fromStdString(project.POUList[size_t(pou)]->FileName)).fileName())
                    .arg(FSoftAG->GetSourceLine() + 1);
    statusBar()->showMessage(QStringLiteral("Halted at breakpoint") + where, 15000);
}

QString TMainForm::HoverValue(const QString& name) const {
    if (FSoftAG->FMode != MM_STEP || name.isEmpty())
        return {};
    TForceTarget t;
    std::string error;
    // A variable of the POU being executed, in its present frame (a function block's instance);
    // otherwise names of the main program (instances as A.B) and direct addresses.
    const TProjectDesc& project = FProjects->Project();
    const int running = FSoftAG->GetSourcePOU();
    bool found = false;
    // The main POU is skipped here because ResolveForceTarget resolves its names. Names are
    // compared in upper case, and the loop has no break, so the last matching variable wins.
    if (running >= 0 && size_t(running) < project.POUList.size() && project.POUList[size_t(running)] &&
        running != project.MainPOU) {
        const std::string upper = name.toUpper().toStdString();
        for (const auto& v : project.POUList[size_t(running)]->VarList)
            if (v && v->DataType < 0 && v->VarName == upper) {
                t = TForceTarget{v->MemAdr + FSoftAG->GetCurrentMemBase(), v->BitAdr, v->DataType};
                found = t.Adr >= 0 && t.Adr < DMEMSIZE;
                // An in-out variable holds two bytes, low byte first: bytes 0x34 and 0x12 give
                // 0x1234. ReferenceTarget takes that value together with t.Adr and t.Bit and
                // decides whether the lookup succeeds.
                if (found && v->VarType == VTVAR_IN_OUT) // the variable bound to it
                    found = t.Adr + 1 < DMEMSIZE &&
                            ReferenceTarget(
                                uint16_t(FSoftAG->GetMemory(t.Adr) | (FSoftAG->GetMemory(t.Adr + 1) << 8)),
                                t.Adr, t.Bit);
            }
    }
    if (!found && !ResolveForceTarget(project, name.toStdString(), t, error))
        return {};
    // An unknown type shows as "?". The value is read as 64 bits at the address and formatted in
    // decimal, giving "NAME : type = value".
    const TTypeDesc* td = GetTypeDesc(t.DataType, FProjects->Project().TypeList);
    const QString value =
        QString::fromStdString(GetValString(t.DataType, DTDEC, t.Bit, FSoftAG->GetMemory64(t.Adr)));
    return QStringLiteral("%1 : %2 = %3")
        .arg(name.toUpper(), td ? QString::fromStdString(td->TypeName) : QStringLiteral("?"), value);
}

void TMainForm::UpdateSimulatorsPanel() {
    bool any = false;
    for (QObject* kid : FSimulatorsPanel->children())
        if (auto* w = qobject_cast<QWidget*>(kid); w && !w->isHidden())
            any = true;
    if (any == FSimulatorsPanel->isVisible())
        return;
    if (any) {
        FSimulatorsPanel->show();
        // The editor gets the width the user left it at (400 at first), the plants the rest.
        const int editor = FSplitSizes.size() == 2 && FSplitSizes[0] > 0 ? FSplitSizes[0] : 400;
        FSplitter1->setSizes(
            {editor, std::max(60, FSplitter1->width() - FSplitter1->handleWidth() - editor)});
    } else {
        // The widths are saved before hiding, so showing the panel again restores them.
        FSplitSizes = FSplitter1->sizes();
        FSimulatorsPanel->hide();
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FSimulatorsPanel &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved ||
         event->type() == QEvent::ChildPolished))
        QTimer::singleShot(0, this, &TMainForm::UpdateSimulatorsPanel);
    // The event is always passed on; the filter only watches.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace korvo::ui
