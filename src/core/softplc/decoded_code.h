// The bytecode of a POU decoded once for the fast run loop: each instruction's handler, operand
// (frame, byte offset, bit, constant value), type and source line, so executing it needs no
// table look-up or operand decoding. A decoded instruction names the handler that may run it;
// whatever a handler cannot prove at run time (another CR type, a range, a notification someone
// subscribed to) it leaves to the generic instruction code, which defines every operation.
#pragma once

#include "model/plc_types.h"

#include <cstdint>
#include <vector>

namespace korvo {

// Handlers. Suffixes: _B a BOOL memory bit, _MS/_MU a signed/unsigned memory operand of 1, 2 or 4
// bytes, _C a typed constant, _L an untyped literal (checked against the CR type at run time).
#define KORVO_FAST_HANDLERS(X)                                                                               \
    X(H_GENERIC) /* the generic instruction code (also: the end of the code) */                              \
    X(H_LD_B)                                                                                                \
    X(H_LD_MS)                                                                                               \
    X(H_LD_MU)                                                                                               \
    X(H_LD_C) X(H_AND_B) X(H_AND_MU) X(H_AND_C) X(H_AND_L) X(H_OR_B) X(H_OR_MU) X(H_OR_C) X(H_OR_L)          \
        X(H_XOR_B) X(H_XOR_MU) X(H_XOR_C) X(H_XOR_L) X(H_ADD_MS) X(H_ADD_MU) X(H_ADD_C) X(H_ADD_L)           \
            X(H_SUB_MS) X(H_SUB_MU) X(H_SUB_C) X(H_SUB_L) X(H_MUL_MS) X(H_MUL_MU) X(H_MUL_C) X(H_MUL_L)      \
                X(H_DIV_MS) X(H_DIV_MU) X(H_DIV_C) X(H_DIV_L) X(H_MOD_MS) X(H_MOD_MU) X(H_MOD_C) X(H_MOD_L)  \
                    X(H_GT_B) X(H_GT_MS) X(H_GT_MU) X(H_GT_C) X(H_GT_L) X(H_GE_B) X(H_GE_MS) X(H_GE_MU)      \
                        X(H_GE_C) X(H_GE_L) X(H_EQ_B) X(H_EQ_MS) X(H_EQ_MU) X(H_EQ_C) X(H_EQ_L) X(H_NE_B)    \
                            X(H_NE_MS) X(H_NE_MU) X(H_NE_C) X(H_NE_L) X(H_LE_B) X(H_LE_MS) X(H_LE_MU)        \
                                X(H_LE_C) X(H_LE_L) X(H_LT_B) X(H_LT_MS) X(H_LT_MU) X(H_LT_C) X(H_LT_L)      \
                                    X(H_ST_B) X(H_ST_BC) X(H_ST_M) X(H_JMP) X(H_JMPC) X(H_OPEN) X(H_CLOSE)   \
                                        X(H_PUSHFRAME) X(H_PUSHFB) X(H_POPFRAME) X(H_CALL)

enum TFastHandler : uint8_t {
#define KORVO_FAST_ENUM(name) name,
    KORVO_FAST_HANDLERS(KORVO_FAST_ENUM)
#undef KORVO_FAST_ENUM
        H_COUNT
};

// Source lines the run loop compares to find line boundaries: library code has none, and the
// record after the last instruction stands for the end of the code.
inline constexpr int32_t kLibraryLine = INT32_MIN;
inline constexpr int32_t kEndOfCodeLine = INT32_MIN + 1;

struct TDecodedCmd {
    uint8_t Handler = H_GENERIC;
    uint8_t Bit = 0;   // bit number of a BOOL operand; shift of a 1/2-byte operand (32 - 8 * bytes)
    uint8_t Flip = 0;  // 1: negate the operand (N), or the condition of JMPC
    uint8_t Frame = 0; // memory frame, counted back from the top frame
    int16_t Type = 0;  // type reference of the operand
    uint8_t Slot = 0;  // its row of the type table
    uint8_t Bytes = 0; // bytes a store writes
    int32_t Line = 0;  // source line (kLibraryLine in library code)
    int32_t Ofs = 0;   // byte offset in the frame; jump target; size of a pushed frame
    int64_t Value = 0; // constant operand; deferred action of "("
};
static_assert(sizeof(TDecodedCmd) == 24);

// Decodes one instruction of code with `count` records and the given constant memory.
TDecodedCmd DecodeCommand(const TAWLCommand& cmd, uint32_t count, const uint8_t* constMem, uint32_t constSize,
                          bool library);

// The decoded code of every POU of a project, by POU index, made when the program is loaded and
// checked against the POU's code on every entry (made again if the code was replaced).
class TDecodedCache {
public:
    // Decodes every POU of the project (nothing for null).
    void Load(const TProjectDesc* project);
    void Clear() { FEntries.clear(); }
    // The decoded code (count + 1 records, the last the end of the code) of the POU with the given
    // index; its cached copy when that was made from this very code.
    const TDecodedCmd* Get(int32_t pouIndex, const TPOUDesc& pou, uint32_t count, const uint8_t* constMem,
                           uint32_t constSize);

private:
    struct TEntry {
        const TPOUDesc* POU = nullptr;
        const TAWLCommand* Code = nullptr;
        uint32_t Count = 0;
        const uint8_t* Const = nullptr;
        uint32_t ConstSize = 0;
        bool Library = false;
        std::vector<TDecodedCmd> Cmds;
    };
    std::vector<TEntry> FEntries;
};

} // namespace korvo
