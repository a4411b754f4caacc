// Running the tests of a scenario file against a compiled project: names bound to addresses,
// steps ordered into cycles on the virtual clock, checks after every cycle, and the result of
// each test with the values of the last cycles before a failure.
#pragma once

#include "scenario/scenario.h"
#include "softplc/soft_plc.h"
#include "softplc/tick_source.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvo {

struct TScenarioResult {
    enum class TOutcome : uint8_t { Passed, Failed, CompileError, RuntimeError };
    std::string Name;
    TOutcome Outcome = TOutcome::Passed;
    uint64_t Cycles = 0;    // cycles run
    uint64_t FailCycle = 0; // the cycle after which the test failed; 0: none
    std::string Message;    // why it failed: "at 12.00 s (cycle 1201): car_green = 0, expected 1"
    std::string History;    // the mentioned names over the last cycles up to the failure, a table
    double Seconds = 0;     // wall time

    bool Passed() const { return Outcome == TOutcome::Passed; }
};

// "PASS NAME (N cycles)" or "FAIL NAME: MESSAGE".
std::string ScenarioResultLine(const TScenarioResult& Result);
// A result for every test of the file when its program does not compile.
std::vector<TScenarioResult> CompileErrorResults(const TScenarioFile& File, const std::string& CompileError);

// How many cycles of the history table a failure shows.
constexpr size_t kScenarioHistoryCycles = 10;

class TScenarioRunner {
public:
    TScenarioRunner();
    ~TScenarioRunner();
    TScenarioRunner(const TScenarioRunner&) = delete;
    TScenarioRunner& operator=(const TScenarioRunner&) = delete;

    // Binds the file to the compiled project (which must outlive the runner): every name to its
    // address and type, every value to that type, the plant (a path relative to the file, else a
    // name in the data folder) opened once with its pictures, every clicked object looked up.
    // False with the first problem and its place in the file.
    bool Bind(const TScenarioFile& File, const TProjectDesc& Project, TScenarioError& Error);

    size_t TestCount() const;
    const std::string& TestName(size_t Index) const;
    // Cycles the test runs when nothing fails.
    uint64_t TestCycles(size_t Index) const;
    uint32_t TickMs() const { return FTickMs; }
    const std::string& PlantPath() const { return FPlant; }

    // Runs one test on a soft PLC whose project is the bound one and whose tick source is Clock:
    // everything is reset first (the plant too); the clock goes on from where it stands. With
    // StopAfter > 0 the run ends after that cycle (a replay up to a failure); the soft PLC is
    // then left in run mode with that cycle's state. Breakpoints are ignored while it runs.
    TScenarioResult Run(size_t Index, TSoftAG& SoftAG, TVirtualTickSource& Clock,
                        uint64_t StopAfter = 0) const;
    // Runs one test on a fresh soft PLC and clock of its own.
    TScenarioResult Run(size_t Index) const;

    // Bind loads the picture catalogue for the plant (its folder's, else the installation's);
    // off where the program's catalogue is loaded already and in use (the IDE).
    bool LoadPictures = true;
    // Messages of the plant model (e.g. its ShowMessage); none when unset.
    std::function<void(const std::string&)> OnPlantMessage;

    struct TBoundTest;

private:
    const TProjectDesc* FProject = nullptr;
    uint32_t FTickMs = 10;
    std::string FPlant;
    std::vector<std::unique_ptr<TBoundTest>> FTests;
};

// Replays test Index on SoftAG (whose project is the bound one) up to and including Cycle, on a
// virtual clock that arrives at the soft PLC's own present time; then gives the soft PLC its
// clock back and halts in step mode, so the state after that cycle can be examined and stepped.
TScenarioResult ReplayScenarioTest(const TScenarioRunner& Runner, size_t Index, uint64_t Cycle,
                                   TSoftAG& SoftAG);

// Where a plant named in a scenario file is: the path relative to the file when it exists,
// else the name in the installation's data folder; empty when neither exists.
std::string FindScenarioPlant(const std::string& ScenarioPath, const std::string& Plant);

} // namespace korvo
