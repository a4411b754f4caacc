// The watch window's own list.
#include "monitor/user_watch_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korvo::ui {

// Builds an entry row, a four-column read-only table and a row context menu. AskValue defaults to
// a text dialog and may be replaced.
TUserWatchPanel::TUserWatchPanel(TSoftAG& softAG, IProjectPrompts& prompts, QWidget* parent)
    : QWidget(parent), FSoftAG(softAG), FPrompts(prompts) {
    setObjectName(QStringLiteral("UserWatchPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Watch:"), this));
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("UserWatchName"));
    FEdit->setPlaceholderText(QStringLiteral("variable or address to add, e.g. T1.ET, %IW2"));
    FEdit->setClearButtonEnabled(true);
    row->addWidget(FEdit, 1);
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    add->setObjectName(QStringLiteral("UserWatchAdd"));
    row->addWidget(add);
    layout->addLayout(row);
    // The edit is cleared only when AddName reports no error; AddName itself shows the message.
    auto addTyped = [this] {
        if (AddName(FEdit->text().toStdString()).empty())
            FEdit->clear();
    };
    connect(FEdit, &QLineEdit::returnPressed, this, addTyped);
    connect(add, &QPushButton::clicked, this, addTyped);

    FGrid = new QTableWidget(0, 4, this);
    FGrid->setObjectName(QStringLiteral("UserWatchList"));
    FGrid->setHorizontalHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Type"),
                                      QStringLiteral("Value"),
                                      QStringLiteral("Direct Value (peripheral value)")});
    FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 6);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    FGrid->setToolTip(QStringLiteral("Right-click a row to write a value once, force it or remove it"));
    layout->addWidget(FGrid, 1);
    // Right-clicks outside any cell are ignored.
    connect(FGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex idx = FGrid->indexAt(pos);
        if (idx.isValid())
            ShowMenu(idx.row(), FGrid->viewport()->mapToGlobal(pos));
    });

    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("UserWatchMenu"));
    // The row is checked again when an action runs, because the list can change between opening
    // the menu and choosing. An AskValue result of nullopt means cancelled.
    auto ask = [this](const char* title, bool force) {
        const int r = FMenuRow;
        if (r < 0 || r >= FList.Count() || !AskValue)
            return;
        const auto text = AskValue(QString::fromUtf8(title),
                                   QStringLiteral("Value of %1 (42, 16#2A, 2#101010, TRUE, T#1s):")
                                       .arg(QString::fromStdString(FList.Row(r).Name)));
        if (text)
            force ? ForceRow(r, *text) : WriteRow(r, *text);
    };
    // ShowMenu enables actions by position (0 write, 1 force, 2 release), so this order must stay.
    FMenu->addAction(QStringLiteral("Write value..."), this, [ask] { ask("Write value", false); })
        ->setObjectName(QStringLiteral("UserWatchWrite"));
    FMenu->addAction(QStringLiteral("Force value..."), this, [ask] { ask("Force value", true); })
        ->setObjectName(QStringLiteral("UserWatchForce"));
    // Releases the force on the row's address, bit and type, then refreshes so the values update.
    FMenu->addAction(QStringLiteral("Release force"), this, [this] {
        if (FMenuRow >= 0 && FMenuRow < FList.Count()) {
            const TForceTarget& t = FList.Row(FMenuRow).Target;
            FSoftAG.ReleaseForce(t.Adr, t.Bit, t.DataType);
            Refresh();
        }
    });
    FMenu->addSeparator();
    FMenu->addAction(QStringLiteral("Remove from list"), this, [this] { RemoveRow(FMenuRow); })
        ->setObjectName(QStringLiteral("UserWatchRemove"));

    AskValue = [this](const QString& title, const QString& label) -> std::optional<std::string> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, title, label, QLineEdit::Normal, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return text.toStdString();
    };
}

// The caller owns the names vector and must keep it alive. The callback runs after each
// StoreNames.
void TUserWatchPanel::SetStore(std::vector<std::string>* names, std::function<void()> changed) {
    FStore = names;
    FChanged = std::move(changed);
    Refresh();
}

// A stored list that differs from the panel's list is reloaded. Otherwise the same names are
// resolved again against the current project description, for example after a compile.
void TUserWatchPanel::SyncFromStore() {
    if (FStore && *FStore != FList.Names()) // another project was opened
        FList.SetNames(*FStore, FSoftAG.Data->ProjectDesc);
    else
        FList.Resolve(FSoftAG.Data->ProjectDesc);
}

// Writes the list back to the store and notifies the owner; without a store nothing is saved.
void TUserWatchPanel::StoreNames() {
    if (!FStore)
        return;
    *FStore = FList.Names();
    if (FChanged)
        FChanged();
}

// Rows are resized only when the count differs, and a cell's text is set only when it changed, so
// unchanged items are not touched on each update.
void TUserWatchPanel::Refresh() {
    SyncFromStore();
    const int n = FList.Count();
    if (FGrid->rowCount() != n)
        FGrid->setRowCount(n);
    FGrid->setVisible(n > 0); // an empty list leaves the room to the automatic rows
    for (int r = 0; r < n; ++r) {
        const QString cells[4] = {QString::fromStdString(FList.Row(r).Name),
                                  QString::fromStdString(FList.TypeText(r)),
                                  QString::fromStdString(FList.ValueText(FSoftAG, r)),
                                  QString::fromStdString(FList.OutsideText(FSoftAG, r))};
        for (int c = 0; c < 4; ++c) {
            QTableWidgetItem* item = FGrid->item(r, c);
            if (!item)
                FGrid->setItem(r, c, new QTableWidgetItem(cells[c]));
            else if (item->text() != cells[c])
                item->setText(cells[c]);
        }
    }
}

// Returns the error text, or an empty string on success.
std::string TUserWatchPanel::AddName(const std::string& name) {
    SyncFromStore();
    const std::string error = FList.Add(name, FSoftAG.Data->ProjectDesc);
    if (!error.empty()) {
        FPrompts.ShowMessage(error);
        return error;
    }
    StoreNames();
    Refresh();
    return {};
}

// The list's Remove decides whether the row is valid; nothing is stored when it refuses.
bool TUserWatchPanel::RemoveRow(int row) {
    if (!FList.Remove(row))
        return false;
    StoreNames();
    Refresh();
    return true;
}

// Rows that did not resolve are refused without a message. Parse errors and WriteOnce errors share
// one message path.
bool TUserWatchPanel::WriteRow(int row, const std::string& value) {
    if (row < 0 || row >= FList.Count() || !FList.Row(row).Found)
        return false;
    const TForceTarget t = FList.Row(row).Target;
    int64_t v = 0;
    std::string error;
    if (!ParseForceValue(t.DataType, value, v, error) || !(error = WriteOnce(FSoftAG, t, v)).empty()) {
        FPrompts.ShowMessage(error);
        return false;
    }
    Refresh();
    return true;
}

// Same checks as WriteRow, but the value goes to Force and is held until released.
bool TUserWatchPanel::ForceRow(int row, const std::string& value) {
    if (row < 0 || row >= FList.Count() || !FList.Row(row).Found)
        return false;
    const TForceTarget t = FList.Row(row).Target;
    int64_t v = 0;
    std::string error;
    if (!ParseForceValue(t.DataType, value, v, error) ||
        !(error = FSoftAG.Force(t.Adr, t.Bit, t.DataType, v)).empty()) {
        FPrompts.ShowMessage(error);
        return false;
    }
    Refresh();
    return true;
}

// popup does not block, so FMenuRow must stay set for the actions. Unresolved rows disable write,
// force and release, and release is enabled only when FindForce finds a force for the target.
void TUserWatchPanel::ShowMenu(int row, const QPoint& globalPos) {
    FMenuRow = row;
    const bool found = row >= 0 && row < FList.Count() && FList.Row(row).Found;
    const QList<QAction*> actions = FMenu->actions();
    for (int i = 0; i < 3 && i < actions.size(); ++i)
        actions[i]->setEnabled(found);
    if (found && actions.size() > 2) {
        const TForceTarget& t = FList.Row(row).Target;
        actions[2]->setEnabled(FSoftAG.FindForce(t.Adr, t.Bit, t.DataType) != nullptr);
    }
    FMenu->popup(globalPos);
}

} // namespace korvo::ui
