// Scenario run time: a 1,000-cycle test of the crossing example with its plant model in the loop
// (a click on the request button, a never check on every cycle), run repeatedly. Prints the
// fastest and the median wall time of one test, plant opening included.
// Usage: scenario_bench [runs, default 50]
#include "compiler/compile_driver.h"
#include "scenario/scenario_parser.h"
#include "scenario/scenario_runner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace korvo;

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    TProjectDesc project;
    auto pou = std::make_unique<TPOUDesc>();
    if (!ReadTextLines(KORVO_SOURCE_DIR "/examples/crossing/crossing.il", pou->POUText)) {
        std::fprintf(stderr, "scenario_bench: examples/crossing/crossing.il not readable\n");
        return 1;
    }
    try {
        LoadStdFBs(project, FindStandardIL());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scenario_bench: %s\n", e.what());
        return 1;
    }
    pou->FileName = "crossing.il";
    pou->FNameValid = true;
    project.POUList.push_back(std::move(pou));
    int32_t p = -1, l = 0, c = 0;
    std::string message;
    if (!Compile(project, p, l, c, message)) {
        std::fprintf(stderr, "scenario_bench: %s\n", FormatCompileError(project, p, l, c, message).c_str());
        return 1;
    }
    const char* const scenario = "plant = \"crossing.sdf\"\n"
                                 "[[test]]\n"
                                 "name = \"1000 cycles\"\n"
                                 "duration = \"10s\"\n"
                                 "steps = [ { at = \"0.5s\", click = \"REQUEST\" },\n"
                                 "  { within = [\"6s\", \"7s\"], expect = { MAIN_YELLOW = true } } ]\n"
                                 "never = [ { MAIN_GREEN = true, SIDE_GREEN = true } ]\n";
    TScenarioFile file;
    TScenarioError error;
    TScenarioRunner runner;
    if (!ParseScenario(scenario, "bench.toml", file, error) || !runner.Bind(file, project, error)) {
        std::fprintf(stderr, "scenario_bench: %s\n", error.Text().c_str());
        return 1;
    }
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const TScenarioResult r = runner.Run(0);
        if (!r.Passed() || r.Cycles != 1000) {
            std::fprintf(stderr, "scenario_bench: %s\n", ScenarioResultLine(r).c_str());
            return 1;
        }
        ms.push_back(r.Seconds * 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("crossing with plant, 1000 cycles: fastest %.2f ms, median %.2f ms (%d runs)\n", ms.front(),
                ms[ms.size() / 2], runs);
    return 0;
}
