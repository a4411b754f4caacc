// korvo-cli test: run the tests of scenario files and report one line per test, the values
// before each failure, a closing count and optionally a JUnit XML report.
#include "commands.h"
#include "sources.h"

#include "scenario/junit_report.h"
#include "scenario/scenario_parser.h"
#include "scenario/scenario_runner.h"

#include <cstdio>
#include <memory>

namespace korvo::cli {

namespace {

const char* const kTestUsage =
    "usage: korvo-cli test [OPTIONS] SCENARIO.toml...\n"
    "  --junit FILE      also write the results as JUnit XML (one testsuite per scenario file)\n"
    "  --project FILE    test this project (.plp, or one .il file) instead of the one the files name\n"
    "  --stdlib FILE     standard function block library\n"
    "prints \"PASS NAME (N cycles)\" or \"FAIL NAME: REASON\" per test, then \"N passed, M failed\";\n"
    "exit codes: 0 all passed, 4 a test failed, 1 compile error, 2 runtime error, 3 usage or file error\n";

// One entry per scenario file. When Runner is null, CompileError holds the text reported in place
// of that file's tests.
struct TFileRun {
    TScenarioFile File;
    std::unique_ptr<TProjectDesc> Project;
    std::unique_ptr<TScenarioRunner> Runner; // null when the program does not compile
    std::string CompileError;
};

// Exit code 3 is the documented code for usage and file errors.
int Usage(const std::string& text) {
    std::fprintf(stderr, "korvo-cli test: %s\n%s", text.c_str(), kTestUsage);
    return 3;
}

int FileError(const std::string& text) {
    std::fprintf(stderr, "korvo-cli test: %s\n", text.c_str());
    return 3;
}

} // namespace

// --help is looked for before any other parsing, so it prints the usage and exits 0 even alongside
// bad options.
int TestCommand(const std::vector<std::string>& argsIn) {
    for (const std::string& a : argsIn)
        if (a == "--help") {
            std::fputs(kTestUsage, stdout);
            return 0;
        }
    std::vector<std::string> args = argsIn;
    std::string stdlib, error, junit, projectOverride;
    // --stdlib is removed first so the loop below does not reject it as an unknown option.
    if (!TakeStdlibOption(args, stdlib, error))
        return Usage(error);
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The following argument is taken as the file name even if it starts with '-'; repeating
        // the option keeps the last value.
        if (a == "--junit" || a == "--project") {
            if (i + 1 >= args.size())
                return Usage(a + " needs a file name");
            (a == "--junit" ? junit : projectOverride) = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage("unknown option '" + a + "'");
        } else {
            files.push_back(a);
        }
    }
    if (files.empty())
        return Usage("no scenario file given");

    // Everything is read, compiled and bound before the first test runs.
    std::vector<TFileRun> runs(files.size());
    // Every scenario file is parsed before any program is loaded, so a parse error exits with 3
    // before anything runs.
    for (size_t i = 0; i < files.size(); ++i) {
        TScenarioError e;
        if (!LoadScenarioFile(files[i], runs[i].File, e))
            return FileError(e.Text());
    }
    // Source precedence: --project overrides everything, then the file's 'project' entry, then its
    // 'sources' list.
    for (TFileRun& run : runs) {
        std::vector<std::string> sources;
        if (!projectOverride.empty())
            sources = {projectOverride};
        else if (!run.File.Project.empty())
            sources = {run.File.Project};
        else
            sources = run.File.Sources;
        if (sources.empty())
            return FileError(run.File.Path + ": names no program ('project' or 'sources'); give --project");
        run.Project = std::make_unique<TProjectDesc>();
        if (!LoadSources(sources, stdlib, *run.Project, error))
            return FileError(error);
        // A compile error does not stop the command: it is kept, and this file's tests are
        // reported later as results while the other files still run.
        if (!CompileProject(*run.Project, error)) {
            run.CompileError = error;
            continue;
        }
        run.Runner = std::make_unique<TScenarioRunner>();
        // stdout is flushed first, so the message keeps its place among the test lines when both
        // streams go to one terminal.
        run.Runner->OnPlantMessage = [](const std::string& s) {
            std::fflush(stdout);
            std::fprintf(stderr, "visualization: %s\n", s.c_str());
        };
        TScenarioError e;
        // A scenario that cannot be bound to its program counts as a file error, exit 3.
        if (!run.Runner->Bind(run.File, *run.Project, e))
            return FileError(e.Text());
    }

    size_t passed = 0, failed = 0;
    bool compileError = false, runtimeError = false;
    std::vector<TJUnitSuite> suites;
    for (TFileRun& run : runs) {
        TJUnitSuite suite;
        suite.Name = run.File.Path;
        suite.Timestamp = JUnitTimestampNow();
        if (!run.Runner) {
            suite.Results = CompileErrorResults(run.File, run.CompileError);
            compileError = true;
        } else {
            for (size_t t = 0; t < run.Runner->TestCount(); ++t)
                suite.Results.push_back(run.Runner->Run(t));
        }
        // Results of a file are printed as soon as its suite is complete, followed by any history
        // of values before a failure.
        for (const TScenarioResult& r : suite.Results) {
            std::printf("%s\n", ScenarioResultLine(r).c_str());
            if (!r.History.empty())
                std::fputs(r.History.c_str(), stdout);
            (r.Passed() ? passed : failed) += 1;
            runtimeError = runtimeError || r.Outcome == TScenarioResult::TOutcome::RuntimeError;
        }
        std::fflush(stdout);
        suites.push_back(std::move(suite));
    }
    std::printf("%zu passed, %zu failed\n", passed, failed);
    std::fflush(stdout);
    // The JUnit file is written after the summary line; a write failure returns 3 and hides the
    // test outcome's exit code.
    if (!junit.empty() && !WriteJUnitReport(junit, suites, error))
        return FileError("cannot write '" + junit + "': " + error);
    // Exit precedence: compile error (1) over runtime error (2) over a failed test (4).
    if (compileError)
        return 1;
    if (runtimeError)
        return 2;
    return failed ? 4 : 0;
}

} // namespace korvo::cli
