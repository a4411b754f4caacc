// The project prompts on Qt standard dialogs: message boxes with OK, save questions with Yes,
// No and Cancel, and the four file dialogs.
#pragma once

#include "project/project_interfaces.h"

#include <QString>

#include <functional>

class QWidget;

namespace korvo::ui {

class TQtPrompts final : public IProjectPrompts {
public:
    explicit TQtPrompts(QWidget* parent = nullptr) : FParent(parent) {}
    void SetParent(QWidget* parent) { FParent = parent; }

    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    TSaveAnswer AskSave(const std::string& question) override;
    TSaveAnswer AskSaveOrDiscard(const std::string& question) override;
    TSaveAnswer AskRestore(const std::string& question) override;
    // Folder the open and save dialogs start in when the name given has none (the project's).
    void SetStartFolder(std::function<QString()> folder) { FStartFolder = std::move(folder); }
    std::optional<std::string> ChooseFile(const TFileDialogDesc& dialog,
                                          const std::string& initialName) override;

    // "Project files|*.plp|All files|*" -> "Project files (*.plp);;All files (*)".
    static QString QtFilter(const char* filter);

private:
    QWidget* FParent;
    std::function<QString()> FStartFolder;
};

} // namespace korvo::ui
