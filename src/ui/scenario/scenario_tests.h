// Execute > Run Tests: runs the project's scenario files against the project open in the IDE
// (whatever project the files name), lists the results in the Test panel, and replays a failed
// test on the IDE's soft PLC up to its failing cycle, halting there in step mode.
#pragma once

#include "scenario/scenario.h"
#include "scenario/scenario_runner.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QDockWidget;

namespace korvo::ui {

class TMainForm;
class TTestPanel;

class TScenarioTests : public QObject {
    Q_OBJECT
public:
    // The main window's one instance (a child of it), made on first use.
    static TScenarioTests& Of(TMainForm& main);
    explicit TScenarioTests(TMainForm& main);
    ~TScenarioTests() override;

    // The menu command: the chooser with the project's scenario files; Run runs the checked ones.
    void RunTestsCommand();
    // Remembers the files for the project (in its project file when it has one), compiles the
    // project, runs every test of every file and shows the panel. A file that cannot be read or
    // bound is reported in a message box and left out.
    void Run(const std::vector<std::string>& files);
    // Replays a failed test of the panel on the IDE's soft PLC; false when the row cannot be
    // replayed (passed, compile error, the program no longer compiles or binds).
    bool Replay(int row);

    // The project's scenario files: read from the project file when the project changed.
    std::vector<std::string> ProjectFiles();

    TTestPanel* Panel() const { return FPanel; }
    QDockWidget* Dock() const { return FDock; }

private:
    struct TFileRun {
        TScenarioFile File;
        std::unique_ptr<TScenarioRunner> Runner;
    };
    struct TRowRef {
        size_t File = 0, Test = 0;
        uint64_t FailCycle = 0;
    };
    bool CompileQuietly(std::string& error);
    void Remember(const std::vector<std::string>& files);

    TMainForm& FMain;
    QDockWidget* FDock = nullptr;
    TTestPanel* FPanel = nullptr;
    std::string FProjectFile; // the project whose files FFiles are
    std::vector<std::string> FFiles;
    bool FFilesRead = false;
    std::vector<std::string> FLastRun; // the files Run Again runs
    std::vector<TFileRun> FRuns;
    std::vector<TRowRef> FRows;
};

} // namespace korvo::ui
