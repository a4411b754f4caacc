// Rule code execution.
#include "visualization/rule_machine.h"

#include "visualization/vis_host.h"

namespace korvo {

namespace {

// TMachine gathers what one run needs, so the helpers below share the object list, soft PLC, host
// and optional trace. It is built fresh for each ExecuteRuleCode call and keeps nothing between
// runs.
struct TMachine {
    const TObjList& Objects;
    IVisPLC* PLC;
    IVisHost* Host;
    TRuleRunTrace* Trace;

    void Effect() {
        if (Trace) {
            Trace->Effects = true;
            if (Trace->Changes)
                ++*Trace->Changes;
        }
    }
    // A message counts as an effect only when there is a host to show it. With a null Host a run
    // stays effect-free and can still be remembered as changing nothing.
    void Message(const char* Text) {
        if (Host) {
            Effect();
            Host->ShowMessage(Text);
        }
    }
    // Every read goes through here so that the trace records it. Without a PLC the value is 0 and
    // nothing is recorded.
    uint8_t Get(int32_t Index) {
        if (!PLC)
            return 0;
        const uint8_t v = PLC->GetMemory_IQBuf(Index);
        if (Trace)
            Remember(Index, v);
        return v;
    }
    // Each distinct index is kept once, with the value of its first read: reading 5, 6, 5 records
    // two entries. A seventeenth new index sets Overflow instead, and the caller then treats the
    // run as not reusable.
    void Remember(int32_t Index, uint8_t V) {
        for (int i = 0; i < Trace->Reads; ++i)
            if (Trace->Adr[i] == Index)
                return;
        if (Trace->Reads == TRuleRunTrace::MaxReads) {
            Trace->Overflow = true;
            return;
        }
        Trace->Adr[Trace->Reads] = Index;
        Trace->Value[Trace->Reads] = V;
        ++Trace->Reads;
    }
    // A PLC write counts as an effect whether or not the byte actually changes.
    void Set(int32_t Index, uint8_t V) {
        if (PLC) {
            Effect();
            PLC->SetMemory_IQBuf(Index, V);
        }
    }

    // Multi-byte operands are assembled low byte first: 0x34 at adr and 0x12 at adr+1 give 0x1234
    // for size 16. A bit operand uses only the low three bits of its bit number.
    int32_t ReadPLC(const TRuleCommand& c) {
        const int32_t adr = c.W1();
        switch (c.B4()) {
        case 1:
            return (Get(adr) >> (c.B3() & 7)) & 1;
        case 8:
            return Get(adr);
        case 16:
            return Get(adr) | (Get(adr + 1) << 8);
        default: // 32, and 64 of which the upper half contributes nothing
            return static_cast<int32_t>(uint32_t(Get(adr)) | (uint32_t(Get(adr + 1)) << 8) |
                                        (uint32_t(Get(adr + 2)) << 16) | (uint32_t(Get(adr + 3)) << 24));
        }
    }

    // Only bit 0 of V matters for a bit store, so V = 6 clears the bit. A size that is not 1, 8,
    // 16, 32 or 64 writes nothing.
    void WritePLC(const TRuleCommand& c, int32_t V) {
        const int32_t adr = c.W1();
        const uint32_t u = static_cast<uint32_t>(V);
        switch (c.B4()) {
        case 1: {
            const uint8_t mask = static_cast<uint8_t>(1u << (c.B3() & 7));
            // A bit store reads the byte first (and so traces it), then writes it back with only
            // that bit changed. Bit 3 uses mask 0x08.
            const uint8_t b = Get(adr);
            Set(adr, static_cast<uint8_t>((u & 1) ? (b | mask) : (b & ~mask)));
            break;
        }
        case 8:
            Set(adr, static_cast<uint8_t>(u));
            break;
        case 16:
            Set(adr, static_cast<uint8_t>(u));
            Set(adr + 1, static_cast<uint8_t>(u >> 8));
            break;
        case 32:
        case 64:
            for (int i = 0; i < 4; ++i)
                Set(adr + i, static_cast<uint8_t>(u >> (8 * i)));
            // A 64-bit store zero-fills the upper four bytes, matching the read, which ignores
            // them.
            if (c.B4() == 64)
                for (int i = 4; i < 8; ++i)
                    Set(adr + i, 0);
            break;
        default:
            break;
        }
    }

    // An index past the end of the list gives null, so field access falls through to the error
    // message.
    TodUnknown* Object(const TRuleCommand& c) {
        const size_t i = c.W2();
        return i < Objects.size() ? Objects[i] : nullptr;
    }

    // False for an unknown field identifier (message shown, Out untouched).
    bool ReadField(const TRuleCommand& c, int32_t& Out) {
        // The built-in field id maps to the current picture of an animated picture or the move
        // position of a group. Any other object type falls through to the message. Ordinary fields
        // need an id below both FieldIdBuiltIn and the field count.
        TodUnknown* o = Object(c);
        const uint16_t id = c.W1();
        if (o && id == FieldIdBuiltIn) {
            if (o->FObjType == OTDYNAMICPIC) {
                Out = static_cast<TodDynamicPic*>(o)->FCurrentPic;
                return true;
            }
            if (o->FObjType == OTGROUP) {
                Out = static_cast<TodGroup*>(o)->FMovePos;
                return true;
            }
        } else if (o && id < FieldIdBuiltIn && id < o->FFields.size()) {
            Out = o->FFields[id]->Value;
            return true;
        }
        Message(rulemsg::BadFieldId);
        return false;
    }

    // Unlike PLC writes, a field write counts as an effect only when the value differs. The setter
    // runs either way.
    void WriteField(const TRuleCommand& c, int32_t V) {
        TodUnknown* o = Object(c);
        const uint16_t id = c.W1();
        if (o && id == FieldIdBuiltIn) {
            if (o->FObjType == OTDYNAMICPIC) {
                auto* d = static_cast<TodDynamicPic*>(o);
                if (d->FCurrentPic != V)
                    Effect();
                d->SetCurrentPic(V);
                return;
            }
            if (o->FObjType == OTGROUP) {
                auto* g = static_cast<TodGroup*>(o);
                if (g->FMovePos != V)
                    Effect();
                g->SetMovePos(V);
                return;
            }
        } else if (o && id < FieldIdBuiltIn && id < o->FFields.size()) {
            if (o->FFields[id]->Value != V)
                Effect();
            o->FFields[id]->Value = V;
            return;
        }
        Message(rulemsg::BadFieldId);
    }
};

// Arithmetic is done in uint32_t and converted back here, so overflow wraps modulo 2^32:
// 0x7FFFFFFF + 1 gives -2147483648.
int32_t Wrap(uint32_t v) {
    return static_cast<int32_t>(v);
}

// Index after the RCELSE/RCENDIF (StopAtElse) or RCENDIF matching the conditional before
// From, or -1 when RCEND comes first.
int32_t SkipConditional(const TRuleCode& Code, int32_t From, bool StopAtElse) {
    // nesting counts the RCIFs passed since From, so inner ELSE/ENDIF pairs are skipped and only
    // one at depth 0 matches. Starting after "IF a", the sequence IF b, ENDIF, ELSE goes to depth
    // 1, back to 0, then stops after the ELSE.
    int32_t nesting = 0;
    // The scan is bounded by the code size, so a block with no RCEND still ends with -1.
    for (int32_t i = From; i < RuleCodeCommands; ++i) {
        switch (Code.Commands[static_cast<size_t>(i)].Cmd) {
        case RCIF:
            ++nesting;
            break;
        case RCELSE:
            if (StopAtElse && nesting == 0)
                return i + 1;
            break;
        case RCENDIF:
            if (nesting == 0)
                return i + 1;
            --nesting;
            break;
        case RCEND:
            return -1;
        default:
            break;
        }
    }
    return -1;
}

} // namespace

void ExecuteRuleCode(const TRuleCode* Code, const TObjList& AllObjects, IVisPLC* PLC, IVisHost* Host,
                     TRuleRunTrace* Trace) {
    if (!Code)
        return;
    TMachine m{AllObjects, PLC, Host, Trace};
    // Each load moves wr1 into wr2, so a binary operation computes wr2 op wr1: load 7, load 3,
    // RCSUB gives 4.
    int32_t wr1 = 0, wr2 = 0;
    int32_t stack[5] = {0, 0, 0, 0, 0};
    int32_t pc = 0;
    // pc is advanced before the command runs, so jumps assign the next index directly. The loop
    // ends on RCEND, past the last command, or on a failed skip.
    while (pc >= 0 && pc < RuleCodeCommands) {
        const TRuleCommand& c = Code->Commands[static_cast<size_t>(pc)];
        ++pc;
        switch (c.Cmd) {
        case RCLOADLITERAL:
            wr2 = wr1;
            wr1 = c.I;
            break;
        case RCLOADFROMCPU:
            wr2 = wr1;
            wr1 = m.ReadPLC(c);
            break;
        case RCLOADFROMOBJ:
            wr2 = wr1;
            // For an unknown field wr1 keeps its old value, which has already been copied into
            // wr2, so both registers then hold it.
            m.ReadField(c, wr1);
            break;
        case RCSTORETOCPU:
            m.WritePLC(c, wr1);
            break;
        case RCSTORETOOBJ:
            m.WriteField(c, wr1);
            break;
        case RCNOT:
            wr1 = wr1 == 0 ? 1 : 0;
            break;
        case RCTESTEQUAL:
            wr1 = wr2 == wr1;
            break;
        case RCTESTBIGGER:
            wr1 = wr2 > wr1;
            break;
        case RCTESTBIGEQU:
            wr1 = wr2 >= wr1;
            break;
        case RCTESTSMALLER:
            wr1 = wr2 < wr1;
            break;
        case RCTESTSMEQU:
            wr1 = wr2 <= wr1;
            break;
        case RCAND:
            wr1 = wr2 & wr1;
            break;
        case RCOR:
            wr1 = wr2 | wr1;
            break;
        case RCXOR:
            wr1 = wr2 ^ wr1;
            break;
        case RCSHIFTLEFT:
            wr1 = Wrap(static_cast<uint32_t>(wr2) << (wr1 & 31));
            break;
        case RCSHIFTRIGHT:
        case RCSHIFTRIGHTZF:
            // Both right shifts shift the unsigned value, so zeros come in from the left: -8 >> 1
            // gives 2147483644.
            wr1 = Wrap(static_cast<uint32_t>(wr2) >> (wr1 & 31));
            break;
        case RCADD:
            wr1 = Wrap(static_cast<uint32_t>(wr2) + static_cast<uint32_t>(wr1));
            break;
        case RCSUB:
            wr1 = Wrap(static_cast<uint32_t>(wr2) - static_cast<uint32_t>(wr1));
            break;
        case RCMUL:
            wr1 = Wrap(static_cast<uint32_t>(wr2) * static_cast<uint32_t>(wr1));
            break;
        // A push moves every entry down one place, and the fifth entry is lost. A pop goes into
        // wr2, so the next operation combines the popped value with the group's result in wr1.
        case RCPUSH:
            for (int i = 4; i > 0; --i)
                stack[i] = stack[i - 1];
            stack[0] = wr1;
            break;
        case RCPOP:
            wr2 = stack[0];
            for (int i = 0; i < 4; ++i)
                stack[i] = stack[i + 1];
            break;
        case RCIF:
            // A zero condition jumps past the matching ELSE, or past the ENDIF when there is none.
            // Reaching RCELSE by running means the THEN branch finished, so it jumps past the
            // ENDIF. RCENDIF itself does nothing.
            if (wr1 == 0) {
                pc = SkipConditional(*Code, pc, true);
                if (pc < 0) {
                    // A missing ENDIF stops the run; effects already made stay.
                    m.Message(rulemsg::IfWithoutEndif);
                    return;
                }
            }
            break;
        case RCELSE:
            pc = SkipConditional(*Code, pc, false);
            if (pc < 0) {
                m.Message(rulemsg::ElseWithoutEndif);
                return;
            }
            break;
        case RCBELL:
            if (Host) {
                m.Effect();
                Host->Beep();
            }
            break;
        case RCEND:
            return;
        default:
            break; // RCENDIF, RCTESTUNEQUAL and unknown codes
        }
    }
}

} // namespace korvo
