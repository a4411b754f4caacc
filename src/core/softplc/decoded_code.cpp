// Decoding bytecode for the fast run loop. A record gets a specialised handler only where its
// operand source, type and modifiers are ones that handler knows; everything else (calls,
// returns, conversions, REAL and LREAL, GET_TIME, operand sources added later) keeps H_GENERIC.
#include "softplc/decoded_code.h"

#include "softplc/type_classes.h"

#include <algorithm>

namespace korvo {

namespace {

using namespace typeclass;

// Operand kinds, in the order of each operation's handlers.
enum TKind : uint8_t { K_B, K_MS, K_MU, K_C, K_L, K_NONE };

// kind stays K_NONE when no specialised handler can take the operand; d collects the operand
// fields the handler will read.
struct TOperand {
    TKind kind = K_NONE;
    TDecodedCmd d;
};

// A memory operand's frame and offset; false where the generic code must judge the address.
bool MemoryOperand(const TAWLCommand& cmd, TDecodedCmd& d) {
    // MemBase must fit the uint8_t Frame field and the byte offset must lie in 0..DMEMSIZE;
    // anything else returns false, so the record stays H_GENERIC and OperandAddress raises the
    // error at run time.
    if (cmd.Source() != SRC_MEMORY || cmd.MemBase < 0 || cmd.MemBase > 255 || cmd.ByteAdr < 0 ||
        cmd.ByteAdr > DMEMSIZE)
        return false;
    d.Frame = uint8_t(cmd.MemBase);
    d.Ofs = cmd.ByteAdr;
    return true;
}

// Returns K_NONE, and so H_GENERIC, for any operand the fast handlers do not cover; otherwise
// fills type, slot and either a memory address or the constant value.
TOperand DecodeOperand(const TAWLCommand& cmd, const uint8_t* constMem, uint32_t constSize) {
    TOperand o;
    const int32_t type = cmd.DataType;
    const int s = Slot(type);
    // Slots beyond SLOT_SLIT get no fast handling.
    if (s > SLOT_SLIT)
        return o;
    const TTypeInfo& ti = kTypes[s];
    // REAL operands go through RealOperation in the generic code, and a type that reads 0 bytes
    // has no value to load.
    if (ti.cls == C_REAL || ti.read == 0)
        return o;
    const bool negate = (cmd.Modifiers & MOD_N) != 0;
    // N is only valid on a BOOL-like operand; the generic code raises OperandNotBool for the rest.
    if (negate && !BoolLike(type))
        return o; // fails: the generic code says why
    o.d.Type = int16_t(type);
    o.d.Slot = uint8_t(s);
    switch (cmd.Source()) {
    case SRC_MEMORY:
        // Memory operands must be 1, 2 or 4 bytes wide to match the _MS/_MU handlers, and an
        // untyped literal never comes from memory.
        if (s == SLOT_SLIT || ti.read > 4 || !MemoryOperand(cmd, o.d))
            return o;
        if (s == DT_BOOL) {
            // Only the bit's position within its byte is kept, 0..7; Flip applies N when the
            // handler reads it.
            o.d.Bit = uint8_t(cmd.BitAdr & 7);
            o.d.Flip = negate ? 1 : 0;
            o.kind = K_B;
        } else {
            // This is a shift, not a bit number: a 2-byte operand gives 32 - 16 = 16, a 1-byte one
            // 24, a 4-byte one 0.
            o.d.Bit = uint8_t(32 - 8 * ti.read);
            o.kind = ti.sign ? K_MS : K_MU;
        }
        return o;
    case SRC_CONST: {
        // Checked in 64 bits so that a large OpdLong cannot wrap. A null constant memory or an
        // operand reaching past it is left to the generic code, which raises UnexpectedBytecode.
        if (!constMem || uint64_t(cmd.OpdLong) + ti.read > constSize)
            return o;
        // The constant is read once, here, so N can be folded in: a TRUE constant with N is stored
        // as 0.
        int64_t v = ReadTyped(constMem + cmd.OpdLong, s, cmd.BitAdr);
        if (negate)
            v = (v & 1) ? 0 : 1;
        o.d.Value = v;
        o.kind = s == SLOT_SLIT ? K_L : K_C;
        return o;
    }
    default:
        return o;
    }
}

// The handler of an operation on an operand of the given kind, or H_GENERIC. Typed operands are
// taken only where the operand's class allows the operation with a CR of the same type.
uint8_t OperationHandler(uint16_t op, TKind kind, TClass cls) {
    if (kind == K_NONE)
        return H_GENERIC;
    // Only a typed operand's class is checked here; an untyped literal is checked against the CR
    // type by its handler at run time.
    const bool typed = kind != K_L;
    switch (op) {
    case OP_LD: {
        // Indexed by TKind (K_B 0 … K_L 4); a literal loads through H_LD_C, since d already
        // carries its value and type.
        constexpr uint8_t h[] = {H_LD_B, H_LD_MS, H_LD_MU, H_LD_C, H_LD_C};
        return h[kind];
    }
    case OP_AND:
    case OP_OR:
    case OP_XOR: {
        // Bitwise operations need a bit-class operand; signed memory operands are excluded. The
        // zeros in the table equal H_GENERIC, the enum's first value.
        if ((typed && cls != C_BIT) || kind == K_MS)
            return H_GENERIC;
        constexpr uint8_t h[3][5] = {{H_AND_B, 0, H_AND_MU, H_AND_C, H_AND_L},
                                     {H_OR_B, 0, H_OR_MU, H_OR_C, H_OR_L},
                                     {H_XOR_B, 0, H_XOR_MU, H_XOR_C, H_XOR_L}};
        // The row assumes AND, OR and XOR are opcodes 16 apart, in that order.
        return h[(op - OP_AND) >> 4][kind];
    }
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_MOD: {
        const bool timeOK = op == OP_ADD || op == OP_SUB;
        // A BOOL bit never takes part in arithmetic, and a TIME operand is accepted only for ADD
        // and SUB.
        if (kind == K_B || (typed && cls != C_NUM && !(timeOK && cls == C_TIME)))
            return H_GENERIC;
        constexpr uint8_t h[5][5] = {{0, H_ADD_MS, H_ADD_MU, H_ADD_C, H_ADD_L},
                                     {0, H_SUB_MS, H_SUB_MU, H_SUB_C, H_SUB_L},
                                     {0, H_MUL_MS, H_MUL_MU, H_MUL_C, H_MUL_L},
                                     {0, H_DIV_MS, H_DIV_MU, H_DIV_C, H_DIV_L},
                                     {0, H_MOD_MS, H_MOD_MU, H_MOD_C, H_MOD_L}};
        // MOD gets row 4 by name rather than by its distance from OP_ADD.
        const int row = op == OP_MOD ? 4 : (op - OP_ADD) >> 4;
        return h[row][kind];
    }
    case OP_GT:
    case OP_GE:
    case OP_EQ:
    case OP_NE:
    case OP_LE:
    case OP_LT: {
        // Comparisons accept bit, numeric and TIME operands, including a BOOL memory bit.
        if (typed && cls != C_BIT && cls != C_NUM && cls != C_TIME)
            return H_GENERIC;
        constexpr uint8_t h[6][5] = {
            {H_GT_B, H_GT_MS, H_GT_MU, H_GT_C, H_GT_L}, {H_GE_B, H_GE_MS, H_GE_MU, H_GE_C, H_GE_L},
            {H_EQ_B, H_EQ_MS, H_EQ_MU, H_EQ_C, H_EQ_L}, {H_NE_B, H_NE_MS, H_NE_MU, H_NE_C, H_NE_L},
            {H_LE_B, H_LE_MS, H_LE_MU, H_LE_C, H_LE_L}, {H_LT_B, H_LT_MS, H_LT_MU, H_LT_C, H_LT_L}};
        return h[(op - OP_GT) >> 4][kind];
    }
    default:
        return H_GENERIC;
    }
}

// Starts from d, which already holds the line; any case it cannot cover returns d unchanged, so
// the record stays H_GENERIC.
TDecodedCmd DecodeStore(const TAWLCommand& cmd, TDecodedCmd d) {
    TDecodedCmd m = d;
    if (!MemoryOperand(cmd, m))
        return d;
    const int s = Slot(cmd.DataType);
    m.Type = int16_t(cmd.DataType);
    // A BOOL store takes N as a flip of the stored bit and C as the conditional variant H_ST_BC.
    if (s == DT_BOOL) {
        m.Bit = uint8_t(cmd.BitAdr & 7);
        m.Flip = (cmd.Modifiers & MOD_N) ? 1 : 0;
        m.Handler = (cmd.Modifiers & MOD_C) ? H_ST_BC : H_ST_B;
        return m;
    }
    // User types, and C or N on a non-BOOL store, are left to the generic code.
    if (s >= IECTYPECOUNT || (cmd.Modifiers & (MOD_C | MOD_N)))
        return d;
    const TTypeInfo& ti = kTypes[s];
    // Date and REAL stores are excluded; only bit, numeric and TIME types qualify.
    if (ti.cls != C_BIT && ti.cls != C_NUM && ti.cls != C_TIME)
        return d;
    // Only power-of-two widths up to 8 are allowed; a width taken from a type description (0xFF)
    // is excluded.
    if (ti.store != 1 && ti.store != 2 && ti.store != 4 && ti.store != 8)
        return d;
    m.Bytes = ti.store;
    m.Slot = uint8_t(s);
    m.Handler = H_ST_M;
    return m;
}

} // namespace

TDecodedCmd DecodeCommand(const TAWLCommand& cmd, uint32_t count, const uint8_t* constMem, uint32_t constSize,
                          bool library) {
    TDecodedCmd d;
    // kLibraryLine keeps the run loop from finding line boundaries inside library code.
    d.Line = library ? kLibraryLine : cmd.SourceLine;
    const uint16_t op = cmd.Op();
    const TModifiers mods = cmd.Modifiers;
    // An opening parenthesis defers its operation. Value packs the opcode with the N flag in bit
    // 0, the same encoding Execute stores in CRActions. The conditional form stays generic.
    if (mods & MOD_B) {
        if (Deferrable(op) && !(mods & MOD_C)) {
            d.Handler = H_OPEN;
            d.Value = int64_t(op | ((mods & MOD_N) ? 1 : 0));
        }
        return d;
    }
    switch (op) {
    case OP_LD:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_GT:
    case OP_GE:
    case OP_EQ:
    case OP_NE:
    case OP_LE:
    case OP_LT:
    case OP_MOD: {
        // Conditional forms of these operations stay generic.
        if (mods & MOD_C)
            return d;
        TOperand o = DecodeOperand(cmd, constMem, constSize);
        const TClass cls = o.kind == K_NONE ? C_OTHER : kTypes[o.d.Slot].cls;
        const uint8_t h = OperationHandler(op, o.kind, cls);
        if (h == H_GENERIC)
            return d;
        // DecodeOperand does not set the line, so it is copied from d.
        o.d.Line = d.Line;
        o.d.Handler = h;
        return o.d;
    }
    case OP_ST:
        return DecodeStore(cmd, d);
    case OP_JMP:
        // A target equal to count is allowed: it lands on the end-of-code record.
        if (cmd.OpdWord0 > count)
            return d;
        d.Handler = (mods & MOD_C) ? H_JMPC : H_JMP;
        // Flip negates the JMPC condition.
        d.Flip = (mods & MOD_N) ? 1 : 0;
        d.Ofs = cmd.OpdWord0;
        return d;
    case OP_CLOSE:
        d.Handler = H_CLOSE;
        // Keeps BitAdr, which the generic CLOSE uses to read the popped CR.
        d.Bit = uint8_t(cmd.BitAdr & 7);
        return d;
    case OP_PUSHFRAME:
        d.Handler = H_PUSHFRAME;
        d.Value = int64_t(cmd.OpdLong);
        return d;
    case OP_PUSHFB:
        d.Handler = H_PUSHFB;
        d.Ofs = cmd.OpdWord0;
        d.Value = cmd.OpdWord1;
        return d;
    case OP_POPFRAME:
    case OP_POPFB:
        // Both pops share one handler, as they do in Control.
        d.Handler = H_POPFRAME;
        return d;
    case OP_CALLFUN:
    case OP_CALLFB:
        // Ofs is the POU index and Flip marks an FB call. Only FB calls keep the C and N
        // modifiers, because only they are conditional.
        d.Handler = H_CALL;
        d.Ofs = cmd.OpdWord0;
        d.Flip = op == OP_CALLFB ? 1 : 0;
        d.Bit = op == OP_CALLFB ? uint8_t(mods & (MOD_C | MOD_N)) : 0;
        return d;
    default:
        return d;
    }
}

void TDecodedCache::Load(const TProjectDesc* project) {
    FEntries.clear();
    if (!project)
        return;
    for (size_t i = 0; i < project->POUList.size(); ++i) {
        const TPOUDesc* pou = project->POUList[i].get();
        if (!pou)
            continue;
        // The count is capped at the code actually present, so decoding never reads past Code.
        const uint32_t count = std::min<uint32_t>(pou->CmdCount, uint32_t(pou->Code.size()));
        // A negative ConstMemSize counts as 0, and the size is capped at the buffer so constant
        // reads stay inside it.
        const uint32_t constSize =
            uint32_t(std::min<size_t>(size_t(std::max(pou->ConstMemSize, 0)), pou->ConstMem.size()));
        // Fills the cache in advance; later run-time Get calls with the same arguments return
        // these records.
        Get(int32_t(i), *pou, count, pou->ConstMem.data(), constSize);
    }
}

const TDecodedCmd* TDecodedCache::Get(int32_t pouIndex, const TPOUDesc& pou, uint32_t count,
                                      const uint8_t* constMem, uint32_t constSize) {
    // A negative index returns nullptr.
    if (pouIndex < 0)
        return nullptr;
    if (size_t(pouIndex) >= FEntries.size())
        FEntries.resize(size_t(pouIndex) + 1);
    TEntry& e = FEntries[size_t(pouIndex)];
    // A hit needs the same POU object, code buffer pointer, count, constant buffer, size and
    // library flag. A replaced code vector gets a new data pointer and is decoded again. A default
    // entry never matches, because its Cmds is empty.
    if (e.POU == &pou && e.Code == pou.Code.data() && e.Count == count && e.Const == constMem &&
        e.ConstSize == constSize && e.Library == pou.Compiled && !e.Cmds.empty())
        return e.Cmds.data();
    e.POU = &pou;
    e.Code = pou.Code.data();
    e.Count = count;
    e.Const = constMem;
    e.ConstSize = constSize;
    e.Library = pou.Compiled;
    // One record more than count; all start as H_GENERIC.
    e.Cmds.assign(size_t(count) + 1, TDecodedCmd{});
    for (uint32_t i = 0; i < count; ++i)
        e.Cmds[i] = DecodeCommand(pou.Code[i], count, constMem, constSize, e.Library);
    // The end record stays H_GENERIC, and its distinct line ends a line run at the end of the
    // code.
    e.Cmds[count].Line = kEndOfCodeLine; // H_GENERIC: the generic code ends the level
    return e.Cmds.data();
}

} // namespace korvo
