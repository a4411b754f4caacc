// Scenario results as JUnit XML, the report format CI servers read: one testsuite per scenario
// file, one testcase per test, a failure (checks) or an error (compile or runtime error) with the
// failure text as its message and the history table as its body.
#pragma once

#include "scenario/scenario_runner.h"

#include <string>
#include <vector>

namespace korvo {

struct TJUnitSuite {
    std::string Name;      // the scenario file as given
    std::string Timestamp; // ISO 8601 without time zone (UTC), e.g. 2026-12-13T02:45:00
    std::vector<TScenarioResult> Results;
};

// The present time in the form of TJUnitSuite::Timestamp.
std::string JUnitTimestampNow();
std::string JUnitXml(const std::vector<TJUnitSuite>& Suites);
// Writes the report through a temporary file; false with Error on a write error.
bool WriteJUnitReport(const std::string& Path, const std::vector<TJUnitSuite>& Suites, std::string& Error);

} // namespace korvo
