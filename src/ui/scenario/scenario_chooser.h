// The file chooser of Execute > Run Tests: the project's scenario files, each with a check box
// (checked ones run), Add... (a file dialog) and Remove.
#pragma once

#include "project/project_interfaces.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace korvo::ui {

class TScenarioChooser : public QDialog {
    Q_OBJECT
public:
    TScenarioChooser(const std::vector<std::string>& files, IProjectPrompts& prompts,
                     QWidget* parent = nullptr);

    // Every listed file, and the checked ones.
    std::vector<std::string> Files() const;
    std::vector<std::string> CheckedFiles() const;

    // The buttons' actions, for tests.
    void AddFile();
    void RemoveFile();

    QListWidget* List() const { return FList; }
    QPushButton* RunButton() const { return FRun; }

private:
    void AddItem(const std::string& file, bool checked);
    void UpdateButtons();

    IProjectPrompts& FPrompts;
    QListWidget* FList = nullptr;
    QPushButton* FRemove = nullptr;
    QPushButton* FRun = nullptr;
};

} // namespace korvo::ui
