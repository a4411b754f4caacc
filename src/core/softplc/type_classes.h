// What instruction execution needs to know of a type: its class for the run-time checks, how
// many bytes an operand load reads and a store writes, its range. Shared by the instruction
// semantics (execution.cpp) and the decoder of the fast run loop, so both read one table.
#pragma once

#include "model/date_time.h"
#include "model/plc_types.h"

#include <cstdint>
#include <cstring>

namespace korvo::typeclass {

// Type classes of the CR and operand checks.
// C_REAL and C_DATE come last: their stores check the type (see OP_ST).
enum TClass : uint8_t { C_EMPTY, C_BIT, C_NUM, C_TIME, C_SLIT, C_FB, C_OTHER, C_REAL, C_DATE };

// By slot: IEC table index 0..19, 20 the untyped literal, 21 the empty CR, 22 anything else
// (function block types).
struct TTypeInfo {
    TClass cls;
    uint8_t read;  // bytes an operand load reads (0: nothing)
    uint8_t store; // bytes a store writes (DataSize div 8); 0xFF: ask the type list
    bool sign;
    uint8_t cut;    // NOT/ROL/ROR/SHL cut the result to this many bits (0: keep 64)
    uint8_t width;  // DataSize for ROL/ROR (0: use 64)
    int64_t lo, hi; // CheckRange; lo > hi: no value is in range
};

inline constexpr int SLOT_SLIT = 20, SLOT_EMPTY = 21, SLOT_OTHER = 22;
inline constexpr int64_t kNone = 1; // lo of a type without range (hi 0)

inline constexpr TTypeInfo kTypes[23] = {
    {C_BIT, 1, 0, false, 1, 1, 0, 1},                         // BOOL (stored as a bit)
    {C_BIT, 1, 1, false, 8, 8, 0, 255},                       // BYTE
    {C_BIT, 2, 2, false, 16, 16, 0, 65535},                   // WORD
    {C_BIT, 4, 4, false, 32, 32, 0, 4294967295LL},            // DWORD
    {C_BIT, 0, 8, false, 0, 64, kNone, 0},                    // LWORD
    {C_NUM, 1, 1, true, 0, 8, -128, 127},                     // SINT
    {C_NUM, 2, 2, true, 0, 16, -32768, 32767},                // INT
    {C_NUM, 4, 4, true, 0, 32, -2147483648LL, 2147483647LL},  // DINT
    {C_NUM, 0, 8, true, 0, 64, kNone, 0},                     // LINT
    {C_NUM, 1, 1, false, 0, 8, 0, 255},                       // USINT
    {C_NUM, 2, 2, false, 0, 16, 0, 65535},                    // UINT
    {C_NUM, 4, 4, false, 0, 32, 0, 4294967295LL},             // UDINT
    {C_NUM, 0, 8, false, 0, 64, kNone, 0},                    // ULINT
    {C_REAL, 4, 4, false, 0, 32, kNone, 0},                   // REAL (the bits of a float)
    {C_REAL, 8, 8, false, 0, 64, kNone, 0},                   // LREAL (the bits of a double)
    {C_TIME, 4, 4, true, 0, 32, -2147483648LL, 2147483647LL}, // TIME
    {C_DATE, 4, 4, true, 0, 32, -719162, 2932896},            // DATE (days)
    {C_DATE, 4, 4, false, 0, 32, 0, 86399999},                // TIME_OF_DAY (ms of the day)
    {C_DATE, 8, 8, true, 0, 64, DT_MIN_MS, DT_MAX_MS},        // DATE_AND_TIME (ms)
    {C_OTHER, 0, 0, false, 0, 0, kNone, 0},                   // STRING
    {C_SLIT, 8, 4, false, 0, 32, INT64_MIN, INT64_MAX},       // untyped literal
    {C_EMPTY, 0, 0, false, 0, 0, kNone, 0},                   // empty CR
    {C_FB, 0, 0xFF, false, 0, 0, kNone, 0},                   // function block types
};

static_assert(kTypes[DT_DATE].lo == DATE_MIN_DAYS && kTypes[DT_DATE].hi == DATE_MAX_DAYS);
static_assert(kTypes[DT_TIME_OF_DAY].hi == MS_PER_DAY - 1);

inline int Slot(int32_t t) {
    const uint32_t i = uint32_t(-int64_t(t) - 1);
    if (i < uint32_t(IECTYPECOUNT))
        return int(i);
    return t == TR_SLITERAL ? SLOT_SLIT : t == TR_CR_EMPTY ? SLOT_EMPTY : SLOT_OTHER;
}

inline bool InRange(int64_t v, const TTypeInfo& ti) {
    return v >= ti.lo && v <= ti.hi;
}
inline bool BoolLike(int32_t t) {
    return t == TR_BOOL || t == TR_SLITERAL;
}

// Reads a value of type slot s at p (s.read bytes), zero- or sign-extended to 64 bits.
inline int64_t ReadTyped(const uint8_t* p, int s, uint8_t bit) {
    const TTypeInfo& ti = kTypes[s];
    uint64_t v;
    switch (ti.read) {
    case 1:
        v = p[0];
        if (s == DT_BOOL)
            return (v >> (bit & 7)) & 1;
        return ti.sign ? int64_t(int8_t(v)) : int64_t(v);
    case 2: {
        uint16_t x;
        std::memcpy(&x, p, 2);
        return ti.sign ? int64_t(int16_t(x)) : int64_t(x);
    }
    case 4: {
        uint32_t x;
        std::memcpy(&x, p, 4);
        return ti.sign ? int64_t(int32_t(x)) : int64_t(x);
    }
    case 8:
        std::memcpy(&v, p, 8);
        return int64_t(v);
    default:
        return 0;
    }
}

// Operations a "(" may defer to its ")".
inline bool Deferrable(uint16_t op) {
    return (op >= OP_AND && op <= OP_XOR) || (op >= OP_ADD && op <= OP_LT) || op == OP_MOD ||
           (op >= OP_ROL && op <= OP_SHR);
}

} // namespace korvo::typeclass
