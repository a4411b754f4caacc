// The watch window's own list below the automatic rows: a name typed into the box adds any
// variable or direct address; its pop-up menu writes a value once, forces or removes the row.
// The names are the project's (kept in the project file).
#pragma once

#include "monitor/user_watch.h"
#include "project/project_interfaces.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QTableWidget;

namespace korvo::ui {

class TUserWatchPanel : public QWidget {
    Q_OBJECT
public:
    TUserWatchPanel(TSoftAG& softAG, IProjectPrompts& prompts, QWidget* parent = nullptr);

    // Where the names are kept (the project's list) and what to call when they change; without a
    // store the list is the panel's own.
    void SetStore(std::vector<std::string>* names, std::function<void()> changed);
    // Values (and, after a compile or a project change, the rows) brought up to date.
    void Refresh();

    // "" or the message shown.
    std::string AddName(const std::string& name);
    bool RemoveRow(int row);
    bool WriteRow(int row, const std::string& value);
    bool ForceRow(int row, const std::string& value);

    TUserWatchList& List() { return FList; }
    QLineEdit* NameEdit() const { return FEdit; }
    QTableWidget* Grid() const { return FGrid; }
    QMenu* RowMenu() const { return FMenu; }
    // Asks for a value (title, label); nullopt when cancelled. Tests replace it.
    std::function<std::optional<std::string>(const QString&, const QString&)> AskValue;

private:
    void SyncFromStore();
    void StoreNames();
    void ShowMenu(int row, const QPoint& globalPos);

    TSoftAG& FSoftAG;
    IProjectPrompts& FPrompts;
    TUserWatchList FList;
    std::vector<std::string>* FStore = nullptr;
    std::function<void()> FChanged;
    QLineEdit* FEdit = nullptr;
    QTableWidget* FGrid = nullptr;
    QMenu* FMenu = nullptr;
    int FMenuRow = -1;
};

} // namespace korvo::ui
