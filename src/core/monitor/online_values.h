// Online values: for each line executed in the current cycle, the CR after it, per POU, for the
// editor's line annotations in step mode. A connector of the soft PLC; register it after the
// watch window. Records raw values (no string work per line); texts are made on request.
// Cleared at the start of every cycle, on reset and when the soft PLC leaves step mode.
#pragma once

#include "softplc/soft_plc.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvo {

class TOnlineValues final : public ISoftAGConnector {
public:
    explicit TOnlineValues(TSoftAG& softAG) : FSoftAG(softAG), FErrors(softAG.RuntimeErrors) {}

    void NotifyModeChange() override;
    void NotifyMemChange(int32_t, int32_t, int32_t, int32_t) override {}
    void NotifyCRChange() override {}
    void NotifyPOUChange() override;
    void NotifyStep(TCycle WasCycle) override;
    void NotifyCycle() override {}
    void NotifyCodeChange() override { Clear(); }

    struct TLineValue {
        int32_t Line = -1;    // source line from 0
        int32_t DataType = 0; // CR type reference
        TUS64 Value{};
        // The instruction's memory operand after the line ran (stored, compared, added ...);
        // OperandType 0 when the line has none worth showing (LD, jumps, calls, literals).
        int32_t OperandType = 0;
        uint8_t OperandBit = 0;
        TUS64 Operand{};
        std::string Text() const;        // "INT 42", "BOOL 1", "TIME t#1s"; the type alone for an empty CR
        std::string OperandText() const; // "42", "1", "t#1s"; empty without an operand
    };
    // The lines of POU pou executed in this cycle, in line order (the latest value per line).
    std::vector<TLineValue> Lines(int32_t pou) const;
    bool Empty() const { return FCount == 0; }
    void Clear();
    // Forgets the values and the remembered positions and starts following from the soft PLC's
    // present position, as if newly attached: for a viewer that stopped feeding the
    // notifications for a while.
    void Restart();

private:
    struct TPos {
        int32_t POU = -1;
        int32_t Line = -1;
        int32_t OpAdr = -1; // absolute byte of the memory operand, -1 for none
        int32_t OpType = 0;
        uint8_t OpBit = 0;
    };
    // A line's slot: its value counts only when Stamp is the present FStamp, so clearing at
    // every cycle start touches no slot.
    struct TSlot {
        uint32_t Stamp = 0;
        TLineValue Value;
    };
    // Per POU, what each instruction shows, worked out once from its code: the source line (as
    // the soft PLC reports it for that instruction pointer) and the memory operand, if any.
    struct TInstrInfo {
        int32_t Line = -1;
        int32_t ByteAdr = 0;
        int32_t OpType = 0; // 0: no operand shown
        int32_t MemBase = 0;
        int32_t Bytes = 0;
        uint8_t Bit = 0;
    };
    struct TCodeInfo {
        const TPOUDesc* POU = nullptr; // what the table was made for
        const TAWLCommand* Code = nullptr;
        size_t Size = 0;
        uint16_t CmdCount = 0;
        int32_t LastLine = -1; // the line of an instruction pointer past the code
        std::vector<TInstrInfo> Instr;
    };
    const TCodeInfo* CodeInfo(int32_t pou) const;
    void Record(const TPos& at, const TCR& cr);
    void Forget(const TPos& at);
    // The present position of the running level with its operand.
    TPos Here(uint16_t level) const;
    TSoftAG& FSoftAG;
    mutable std::vector<TCodeInfo> FCode;    // per POU index, made on first use
    std::vector<std::vector<TSlot>> FValues; // per POU index, per line
    uint32_t FStamp = 1;
    size_t FCount = 0;
    std::array<TPos, MAX_CALLED_POU_COUNT + 1> FAt{}; // per call level: the position before the step
    uint16_t FLevel = 0;                              // call level before the step
    uint16_t FLive = 0;                               // call level at the last POU change
    uint64_t FErrors = 0;                             // run-time errors seen so far
};

} // namespace korvo
