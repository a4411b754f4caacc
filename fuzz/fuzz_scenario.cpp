// Scenario files: parsed, bound to an example program and, when short enough, run. Input: one
// mode byte ('c': the crossing example, anything else: the traffic light example), then the
// scenario text, in which "@DATA@" stands for the sources' data folder (plant = "@DATA@/..."). Checks that a
// result is a PASS or FAIL line, that a failure names its cycle within the run and that its
// table holds at most the promised cycles, and writes the JUnit XML of the results.
#include "fuzz_common.h"
#include "scenario/junit_report.h"
#include "scenario/scenario_parser.h"
#include "scenario/scenario_runner.h"
#include "visualization/picture_library.h"

#include <algorithm>
#include <memory>

using namespace korvo;

namespace {

std::unique_ptr<TProjectDesc> CompileExample(const char* file) {
    auto project = std::make_unique<TProjectDesc>();
    auto pou = std::make_unique<TPOUDesc>();
    if (!ReadTextLines(std::string(KORVO_SOURCE_DIR "/examples/") + file, pou->POUText)) {
        std::fprintf(stderr, "fuzz: cannot read the example %s\n", file);
        std::abort();
    }
    CompileStandardIL(*project, fuzz::StandardLines());
    pou->FileName = file;
    project->POUList.push_back(std::move(pou));
    int32_t p = -1, l = 0, c = 0;
    std::string message;
    if (!Compile(*project, p, l, c, message)) {
        std::fprintf(stderr, "fuzz: the example %s does not compile: %s\n", file, message.c_str());
        std::abort();
    }
    return project;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 32 * 1024)
        return 0;
    static const std::unique_ptr<TProjectDesc> traffic = CompileExample("traffic_light/traffic_light.il");
    static const std::unique_ptr<TProjectDesc> crossing = CompileExample("crossing/crossing.il");
    static const bool pictures = PictureLibrary().Load(KORVO_SOURCE_DIR "/data/DATA/");
    (void)pictures;

    const TProjectDesc& project = data[0] == 'c' ? *crossing : *traffic;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (size_t at = text.find("@DATA@"); at != std::string::npos; at = text.find("@DATA@", at + 1))
        text.replace(at, 6, KORVO_SOURCE_DIR "/data/DATA");
    TScenarioFile file;
    TScenarioError error;
    if (!ParseScenario(text, "/fuzz/scenario.toml", file, error)) {
        if (error.Reason.empty()) {
            std::fprintf(stderr, "fuzz: a bad file without a reason\n");
            std::abort();
        }
        return 0;
    }
    TScenarioRunner runner;
    runner.LoadPictures = false; // loaded once above
    if (!runner.Bind(file, project, error))
        return 0;
    std::vector<TScenarioResult> results;
    for (size_t t = 0; t < std::min<size_t>(runner.TestCount(), 4); ++t) {
        if (runner.TestCycles(t) > 3000)
            continue;
        TScenarioResult r = runner.Run(t);
        const std::string line = ScenarioResultLine(r);
        const size_t rows = size_t(std::count(r.History.begin(), r.History.end(), '\n'));
        if ((line.rfind("PASS ", 0) != 0 && line.rfind("FAIL ", 0) != 0) ||
            r.Passed() != (r.FailCycle == 0) || r.FailCycle > runner.TestCycles(t) ||
            rows > kScenarioHistoryCycles + 1 || (r.Passed() && rows != 0)) {
            std::fprintf(stderr, "fuzz: inconsistent result '%s' (cycle %llu of %llu, %zu table lines)\n",
                         line.c_str(), (unsigned long long)r.FailCycle,
                         (unsigned long long)runner.TestCycles(t), rows);
            std::abort();
        }
        results.push_back(std::move(r));
    }
    (void)JUnitXml({TJUnitSuite{file.Path, "2026-01-01T00:00:00", std::move(results)}});
    return 0;
}
