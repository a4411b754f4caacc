// The Test panel: one row per scenario test with a green or red mark, its name and its result
// line; the values before a failure in the row's tool tip. A double-click on a failed row asks
// for its replay, Run Again for the same files once more (after an edit).
#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvo::ui {

struct TTestPanelRow {
    std::string File; // the scenario file
    std::string Name;
    bool Passed = false;
    std::string Text;    // "12 cycles" or the failure text
    std::string History; // the table of the last cycles before a failure
    bool Replayable = false;
};

class TTestPanel : public QWidget {
    Q_OBJECT
public:
    explicit TTestPanel(QWidget* parent = nullptr);

    void SetRows(const std::vector<TTestPanelRow>& rows);
    // A line under the rows: what was run, or what the replay did.
    void SetStatus(const QString& text);

    QTreeWidget* Tree() const { return FTree; }
    QLabel* Status() const { return FStatus; }
    QPushButton* RunAgainButton() const { return FRunAgain; }
    int RowCount() const;
    QTreeWidgetItem* Row(int row) const;

Q_SIGNALS:
    void ReplayRequested(int row);
    void RunAgainRequested();

private:
    QTreeWidget* FTree = nullptr;
    QLabel* FStatus = nullptr;
    QPushButton* FRunAgain = nullptr;
};

} // namespace korvo::ui
