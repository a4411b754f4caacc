// A scenario file: tests that drive an IL program (and optionally a plant model) on the virtual
// clock and check what it must do. This is the parsed form, before names are bound to a
// compiled project.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvo {

// A place in a scenario file, counted from 1 (0: unknown).
struct TScenarioPos {
    int Line = 0;
    int Column = 0;
};

// A value as written: a TOML boolean, integer, float, or a string holding an IL literal.
struct TScenarioValue {
    enum class TKind : uint8_t { Bool, Int, Real, Literal };
    TKind Kind = TKind::Bool;
    bool Bool = false;
    int64_t Int = 0;
    double Real = 0;
    std::string Literal;
    TScenarioPos Pos;
};

// NAME = VALUE: a variable (A.B for an instance member) or a direct address with its value.
struct TScenarioAssign {
    std::string Name;
    TScenarioValue Value;
    TScenarioPos Pos; // of the name
};

// One entry of steps: either a point in time (at / cycle) with writes, checks, presses, forces
// and releases, or a window (within) in which the checks must hold once.
struct TScenarioStep {
    TScenarioPos Pos;
    bool Within = false;
    bool ByCycle = false; // "cycle = K" instead of "at"
    uint64_t AtUs = 0;    // at: time in microseconds
    uint64_t Cycle = 0;   // cycle = K (from 1)
    uint64_t FromUs = 0;  // within: window start
    uint64_t ToUs = 0;    // within: window end
    std::vector<TScenarioAssign> Set, Expect, Force;
    std::vector<std::string> Release;
    std::vector<std::string> Click;
};

struct TScenarioTest {
    std::string Name;
    TScenarioPos Pos;
    uint64_t DurationUs = 0; // 0: to the last step
    std::vector<TScenarioStep> Steps;
    std::vector<std::vector<TScenarioAssign>> Never;  // after no cycle do all of a group hold
    std::vector<std::vector<TScenarioAssign>> Always; // after every cycle every entry holds
};

struct TScenarioFile {
    std::string Path;                 // as given
    std::string Project;              // resolved against the file's folder; empty when Sources
    std::vector<std::string> Sources; // resolved against the file's folder
    uint32_t TickMs = 10;
    std::string Plant; // as written; empty: none
    std::vector<TScenarioTest> Tests;
};

// A bad scenario file: where and why.
struct TScenarioError {
    std::string File;
    TScenarioPos Pos;
    std::string Reason;
    // "FILE:LINE:COLUMN: REASON" (without the parts that are unknown).
    std::string Text() const;
};

} // namespace korvo
