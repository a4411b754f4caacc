// The stack machine that runs one function's rule code: registers WR1 (last value) and WR2
// (the one before), a five-entry stack, PLC operands through the outside view, object fields
// through the object list. Allocates nothing.
#pragma once

#include "visualization/rule_code.h"
#include "visualization/vis_objects.h"

namespace korvo {

class IVisHost;
class IVisPLC;

namespace rulemsg {
inline constexpr const char* BadFieldId = "Fehler in Feld-ID";
inline constexpr const char* IfWithoutEndif = "SDL-error: IF without an ENDIF";
inline constexpr const char* ElseWithoutEndif = "SDL-error: ELSE without an ENDIF";
} // namespace rulemsg

// What one run read from the soft PLC and whether it had any effect, so that a caller can tell
// that running it again would do the same nothing: when the run had no effect, nothing else
// changed the objects since, and the bytes it read still hold the same values.
struct TRuleRunTrace {
    static constexpr int MaxReads = 16;
    bool Effects = false;  // wrote to the soft PLC, changed an object, showed a message or beeped
    bool Overflow = false; // read more different bytes than are kept
    // Counted up at every effect as it happens (before a write reaches the soft PLC, whose
    // notifications may run other functions in the middle of this one); may be null.
    uint64_t* Changes = nullptr;
    int Reads = 0;
    int32_t Adr[MaxReads] = {};
    uint8_t Value[MaxReads] = {};
};

// Runs Code once from command 0. Null Code does nothing; a null PLC reads 0 and takes no
// writes; a null Host shows nothing and does not beep. Trace, when given, is filled in.
void ExecuteRuleCode(const TRuleCode* Code, const TObjList& AllObjects, IVisPLC* PLC, IVisHost* Host,
                     TRuleRunTrace* Trace = nullptr);

} // namespace korvo
