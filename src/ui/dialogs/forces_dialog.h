// Execute > "Forces...": every active force (variables by name, other bytes by address) with its
// type and value, and Release / Release all. Not modal: it stays usable while the PLC runs and
// refreshes itself while shown.
#pragma once

#include "softplc/soft_plc.h"

#include <QDialog>
#include <QTimer>

class QPushButton;
class QTreeWidget;

namespace korvo::ui {

class TForcesDialog : public QDialog {
    Q_OBJECT
public:
    TForcesDialog(TSoftAG& softAG, const TProjectDesc& project, QWidget* parent = nullptr);

    // Rebuilds the list when the forces changed (keeps the selection where it can).
    void Refresh();
    // Releases the selected forces; Release all releases every one.
    void ReleaseSelected();
    void ReleaseAll();

    QTreeWidget* List() const { return FList; }
    QPushButton* ReleaseButton() const { return FRelease; }
    QPushButton* ReleaseAllButton() const { return FReleaseAll; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateButtons();

    TSoftAG& FSoftAG;
    const TProjectDesc& FProject;
    QTreeWidget* FList = nullptr;
    QPushButton* FRelease = nullptr;
    QPushButton* FReleaseAll = nullptr;
    QTimer FRefresh;
    std::vector<TSoftAG::TForce> FShown;
};

} // namespace korvo::ui
