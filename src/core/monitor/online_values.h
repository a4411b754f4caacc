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
    // A line's value; it counts only when Stamp is the present FStamp, so clearing at every
    // cycle start touches no slot.
    struct TSlot {
        uint32_t Stamp = 0;
        int16_t DataType = 0;
        int16_t OperandType = 0;
        uint8_t OperandBit = 0;
        TUS64 Value{};
        TUS64 Operand{};
    };
    // A position: the slot of its line (-1 for none) and its memory operand.
    struct TPos {
        int32_t POU = -1;
        int32_t Slot = -1;
        int32_t OpAdr = -1; // absolute byte of the memory operand, -1 for none
        int16_t OpType = 0;
        uint8_t OpBit = 0;
    };
    // Per POU, what each instruction shows, worked out once from its code: the slot of its source
    // line (as the soft PLC reports it for that instruction pointer) and the memory operand.
    struct TInstrInfo {
        int32_t Slot = -1;
        int32_t ByteAdr = 0;
        int16_t OpType = 0; // 0: no operand shown
        uint8_t Source = 0; // SRC_MEMORY, SRC_ABSOLUTE or SRC_REFERENCE
        uint8_t MemBase = 0;
        uint8_t Bytes = 0;
        uint8_t Bit = 0;
    };
    struct TCodeInfo {
        uint32_t Checked = 0;          // FCheck when last found to fit the code
        const TPOUDesc* POU = nullptr; // what the table was made for
        const TAWLCommand* Code = nullptr;
        size_t Size = 0;
        uint16_t CmdCount = 0;
        int32_t LastSlot = -1; // the slot of an instruction pointer past the code
        std::vector<TInstrInfo> Instr;
        uint32_t FirstSlot = 0; // the POU's lines in FSlots
        uint32_t Lines = 0;
    };
    const TCodeInfo* CodeInfo(int32_t pou);
    void Record(const TPos& at, const TCR& cr);
    void Forget(const TPos& at);
    // The present position of the running level with its operand, into at.
    void Here(uint16_t level, TPos& at);
    void HereChecked(uint16_t level, TPos& at);
    TSoftAG& FSoftAG;
    // Per POU index, made on first use; checked against the code again after a code change,
    // a restart and at every cycle start (FCheck moves on).
    std::vector<TCodeInfo> FCode;
    uint32_t FCheck = 1;
    std::vector<TSlot> FSlots; // the lines of every POU seen, POU after POU
    uint32_t FStamp = 1;
    size_t FCount = 0;
    std::array<TPos, MAX_CALLED_POU_COUNT + 1> FAt{}; // per call level: the position before the step
    uint16_t FLevel = 0;                              // call level before the step
    uint16_t FLive = 0;                               // call level at the last POU change
    uint64_t FErrors = 0;                             // run-time errors seen so far
};

} // namespace korvo
