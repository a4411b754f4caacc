/*
 * Builds the Test panel's widgets, a flat three-column result tree above a status line and a Run
 * Again button, and turns result rows into tree items. SetRows replaces every item and recounts
 * passes and failures. Each row's Replayable flag is stored as user data on its Test column. A
 * double-click emits ReplayRequested with the item's top-level index only when that flag is set,
 * so the index matches the row's position in the vector last given to SetRows.
 */
#include "scenario/test_panel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvo::ui {

namespace {

// Column indices used by the resize modes, item texts and tool tips. They must stay in the order
// of the labels given to setHeaderLabels.
enum TColumn { ColTest = 0, ColResult = 1, ColFile = 2 };

QIcon Mark(bool passed) {
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = passed ? QColor(0x2e, 0x7d, 0x32) : QColor(0xc6, 0x28, 0x28);
    p.setPen(color.darker(130));
    p.setBrush(color);
    p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    return QIcon(pixmap);
}

} // namespace

TTestPanel::TTestPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TestPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("TestTree"));
    FTree->setRootIsDecorated(false);
    FTree->setUniformRowHeights(true);
    FTree->setAlternatingRowColors(true);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FTree->setHeaderLabels({tr("Test"), tr("Result"), tr("File")});
    // With stretching of the last section off, only Result stretches: Test keeps a user-resizable
    // width that starts at 280, and File fits its contents.
    FTree->header()->setStretchLastSection(false);
    FTree->header()->setSectionResizeMode(ColTest, QHeaderView::Interactive);
    FTree->header()->setSectionResizeMode(ColResult, QHeaderView::Stretch);
    FTree->header()->setSectionResizeMode(ColFile, QHeaderView::ResizeToContents);
    FTree->setColumnWidth(ColTest, 280);
    layout->addWidget(FTree, 1);
    auto* bottom = new QHBoxLayout;
    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("TestStatus"));
    FStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bottom->addWidget(FStatus, 1);
    FRunAgain = new QPushButton(tr("Run &Again"), this);
    FRunAgain->setObjectName(QStringLiteral("TestRunAgain"));
    bottom->addWidget(FRunAgain);
    layout->addLayout(bottom);
    connect(FRunAgain, &QPushButton::clicked, this, &TTestPanel::RunAgainRequested);
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        // indexOfTopLevelItem gives -1 for an item that is not top level. The user-data test keeps
        // passed rows and non-replayable failures from emitting.
        const int row = FTree->indexOfTopLevelItem(item);
        if (row >= 0 && item->data(ColTest, Qt::UserRole).toBool())
            Q_EMIT ReplayRequested(row);
    });
}

void TTestPanel::SetRows(const std::vector<TTestPanelRow>& rows) {
    // clear deletes the previous items, so pointers obtained from Row() are invalid after each
    // call.
    FTree->clear();
    int passed = 0;
    for (const TTestPanelRow& r : rows) {
        auto* item = new QTreeWidgetItem(FTree);
        item->setIcon(ColTest, Mark(r.Passed));
        item->setText(ColTest, QString::fromStdString(r.Name));
        item->setText(ColResult, QString::fromStdString(r.Text));
        // Only the file name is shown; the full path goes into the tool tip.
        item->setText(ColFile, QFileInfo(QString::fromStdString(r.File)).fileName());
        item->setToolTip(ColFile, QString::fromStdString(r.File));
        item->setData(ColTest, Qt::UserRole, r.Replayable);
        if (!r.Passed)
            item->setForeground(ColResult, QColor(0xb7, 0x1c, 0x1c));
        // The history is HTML-escaped so characters such as < and & in the table show literally
        // inside the pre block. The replay hint is appended only for replayable rows.
        if (!r.History.empty()) {
            const QString tip =
                QStringLiteral("<pre>%1</pre>%2")
                    .arg(QString::fromStdString(r.History).toHtmlEscaped(),
                         r.Replayable ? tr("Double-click to replay up to the failing cycle.") : QString());
            item->setToolTip(ColTest, tip);
            item->setToolTip(ColResult, tip);
        } else if (r.Replayable) {
            item->setToolTip(ColResult, tr("Double-click to replay up to the failing cycle."));
        }
        passed += r.Passed ? 1 : 0;
    }
    // Failures are counted as rows minus passes: 5 rows with 3 passes gives "3 passed, 2 failed",
    // and an empty list gives "0 passed, 0 failed".
    SetStatus(tr("%1 passed, %2 failed").arg(passed).arg(int(rows.size()) - passed));
}

void TTestPanel::SetStatus(const QString& text) {
    FStatus->setText(text);
}

int TTestPanel::RowCount() const {
    return FTree->topLevelItemCount();
}

// topLevelItem returns nullptr for a row out of range.
QTreeWidgetItem* TTestPanel::Row(int row) const {
    return FTree->topLevelItem(row);
}

} // namespace korvo::ui
