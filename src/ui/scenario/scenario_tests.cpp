/*
 * Runs scenario tests against the project and shows their results in a dock of the main window. A
 * single TScenarioTests lives as a direct child of the main form, found or created by Of. It
 * caches the project's scenario file list and writes changes to a .plp project file. Run resets
 * the soft PLC, compiles, binds a runner per file and fills the test panel. FRuns keeps each
 * file's runner alive, and FRows maps each panel row to its run, test and fail cycle for Replay.
 */
#include "scenario/scenario_tests.h"

#include "mainwindow/compile_bridge.h"
#include "mainwindow/main_window.h"
#include "project/project_file.h"
#include "scenario/scenario_chooser.h"
#include "scenario/scenario_parser.h"
#include "scenario/test_panel.h"
#include "visualization/picture_library.h"

#include <QDockWidget>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace korvo::ui {

namespace {

// The suffix comparison ignores case, so "x.PLP" counts as a project file.
bool IsProjectFile(const std::string& path) {
    return QFileInfo(QString::fromStdString(path))
               .suffix()
               .compare(QStringLiteral("plp"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Only a direct child of the main form counts. The new object is owned by the form through its
// QObject parent, so it is not deleted here.
TScenarioTests& TScenarioTests::Of(TMainForm& main) {
    if (auto* tests = main.findChild<TScenarioTests*>(QString(), Qt::FindDirectChildrenOnly))
        return *tests;
    return *new TScenarioTests(main);
}

TScenarioTests::TScenarioTests(TMainForm& main) : QObject(&main), FMain(main) {
    setObjectName(QStringLiteral("ScenarioTests"));
    FDock = new QDockWidget(tr("Tests"), &main);
    FDock->setObjectName(QStringLiteral("TestDock"));
    FDock->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    FPanel = new TTestPanel(FDock);
    FDock->setWidget(FPanel);
    main.addDockWidget(Qt::BottomDockWidgetArea, FDock);
    FDock->hide();
    connect(FPanel, &TTestPanel::ReplayRequested, this, [this](int row) { Replay(row); });
    // Runs a copy of FLastRun, since Run assigns FLastRun while it still reads its argument.
    connect(FPanel, &TTestPanel::RunAgainRequested, this,
            [this] { Run(std::vector<std::string>(FLastRun)); });
}

TScenarioTests::~TScenarioTests() = default;

// The cache is read again only when the project file changes. A project without a valid .plp name
// gives an empty list, and the same empty key means the list is not read again.
std::vector<std::string> TScenarioTests::ProjectFiles() {
    const TProjectDesc& project = FMain.Project();
    const std::string projectFile =
        project.FNameValid && IsProjectFile(project.FileName) ? project.FileName : std::string();
    if (!FFilesRead || projectFile != FProjectFile) {
        FProjectFile = projectFile;
        FFiles = projectFile.empty() ? std::vector<std::string>{} : ReadScenarioFiles(projectFile);
        FFilesRead = true;
    }
    return FFiles;
}

void TScenarioTests::Remember(const std::vector<std::string>& files) {
    // Brings FProjectFile and FFiles up to date before comparing, so an unchanged list writes
    // nothing.
    ProjectFiles(); // the project they belong to
    if (files == FFiles)
        return;
    FFiles = files;
    // A project file (.plp) keeps them; a project of loose IL files only for this session.
    if (!FProjectFile.empty()) {
        std::string error;
        if (!WriteScenarioFiles(FProjectFile, files, error))
            FMain.Prompts().ShowMessage("Cannot remember the scenario files in '" + FProjectFile +
                                        "': " + error);
    }
}

void TScenarioTests::RunTestsCommand() {
    TScenarioChooser chooser(ProjectFiles(), FMain.Prompts(), &FMain);
    if (chooser.exec() != QDialog::Accepted)
        return;
    const std::vector<std::string> all = chooser.Files();
    Remember(all);
    // All listed files are remembered, including unchecked ones, but only the checked ones run.
    Run(chooser.CheckedFiles());
}

bool TScenarioTests::CompileQuietly(std::string& error) {
    // The main window's compile takes the editor's text and shows an error at its place.
    if (FMain.Compile())
        return true;
    int32_t pou = -1, line = 0, column = 0;
    std::string message;
    if (CompileProject(FMain.Project(), pou, line, column, message))
        return true;
    error = CompileErrorText(FMain.Project(), pou, line, column, message);
    return false;
}

void TScenarioTests::Run(const std::vector<std::string>& files) {
    std::vector<std::string> remembered = ProjectFiles();
    // Files run from outside the project list, such as through Run again, are added to it in order
    // without duplicates.
    for (const std::string& f : files)
        if (std::find(remembered.begin(), remembered.end(), f) == remembered.end())
            remembered.push_back(f);
    Remember(remembered);

    FLastRun = files;
    FRuns.clear();
    FRows.clear();
    // The PLC is reset before compiling, and the runs and rows of the previous run are dropped.
    FMain.SoftAG().Reset(); // the code is compiled anew
    std::string compileError;
    const bool compiled = CompileQuietly(compileError);
    std::vector<TTestPanelRow> rows;
    for (const std::string& path : files) {
        TFileRun run;
        TScenarioError error;
        if (!LoadScenarioFile(path, run.File, error)) {
            FMain.Prompts().ShowMessage(error.Text());
            continue;
        }
        std::vector<TScenarioResult> results;
        if (compiled) {
            run.Runner = std::make_unique<TScenarioRunner>();
            // The IDE's catalogue, loaded at start, may be in use by plant windows.
            run.Runner->LoadPictures = PictureLibrary().Count() == 0;
            if (!run.Runner->Bind(run.File, FMain.Project(), error)) {
                FMain.Prompts().ShowMessage(error.Text());
                // A file that fails to load or bind shows a message and gives no rows; the
                // remaining files still run.
                continue;
            }
            for (size_t t = 0; t < run.Runner->TestCount(); ++t)
                results.push_back(run.Runner->Run(t));
        } else {
            // When the compile failed, each file still gets result rows carrying the compile
            // error.
            results = CompileErrorResults(run.File, compileError);
        }
        for (size_t t = 0; t < results.size(); ++t) {
            const TScenarioResult& r = results[t];
            TTestPanelRow row;
            row.File = path;
            row.Name = r.Name;
            row.Passed = r.Passed();
            row.Text =
                r.Passed() ? std::to_string(r.Cycles) + (r.Cycles == 1 ? " cycle" : " cycles") : r.Message;
            row.History = r.History;
            // Only a failure at a known cycle (FailCycle > 0) can be replayed. FRows records the
            // index this run will have in FRuns.
            row.Replayable = !r.Passed() && r.FailCycle > 0;
            rows.push_back(std::move(row));
            FRows.push_back(TRowRef{FRuns.size(), t, r.FailCycle});
        }
        FRuns.push_back(std::move(run));
    }
    FPanel->SetRows(rows);
    FDock->show();
    FDock->raise();
}

bool TScenarioTests::Replay(int row) {
    // Rejects rows outside FRows and rows without a fail cycle, and below also runs whose file
    // never got a runner.
    if (row < 0 || size_t(row) >= FRows.size() || FRows[size_t(row)].FailCycle == 0)
        return false;
    const TRowRef ref = FRows[size_t(row)];
    TFileRun& run = FRuns[ref.File];
    if (!run.Runner)
        return false;
    FMain.SoftAG().Reset();
    std::string error;
    if (!CompileQuietly(error))
        return false;
    // Bound again: the program may have been edited and compiled since the run.
    TScenarioError bindError;
    if (!run.Runner->Bind(run.File, FMain.Project(), bindError)) {
        FMain.Prompts().ShowMessage(bindError.Text());
        return false;
    }
    const TScenarioResult r = ReplayScenarioTest(*run.Runner, ref.Test, ref.FailCycle, FMain.SoftAG());
    if (FMain.LAUpdateDisplay)
        FMain.LAUpdateDisplay();
    char time[32];
    // The time just before the failing cycle. For example, FailCycle 11 with a tick of 10 ms gives
    // 10 × 10 / 1000, shown as "0.10 s".
    std::snprintf(time, sizeof time, "%.2f s", double(ref.FailCycle - 1) * run.Runner->TickMs() / 1000.0);
    FPanel->SetStatus(tr("Replayed \"%1\" up to cycle %2 (%3) and halted: %4")
                          .arg(QString::fromStdString(r.Name))
                          .arg(ref.FailCycle)
                          .arg(QString::fromLatin1(time))
                          .arg(r.Passed() ? tr("it passes now.") : QString::fromStdString(r.Message)));
    return true;
}

} // namespace korvo::ui
