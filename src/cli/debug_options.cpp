/*
 * Collects the --break and --force options of a run, checks their form, and once the project has
 * compiled resolves them against it and hands them to the soft PLC. Add only stores the text, so a
 * bad file name or variable is reported later by Apply. Apply needs the compiled POU list and its
 * code lines, so it runs after compiling and before the first cycle. ReportBreak is asked after
 * each cycle and prints the stop line. Breakpoint lines are counted from 1 in options and output
 * but from 0 in FSet and in the PLC's source line.
 */
#include "debug_options.h"

#include "softplc/force_target.h"

#include <cstdio>

namespace korvo::cli {

namespace {

// Text after the last '/' or '\', so both separators work: "src\\m.il" and "src/m.il" both give
// "m.il"; a name without either comes back whole.
std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string TDebugOptions::Add(const std::string& opt, const std::string& value) {
    if (opt == "--break") {
        const size_t colon = value.rfind(':');
        const std::string line = colon == std::string::npos ? "" : value.substr(colon + 1);
        if (colon == 0 || line.empty() || line.size() > 9 ||
            line.find_first_not_of("0123456789") != std::string::npos || std::stol(line) < 1)
            return "expected FILE:LINE with LINE from 1, got '" + value + "'";
        FBreaks.push_back(TBreak{value.substr(0, colon), int32_t(std::stol(line))});
        return {};
    }
    // Split at the first '=', so a value may itself hold '=': "A=B=1" gives name "A", value "B=1".
    // An empty name or an empty value is refused.
    const size_t eq = value.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == value.size())
        return "expected NAME=VALUE, got '" + value + "'";
    FForces.push_back(TForceOpt{value.substr(0, eq), value.substr(eq + 1)});
    return {};
}

std::string TDebugOptions::Apply(TSoftAG& ag, const TProjectDesc& project) {
    for (const TBreak& b : FBreaks) {
        // The file as given, else the user source with that file name.
        std::string file;
        // Only user sources (Compiled not set) are matched. An exact file name is tried first, and
        // a base name only when that finds nothing; in both loops the last matching POU wins.
        for (const auto& pou : project.POUList)
            if (pou && !pou->Compiled && pou->FileName == b.File)
                file = pou->FileName;
        if (file.empty())
            for (const auto& pou : project.POUList)
                if (pou && !pou->Compiled && BaseNameOf(pou->FileName) == BaseNameOf(b.File))
                    file = pou->FileName;
        if (file.empty())
            return "--break: no source file '" + b.File + "'";
        if (!LineHoldsCode(project, file, b.Line - 1))
            return "--break: line " + std::to_string(b.Line) + " of " + b.File + " holds no instruction";
        FSet.Set(file, b.Line - 1);
    }
    // The set is attached only when at least one breakpoint resolved, so a run without --break
    // never installs one.
    if (!FSet.Empty())
        ag.SetBreakpoints(&FSet);
    for (const TForceOpt& f : FForces) {
        TForceTarget t;
        std::string error;
        int64_t v = 0;
        // A force needs both a resolved target and a value that parses for that target's data
        // type; the first failing force stops Apply, and forces after it are not applied.
        if (!ResolveForceTarget(project, f.Name, t, error) || !ParseForceValue(t.DataType, f.Value, v, error))
            return "--force " + f.Name + ": " + error;
        if (std::string e = ag.Force(t.Adr, t.Bit, t.DataType, v); !e.empty())
            return "--force " + f.Name + ": " + e;
    }
    return {};
}

// Prints nothing and returns false when the PLC did not stop at a breakpoint. A POU index that is
// out of range or points to an empty slot prints the file as "?".
bool TDebugOptions::ReportBreak(const TSoftAG& ag, const TProjectDesc& project, uint64_t cycle) const {
    if (!ag.BreakHit())
        return false;
    const int32_t pou = ag.GetSourcePOU();
    std::string file = "?";
    if (pou >= 0 && size_t(pou) < project.POUList.size() && project.POUList[size_t(pou)])
        file = BaseNameOf(project.POUList[size_t(pou)]->FileName);
    // The PLC's 0-based source line is printed plus 1, to match the line given to --break.
    std::printf("break at %s line %d in cycle %llu\n", file.c_str(), ag.GetSourceLine() + 1,
                (unsigned long long)cycle);
    return true;
}

} // namespace korvo::cli
