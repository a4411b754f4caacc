// What to force, by name: a variable of the main program (instance members as A.B, as the watch
// window names them) or a direct address (%IX0.1, %QB2, %MW4); and the value text of a force.
#pragma once

#include "model/plc_types.h"

#include <cstdint>
#include <string>

namespace korvo {

struct TForceTarget {
    int32_t Adr = 0; // absolute byte in the data memory
    uint8_t Bit = 0;
    int32_t DataType = 0;
};

// False with error set for an unknown name, an instance without member, a bad address.
bool ResolveForceTarget(const TProjectDesc& project, const std::string& name, TForceTarget& target,
                        std::string& error);
// An IL literal for the type: 0/1/TRUE/FALSE for BOOL, integers (16#.., 2#.., 8#.., signed),
// T#.. for TIME, a real or integer number for REAL and LREAL (value: the bits of the float or
// double), D#.., TOD#.., DT#.. for the date types; a typed literal must have the target's type.
// The range is checked by Force.
bool ParseForceValue(int32_t DataType, const std::string& text, int64_t& value, std::string& error);

// Bytes a forced or written value of the type covers (1 for BOOL); 0 for types that cannot be
// forced (STRING, function block instances).
int ForceValueBytes(int32_t DataType);
// The value, as ParseForceValue gives it, lies in the type's range: 0 or 1 for BOOL, the bits of a
// float for REAL, a date from 0001-01-01 to 9999-12-31, a time of day before 24:00.
bool ForceValueInRange(int32_t DataType, int64_t Value);

} // namespace korvo
