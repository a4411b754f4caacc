// The active forces as the user names them: a variable of the main program (instance members
// as A.B) or, where no variable lies there, the direct address (%IX0.1, %QW2, %MB40); with the
// type and the forced value as text. And the hint that says how to write a value of a type.
#pragma once

#include "softplc/soft_plc.h"

#include <string>
#include <vector>

namespace korvo {

struct TForceEntry {
    TSoftAG::TForce Force;
    std::string Name;     // "START", "CNT.COUNT", "%QX0.1"
    std::string TypeName; // "BOOL", "INT"
    std::string Value;    // as the watch window shows it in decimal: "1", "-5", "t#1s"
};

// Every active force, in the order they were set.
std::vector<TForceEntry> ListForces(const TSoftAG& ag, const TProjectDesc& project);

// The direct address of a byte (and bit) of the data memory for a type: %I, %Q or %M area,
// X with the bit for BOOL, else B, W, D or L by the type's size.
std::string DirectAddressName(int32_t adr, uint8_t bit, int32_t dataType);

// What a force value of the type looks like, for the value dialog:
// BOOL "TRUE or FALSE (1 or 0)", TIME "a duration such as T#1s500ms", INT "-32768 to 32767 ...".
std::string ForceValueHint(int32_t dataType);
// A forced value as the watch window shows it ("1", "-5", "t#1s", "2.5", "TOD#06:30:00"); the
// text reads back to the same value as a force value.
std::string ForceValueText(int32_t dataType, int64_t value);

} // namespace korvo
