/*
 * Implements the --vis and --click options of korvo-cli run. TVisRunOptions collects and checks
 * the click schedule while the options are parsed, and TVisRun turns that schedule into a headless
 * visualization bound to the soft PLC. Open must run once, before the cycle loop starts. After
 * that, BeforeCycle and AfterCycle pass each cycle number on to the visualization. Both do nothing
 * when no file was given, or when Open failed and dropped the visualization.
 */
#include "plant_run.h"

#include <cstdio>

namespace korvo::cli {

std::string TVisRunOptions::AddClick(const std::string& Spec) {
    std::string object;
    uint64_t k = 0;
    // K must be 1 to 1000000000, the same upper limit run puts on --cycles and --at. K = 0 is
    // refused because cycles count from 1.
    if (!ParseVisClick(Spec, object, k) || k == 0 || k > 1000000000)
        return "expected OBJECT@K with K from 1, got '" + Spec + "'";
    Clicks.emplace_back(object, k);
    return "";
}

std::string TVisRunOptions::Check() const {
    if (File.empty() && !Clicks.empty())
        return "--click needs --vis FILE";
    return "";
}

bool TVisRun::Open(const TVisRunOptions& Options, std::string& Error) {
    if (Options.File.empty())
        return true;
    TPictureLoadHooks hooks;
    hooks.LogErr = [](const std::string& s) { std::fprintf(stderr, "%s\n", s.c_str()); };
    hooks.ShowError = [](const std::string& s, int) { std::fprintf(stderr, "%s\n", s.c_str()); };
    LoadPicturesForVis(Options.File, hooks);

    FVis = std::make_unique<THeadlessVis>(FSoftAG);
    FVis->OnMessage = [](const std::string& s) {
        std::fflush(stdout);
        std::fprintf(stderr, "visualization: %s\n", s.c_str());
    };
    if (!FVis->Open(Options.File)) {
        Error = "visualization '" + Options.File + "' not opened";
        FVis.reset();
        return false;
    }
    for (const auto& [object, k] : Options.Clicks)
        if (!FVis->ScheduleClick(object, k, Error)) {
            FVis.reset();
            return false;
        }
    return true;
}

void TVisRun::BeforeCycle(uint64_t K) {
    if (FVis)
        FVis->BeforeCycle(K);
}

void TVisRun::AfterCycle(uint64_t K) {
    if (FVis)
        FVis->AfterCycle(K);
}

} // namespace korvo::cli
