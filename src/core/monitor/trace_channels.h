// What the trend view and whole-run recordings record: the analyzer's BOOL signals by default,
// and any variable or direct address named by the user (numeric ones become trend rows).
#pragma once

#include "monitor/trace_recorder.h"

#include <string>
#include <vector>

namespace korvo {

// The analyzer's automatic signals: the main program's BOOL variables and those of its
// instances (at most 15), named with dotted paths.
std::vector<TTraceChannel> DefaultTraceChannels(const TProjectDesc& project);

// A variable of the main program (A.B for instance members) or a direct address (%IX0.1, %IW2,
// %QW0, %MD4). False with the message for unknown names and types that cannot be recorded.
bool ResolveTraceChannel(const TProjectDesc& project, const std::string& name, TTraceChannel& channel,
                         std::string& error);

// Splits "a,b,c" (spaces around names allowed) and resolves every name; false at the first
// failure.
bool ResolveTraceChannels(const TProjectDesc& project, const std::string& list,
                          std::vector<TTraceChannel>& channels, std::string& error);

} // namespace korvo
