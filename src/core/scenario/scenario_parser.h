// Reading a scenario file (TOML). Everything that can be checked without the program is checked
// here: syntax, keys, value kinds, times; names are bound later against the compiled project.
#pragma once

#include "scenario/scenario.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvo {

// Parses the text of the file Path (Path names it in errors and anchors relative paths).
// False with Error on the first problem.
bool ParseScenario(std::string_view Text, const std::string& Path, TScenarioFile& File,
                   TScenarioError& Error);
// Reads and parses a file; a file that cannot be read is an error without a line.
bool LoadScenarioFile(const std::string& Path, TScenarioFile& File, TScenarioError& Error);

// "<number><ms|s|min|h>" (the number may have a fraction) or an IL duration literal (T#1s500ms)
// to microseconds. False with a reason when the text is no time.
bool ParseScenarioTime(std::string_view Text, uint64_t& Us, std::string& Reason);

} // namespace korvo
