// Operands that do not lie in a frame: direct addresses used inside a called POU (absolute bytes of
// the data memory) and VAR_IN_OUT variables, whose slot holds a reference to the caller's variable.
// Every load and store through a reference reaches the variable itself, so forcing, the input and
// output buffers and the memory notifications see the real address.
// Hot path: no allocation and no string work unless an error is raised.
#include "softplc/runtime_messages.h"
#include "softplc/soft_plc.h"

namespace korvo {

namespace {

[[noreturn]] void Fail(const char* msg) {
    throw ERuntimeError(msg);
}

// Bytes an operand of an elementary type occupies (a BOOL its byte).
int32_t OperandBytes(int32_t type) {
    const int32_t i = TableIndex(type);
    if (i < IECTYPEFIRST || i > IECTYPELAST)
        Fail(rtmsg::UnexpectedBytecode);
    const int32_t bits = IECTYPES[size_t(i)].DataSize;
    return bits <= 8 ? 1 : bits / 8;
}

} // namespace

// As OperandAddress (which is inline in execution.cpp): a byte of frame MemBase.
int32_t TSoftAG::FrameAddress(const TAWLCommand& cmd, int32_t bytes) const {
    if (uint32_t(cmd.MemBase) > MemBasesNum)
        Fail(rtmsg::MemoryOutOfRange);
    const int64_t a = int64_t(MemBases[size_t(MemBasesNum - cmd.MemBase)].Base) + cmd.ByteAdr;
    if (cmd.ByteAdr < 0 || a < 0 || a + bytes > DMEMSIZE)
        Fail(rtmsg::MemoryOutOfRange);
    return int32_t(a);
}

int32_t TSoftAG::IndirectAddress(const TAWLCommand& cmd, int32_t bytes, uint8_t& bit) const {
    int32_t adr;
    switch (cmd.Source()) {
    case SRC_ABSOLUTE:
        adr = cmd.ByteAdr;
        bit = cmd.BitAdr;
        break;
    case SRC_REFERENCE: {
        const int32_t slot = FrameAddress(cmd, REFERENCE_BYTES);
        const uint16_t ref = uint16_t(Data->DMemory[size_t(slot)] | (Data->DMemory[size_t(slot) + 1] << 8));
        if (!ReferenceTarget(ref, adr, bit))
            Fail(rtmsg::UnboundReference);
        break;
    }
    default:
        Fail(rtmsg::UnexpectedBytecode);
    }
    if (adr < 0 || int64_t(adr) + bytes > DMEMSIZE)
        Fail(rtmsg::MemoryOutOfRange);
    return adr;
}

void TSoftAG::BindReference(const TAWLCommand& cmd) {
    const int32_t bytes = OperandBytes(cmd.DataType);
    uint8_t bit = cmd.BitAdr;
    const int32_t target =
        cmd.Source() == SRC_MEMORY ? FrameAddress(cmd, bytes) : IndirectAddress(cmd, bytes, bit);
    const int64_t slot = int64_t(MemBases[MemBasesNum].Base) + cmd.OpdWord0;
    if (slot + REFERENCE_BYTES > DMEMSIZE)
        Fail(rtmsg::MemoryOutOfRange);
    const uint16_t ref = MakeReference(target, cmd.DataType == TR_BOOL ? bit : 0);
    StoreByte(int32_t(slot), uint8_t(ref));
    StoreByte(int32_t(slot + 1), uint8_t(ref >> 8));
}

} // namespace korvo
