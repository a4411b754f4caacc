/*
 * Shows the soft PLC's active forces in a non-modal list and releases them. A snapshot of the
 * forces, FShown, records what the list was built from. Refresh rebuilds the rows only when that
 * snapshot differs from the current forces, and it keeps the selection by row number. Row i of the
 * list is taken to stand for FShown[i] when releasing. A 250 ms timer calls Refresh only while the
 * dialog is shown.
 */
#include "dialogs/forces_dialog.h"

#include "monitor/force_list.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvo::ui {

namespace {
// Compares two force lists element by element and in order on address, bit, data type and value,
// so the same forces in another order count as a change.
bool SameForces(const std::vector<TSoftAG::TForce>& a, const std::vector<TSoftAG::TForce>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Adr != b[i].Adr || a[i].Bit != b[i].Bit || a[i].DataType != b[i].DataType ||
            a[i].Value != b[i].Value)
            return false;
    return true;
}
} // namespace

TForcesDialog::TForcesDialog(TSoftAG& softAG, const TProjectDesc& project, QWidget* parent)
    : QDialog(parent), FSoftAG(softAG), FProject(project) {
    setObjectName(QStringLiteral("ForcesDialog"));
    setWindowTitle(QStringLiteral("Forces"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Forced variables and inputs hold their values against the program and the plant."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("ForcesList"));
    FList->setHeaderLabels(
        {QStringLiteral("Variable or address"), QStringLiteral("Type"), QStringLiteral("Value")});
    FList->setRootIsDecorated(false);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->setAllColumnsShowFocus(true);
    FList->header()->setStretchLastSection(true);
    layout->addWidget(FList, 1);
    auto* buttons = new QDialogButtonBox(this);
    FRelease = buttons->addButton(QStringLiteral("&Release"), QDialogButtonBox::ActionRole);
    FReleaseAll = buttons->addButton(QStringLiteral("Release &all"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    connect(FRelease, &QPushButton::clicked, this, &TForcesDialog::ReleaseSelected);
    connect(FReleaseAll, &QPushButton::clicked, this, &TForcesDialog::ReleaseAll);
    // Close only hides the dialog, so the owner can show the same object again.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    connect(FList, &QTreeWidget::itemSelectionChanged, this, &TForcesDialog::UpdateButtons);
    FRefresh.setInterval(250);
    connect(&FRefresh, &QTimer::timeout, this, &TForcesDialog::Refresh);
    resize(420, 260);
    Refresh();
}

void TForcesDialog::Refresh() {
    // The row-count check forces a rebuild whenever the list does not have exactly one row per
    // force in the snapshot.
    if (SameForces(FShown, FSoftAG.Forces()) && FList->topLevelItemCount() == int(FShown.size()))
        return;
    FShown = FSoftAG.Forces();
    // Selected rows are saved as row numbers before the clear deletes the items. After the
    // rebuild, any row number past the new end gets a null item and is skipped.
    QList<int> selected;
    for (QTreeWidgetItem* item : FList->selectedItems())
        selected << FList->indexOfTopLevelItem(item);
    FList->clear();
    for (const TForceEntry& e : ListForces(FSoftAG, FProject)) {
        auto* item =
            new QTreeWidgetItem(FList, {QString::fromStdString(e.Name), QString::fromStdString(e.TypeName),
                                        QString::fromStdString(e.Value)});
        item->setToolTip(0, item->text(0));
    }
    for (int row : selected)
        if (QTreeWidgetItem* item = FList->topLevelItem(row))
            item->setSelected(true);
    // Only the first two columns are fitted to their contents; the value column stretches to the
    // right edge.
    for (int c = 0; c < 2; ++c)
        FList->resizeColumnToContents(c);
    UpdateButtons();
}

void TForcesDialog::ReleaseSelected() {
    std::vector<TSoftAG::TForce> release;
    for (QTreeWidgetItem* item : FList->selectedItems()) {
        const int row = FList->indexOfTopLevelItem(item);
        // Maps each selected row to the force at the same index in FShown. The bounds check skips
        // rows that have no entry in the snapshot.
        if (row >= 0 && size_t(row) < FShown.size())
            release.push_back(FShown[size_t(row)]);
    }
    // Releases from the collected copies, then calls Refresh so the list drops the released rows
    // at once instead of at the next timer tick.
    for (const TSoftAG::TForce& f : release)
        FSoftAG.ReleaseForce(f.Adr, f.Bit, f.DataType);
    Refresh();
}

void TForcesDialog::ReleaseAll() {
    FSoftAG.ReleaseAllForces();
    Refresh();
}

void TForcesDialog::UpdateButtons() {
    FRelease->setEnabled(!FList->selectedItems().isEmpty());
    // Release needs a selection, while Release all needs only one row in the list.
    FReleaseAll->setEnabled(FList->topLevelItemCount() > 0);
}

void TForcesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Refreshes right away so the list is current when the dialog appears, then starts polling.
    Refresh();
    FRefresh.start();
}

void TForcesDialog::hideEvent(QHideEvent* event) {
    // Stops polling while the dialog is hidden.
    FRefresh.stop();
    QDialog::hideEvent(event);
}

} // namespace korvo::ui
