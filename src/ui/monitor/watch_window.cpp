// The watch window.
#include "monitor/watch_window.h"

#include "monitor/force_list.h"
#include "monitor/user_watch.h"
#include "monitor/user_watch_panel.h"
#include "monitor/watch_force.h"
#include "softplc/force_target.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korvo::ui {

// Builds the widgets before hooking the model: Refresh uses FWatchList without a null check, so it
// must not run until FormCreate has made the grid. The final Refresh fills the grid from the model
// for the first time.
TWatchForm::TWatchForm(TSoftAG& softAG, IProjectPrompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), FSoftAG(softAG), FPrompts(prompts),
      FModel(softAG) {
    FormCreate();
    // The callback is set only after FormCreate, so a change reported by the model can never reach
    // Refresh before the grid exists.
    FModel.OnChanged = [this] { Refresh(); };
    FSoftAG.AddConnector(&FModel, FModel.Notifications());
    Refresh();
}

// The callback is cleared before the model is unhooked from softAG, so a change reported during
// the unhooking no longer calls Refresh on a form that is being destroyed.
TWatchForm::~TWatchForm() {
    FModel.OnChanged = nullptr;
    FSoftAG.RemoveConnector(&FModel);
}

void TWatchForm::FormCreate() {
    setObjectName(QStringLiteral("WatchForm"));
    setWindowTitle(QStringLiteral("Watch expressions"));
    resize(421, 228);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The grid starts with one row; Refresh then sets the row count to the model's RowCount() - 1.
    FWatchList = new QTableWidget(1, WATCH_COLUMNS, this);
    FWatchList->setObjectName(QStringLiteral("WatchList"));
    QStringList titles;
    for (int c = 0; c < WATCH_COLUMNS; ++c)
        titles << QString::fromUtf8(TWatchModel::ColumnTitle(c));
    FWatchList->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < WATCH_COLUMNS; ++c) // the long last title may not fit its column
        FWatchList->horizontalHeaderItem(c)->setToolTip(titles[c]);
    // Every column at least as wide as its title; the window grows to show them all.
    const int widths[WATCH_COLUMNS] = {104, 104, 104, 105};
    // The window width needed to show every column: the frame on both sides, the vertical scroll
    // bar and 2 px of slack, plus the column widths added in the loop below.
    int total =
        2 * FWatchList->frameWidth() + FWatchList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    for (int c = 0; c < WATCH_COLUMNS; ++c) {
        // Title width plus 24 px of padding. For example, a title that advances 120 px needs 144,
        // which beats the default of 104, so that column is 144 wide.
        const int title = FWatchList->horizontalHeader()->fontMetrics().horizontalAdvance(titles[c]) + 24;
        FWatchList->setColumnWidth(c, std::max(widths[c], title));
        total += FWatchList->columnWidth(c);
    }
    FWatchList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FWatchList->horizontalHeader()->setStretchLastSection(true);
    // The window only grows: it keeps its width of 421 unless the summed columns need more.
    resize(std::max(width(), total), height());
    FWatchList->verticalHeader()->hide();
    FWatchList->verticalHeader()->setDefaultSectionSize(FWatchList->fontMetrics().height() + 6);
    FWatchList->setSelectionMode(QAbstractItemView::SingleSelection);
    FWatchList->setSelectionBehavior(QAbstractItemView::SelectItems);
    FWatchList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FWatchList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The automatic grid sits above the user list with stretch 3 : 1. Children cannot collapse, so
    // neither part can be dragged down to nothing.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    split->addWidget(FWatchList);
    FUserWatches = new TUserWatchPanel(FSoftAG, FPrompts, split);
    split->addWidget(FUserWatches);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split);

    FWatchListMenu = new QMenu(this);
    FWatchListMenu->setObjectName(QStringLiteral("WatchListMenu"));
    // A QActionGroup is exclusive by default, so checking one display type unchecks the other two.
    auto* group = new QActionGroup(FWatchListMenu);
    // The lambda captures the group by reference. That is fine because it is called only here,
    // inside FormCreate. The display type is captured by value in each connection.
    auto add = [&](const char* name, const char* caption, TDisplayType type) {
        QAction* a = FWatchListMenu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(name));
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, type] { FModel.ChooseDisplayType(type); });
        return a;
    };
    FMenuDecimal = add("MenuDecimal", "Decimal", DTDEC);
    FMenuHex = add("MenuHex", "Hex", DTHEX);
    FMenuBinary = add("MenuBinary", "Binary", DTBIN);

    FMenuWrite = new QAction(QStringLiteral("Write value..."), this);
    FMenuWrite->setObjectName(QStringLiteral("MenuWrite"));
    FMenuWrite->setToolTip(QStringLiteral("Write a value once; the program may change it again"));
    connect(FMenuWrite, &QAction::triggered, this, &TWatchForm::WriteClicked);
    FMenuForce = new QAction(QStringLiteral("Force value..."), this);
    FMenuForce->setObjectName(QStringLiteral("MenuForce"));
    connect(FMenuForce, &QAction::triggered, this, &TWatchForm::ForceClicked);
    FMenuReleaseForce = new QAction(QStringLiteral("Release force"), this);
    FMenuReleaseForce->setObjectName(QStringLiteral("MenuReleaseForce"));
    // Uses FForceRow, the row remembered when the menu opened, not the row under the cursor at
    // click time.
    connect(FMenuReleaseForce, &QAction::triggered, this, [this] { ReleaseRow(FForceRow); });
    FMenuReleaseAllForces = new QAction(QStringLiteral("Release all forces"), this);
    FMenuReleaseAllForces->setObjectName(QStringLiteral("MenuReleaseAllForces"));
    connect(FMenuReleaseAllForces, &QAction::triggered, this, [this] { ReleaseAllForces(); });
    FWatchListMenu->addSeparator();
    FForceMenu = new QMenu(this);
    FForceMenu->setObjectName(QStringLiteral("WatchForceMenu"));
    // The same four actions are placed in both menus. One call to PrepareForceItems therefore sets
    // their enabled state for whichever menu pops up.
    for (QAction* a : {FMenuWrite, FMenuForce, FMenuReleaseForce, FMenuReleaseAllForces}) {
        FWatchListMenu->addAction(a);
        FForceMenu->addAction(a);
    }
    // The two default prompts differ only in the dialog title. Cancel gives nullopt; an accepted
    // empty text comes back as "".
    AskValue = [this](const QString& label, const QString& initial) -> std::optional<std::string> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Force value"), label,
                                                   QLineEdit::Normal, initial, &ok);
        if (!ok)
            return std::nullopt;
        return text.toStdString();
    };
    AskWriteValue = [this](const QString& label, const QString& initial) -> std::optional<std::string> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Write value"), label,
                                                   QLineEdit::Normal, initial, &ok);
        if (!ok)
            return std::nullopt;
        return text.toStdString();
    };

    connect(FWatchList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex idx = FWatchList->indexAt(pos);
        const int col = idx.isValid() ? idx.column() : -1;
        // Grid row r shows model row r + 1. A click below the last row has no valid index, so both
        // col and row become -1.
        const int row = idx.isValid() ? idx.row() + 1 : -1; // grid row 0 is the header
        const QPoint global = FWatchList->viewport()->mapToGlobal(pos);
        // When the model refuses the display menu, the force menu is tried instead; it may also
        // show nothing.
        if (!WatchListContextPopup(col, row, global))
            ForcePopup(row, global);
    });

    // Bottom right of the work area.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() and bottom() are inclusive, hence the + 1. With an area 1920 px wide and
        // a window 421 px wide, x = 1920 - 421 - 20 = 1479, leaving 20 px to the right edge (and
        // 50 px to the bottom).
        move(area.right() + 1 - width() - 20, area.bottom() + 1 - height() - 50);
    }
}

bool TWatchForm::WatchListContextPopup(int col, int row, const QPoint& globalPos) {
    // The model decides whether the menu shows at all and which display type is ticked.
    const TWatchModel::TPopup p = FModel.ContextPopup(col, row);
    if (!p.Show)
        return false;
    FMenuDecimal->setChecked(p.Checked == DTDEC);
    FMenuHex->setChecked(p.Checked == DTHEX);
    FMenuBinary->setChecked(p.Checked == DTBIN);
    // The force and write items are set up for this row before the menu appears, because they are
    // shared with the display menu.
    PrepareForceItems(row);
    FWatchListMenu->popup(globalPos);
    return true;
}

bool TWatchForm::RowTarget(int row, TForceTarget& target, std::string& error) const {
    return WatchRowForceTarget(FSoftAG, FModel, row, target, error);
}

// Remembers the row for the action handlers. Force and Write need the row to be a target. Release
// needs a force on exactly that address, bit and type. "Release all" depends only on whether any
// force exists, whatever the row.
void TWatchForm::PrepareForceItems(int row) {
    FForceRow = row;
    TForceTarget t;
    std::string error;
    const bool target = RowTarget(row, t, error);
    FMenuForce->setEnabled(target);
    FMenuWrite->setEnabled(target);
    FMenuReleaseForce->setEnabled(target && FSoftAG.FindForce(t.Adr, t.Bit, t.DataType));
    FMenuReleaseAllForces->setEnabled(!FSoftAG.Forces().empty());
}

bool TWatchForm::ForcePopup(int row, const QPoint& globalPos) {
    TForceTarget t;
    std::string error;
    // The menu shows when the row can be forced or when anything is forced. On a row that cannot
    // be forced, only "Release all forces" is enabled.
    if (!RowTarget(row, t, error) && FSoftAG.Forces().empty())
        return false;
    PrepareForceItems(row);
    FForceMenu->popup(globalPos);
    return true;
}

void TWatchForm::ForceClicked() {
    const int row = FForceRow;
    TForceTarget t;
    std::string error;
    // The target is checked again at click time. This also guards the Rows[row - 1] index below,
    // where model row n maps to Rows[n - 1].
    if (!RowTarget(row, t, error) || !AskValue)
        return;
    const auto& w = FModel.CurrentList().Rows[size_t(row - 1)];
    const TSoftAG::TForce* f = FSoftAG.FindForce(t.Adr, t.Bit, t.DataType);
    // The current force in the form it is typed (a REAL's value is the bits of its float).
    const QString initial = f ? QString::fromStdString(ForceValueText(f->DataType, f->Value)) : QString();
    const auto text = AskValue(
        QStringLiteral("Value of %1 (%2):")
            .arg(QString::fromStdString(w.VarName), QString::fromStdString(ForceValueHint(t.DataType))),
        initial);
    // A cancelled dialog does nothing. ForceRow reports any parse or force error itself.
    if (text)
        ForceRow(row, *text);
}

// Same flow as ForceClicked, but the text starts empty, since a one-time write has no held value
// to show.
void TWatchForm::WriteClicked() {
    const int row = FForceRow;
    TForceTarget t;
    std::string error;
    if (!RowTarget(row, t, error) || !AskWriteValue)
        return;
    const auto& w = FModel.CurrentList().Rows[size_t(row - 1)];
    const auto text = AskWriteValue(
        QStringLiteral("Write once into %1 (%2):")
            .arg(QString::fromStdString(w.VarName), QString::fromStdString(ForceValueHint(t.DataType))),
        QString());
    if (text)
        WriteRow(row, *text);
}

bool TWatchForm::WriteRow(int row, const std::string& value) {
    TForceTarget t;
    std::string error;
    int64_t v = 0;
    // The three steps stop at the first failure, and each leaves its text in error, so one message
    // call covers all of them. The assignment inside the condition captures WriteOnce's result,
    // where an empty text means success.
    if (!RowTarget(row, t, error) || !ParseForceValue(t.DataType, value, v, error) ||
        !(error = WriteOnce(FSoftAG, t, v)).empty()) {
        FPrompts.ShowMessage(error);
        return false;
    }
    // Values are read again only while the model is visible, since its updates are switched off
    // while the window is hidden.
    if (FModel.Visible())
        FModel.UpdateValues();
    Refresh();
    return true;
}

// Same chain as WriteRow, but FSoftAG.Force keeps the value until it is released.
bool TWatchForm::ForceRow(int row, const std::string& value) {
    TForceTarget t;
    std::string error;
    int64_t v = 0;
    if (!RowTarget(row, t, error) || !ParseForceValue(t.DataType, value, v, error) ||
        !(error = FSoftAG.Force(t.Adr, t.Bit, t.DataType, v)).empty()) {
        FPrompts.ShowMessage(error);
        return false;
    }
    if (FModel.Visible())
        FModel.UpdateValues();
    Refresh();
    return true;
}

bool TWatchForm::ReleaseRow(int row) {
    TForceTarget t;
    std::string error;
    // Returns false without a message when the row is not a target or had no force to release.
    if (!RowTarget(row, t, error) || !FSoftAG.ReleaseForce(t.Adr, t.Bit, t.DataType))
        return false;
    Refresh();
    return true;
}

void TWatchForm::ReleaseAllForces() {
    FSoftAG.ReleaseAllForces();
    Refresh();
}

bool TWatchForm::RowForced(int row) const {
    // When nothing is forced, the per-row lookup is skipped.
    return FSoftAG.AnyForced() && WatchRowForced(FSoftAG, FModel, row);
}

void TWatchForm::Refresh() {
    // The user list is refreshed only while the window is visible.
    if (FUserWatches && isVisible())
        FUserWatches->Refresh();
    // The grid has no header row, so it shows the model's rows from 1 on: grid row r is model row
    // r + 1.
    const int rows = FModel.RowCount() - 1;
    const int widest =
        FWatchList->fontMetrics().horizontalAdvance(QStringLiteral("DT#9999-12-31-23:59:59.999")) + 16;
    if (FWatchList->rowCount() != rows)
        FWatchList->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < WATCH_COLUMNS; ++c) {
            const QString text = QString::fromStdString(FModel.Cell(c, r + 1));
            QTableWidgetItem* item = FWatchList->item(r, c);
            if (!item) {
                item = new QTableWidgetItem(text);
                FWatchList->setItem(r, c, item);
            } else if (item->text() != text) {
                item->setText(text);
            } else {
                // A cell whose text has not changed is skipped, so width and tool tip are worked
                // out again only for new text.
                continue;
            }
            // The Type and Value columns grow up to the widest date (with room for bold when
            // forced); a text wider than its column shows whole in a tool tip.
            const int needed = FWatchList->fontMetrics().horizontalAdvance(text) + 8;
            // The columns only grow, never shrink. For example, text that advances 100 px gives
            // needed = 108; 116 > 104, so the column becomes min(116, widest). The extra 8 px
            // leaves room for bold.
            if ((c == 1 || c == 2) && needed + 8 > FWatchList->columnWidth(c))
                FWatchList->setColumnWidth(c, std::min(needed + 8, widest));
            const bool clipped = needed > FWatchList->columnWidth(c);
            // On a forced row the tool tip stays "Forced", as set by the loop below.
            if (!RowForced(r + 1))
                item->setToolTip(clipped ? text : QString());
        }
    // Forced rows: bold on an orange background, "Forced" as tip.
    for (int r = 0; r < rows; ++r) {
        const bool forced = RowForced(r + 1);
        for (int c = 0; c < WATCH_COLUMNS; ++c) {
            QTableWidgetItem* item = FWatchList->item(r, c);
            // An item is touched only when its bold state disagrees with the row's forced state,
            // that is, only on a change between forced and not forced.
            if (!item || item->font().bold() == forced)
                continue;
            QFont f = item->font();
            f.setBold(forced);
            item->setFont(f);
            item->setBackground(forced ? QBrush(QColor(0xFF, 0xD8, 0xA0)) : QBrush());
            item->setToolTip(forced ? QStringLiteral("Forced") : QString());
        }
    }
}

void TWatchForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Updates are switched on before the refresh so the grid shows current values at once. Hiding
    // switches them off without a refresh.
    FModel.SetVisible(true);
    Refresh();
}

void TWatchForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    FModel.SetVisible(false);
}

void TWatchForm::closeEvent(QCloseEvent* event) {
    std::string message;
    // The model decides whether closing is allowed. A refusal keeps the window open and shows the
    // model's message.
    if (!FModel.QueryClose(message)) {
        event->ignore();
        FPrompts.ShowMessage(message);
        return;
    }
    event->accept(); // a tool window without WA_DeleteOnClose only hides
}

} // namespace korvo::ui
