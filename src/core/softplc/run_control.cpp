// Run control: Clock (input phase, one source line, output phase), Cycle and the stepping commands.
// Every loop here ends when Clock caught a runtime error or the soft PLC was switched off.
#include "softplc/runtime_messages.h"
#include "softplc/soft_plc.h"

namespace korvo {

// The input phase. It refuses to start without a valid main POU. It then puts level 1 back on the
// main program, empties the current result and makes frame 0 start at byte 0. It latches the input
// buffer into the data memory and switches to PROG. The program's first instruction runs in this
// same Clock through ClockCmd.
void TSoftAG::StartCycle() {
    TSoftAGData& D = *Data;
    const TProjectDesc* P = D.ProjectDesc;
    if (!P || P->MainPOU < 0 || size_t(P->MainPOU) >= P->POUList.size() || !P->POUList[size_t(P->MainPOU)])
        throw ERuntimeError(rtmsg::NoProgram);
    RunningPOUNum = 1;
    EnterLevel(1, P->MainPOU);
    SendNotifyPOUChange();
    D.CR[1]->DataType = TR_CR_EMPTY;
    MemBasesNum = 0;
    MemBases[0].Base = 0;
    FFrameTop[0] = MemBases[0].Base + MemBases[0].Size;
    D.IPNum = 1;
    D.IP[1] = 0;
    FCycleCmds = 0;
    // Each input byte, direct or latched, is copied here. Observers get a single memory
    // notification for the start of the input area, not one per byte.
    for (int i = 0; i < NUME; ++i)
        D.DMemory[size_t(FIRSTE + i)] = D.IBuf[size_t(i)];
    SendNotifyMemChange(FIRSTE, 0, 8, 0);
    D.Cycle = PROG;
    ClockCmd();
}

// The output phase: the output area of the data memory goes out to QBuf. DATAREAD then makes the
// next Clock start a new cycle.
void TSoftAG::EndCycle() {
    TSoftAGData& D = *Data;
    D.CR[1]->DataType = TR_CR_EMPTY;
    for (int i = 0; i < NUMA; ++i)
        D.QBuf[size_t(i)] = D.DMemory[size_t(FIRSTA + i)];
    SendNotifyMemChange(FIRSTA, 0, 8, 0);
    D.Cycle = DATAREAD;
}

// The position is read before SetMode, so it names the instruction that failed. Step mode stops
// run mode at that instruction.
void TSoftAG::ReportRuntimeError(const ERuntimeError& e) {
    ++RuntimeErrors;
    FLastError.Message = e.what();
    FLastError.POU = GetSourcePOU();
    FLastError.Line = GetSourceLine();
    SetMode(MM_STEP);
    if (FReporter)
        FReporter->ShowRuntimeError(std::string("Runtime error: ") + e.what());
}

// One step of the DATAREAD, PROG, DATAWRITE cycle; when the PLC is off it does nothing and reports
// success. A caught runtime error is recorded and makes it return false. Step observers always get
// the phase from before the step, so they can tell which boundary was crossed.
bool TSoftAG::Clock() {
    const TCycle was = Data->Cycle;
    FBreakHit = false;
    switch (FMode) {
    case MM_OFF:
        return true;
    case MM_RUN: {
        ++CmdCounter;
        const uint32_t now = FTicks->TickCount();
        // In run mode CmdPSec becomes the number of Clock calls counted over a window of at least
        // 1000 ticks since LastCmdStatTime.
        if (TicksSince(now, LastCmdStatTime) >= 1000) {
            CmdPSec = CmdCounter;
            CmdCounter = 0;
            LastCmdStatTime = now;
        }
        break;
    }
    case MM_STEP:
        break;
    }
    bool ok = true;
    try {
        switch (Data->Cycle) {
        case DATAREAD:
            StartCycle();
            break;
        case PROG:
            RunLine();
            break;
        case DATAWRITE:
            EndCycle();
            break;
        }
    } catch (const ERuntimeError& e) {
        ok = false;
        ReportRuntimeError(e);
    }
    // A breakpoint halts only after a step that succeeded and left the PLC on.
    if (FBreakpoints && ok && FMode != MM_OFF && AtBreakpoint()) {
        FBreakHit = true;
        SetMode(MM_STEP);
    }
    SendNotifyStep(was);
    return ok;
}

// Repeats until the cycle is back at DATAREAD, so one call finishes the current cycle through its
// output phase. In run mode the whole program phase goes to RunProgram; every other phase is
// clocked step by step. An error or a breakpoint stops it early.
void TSoftAG::Cycle() {
    if (FMode == MM_OFF)
        return;
    do {
        if (FMode == MM_RUN && Data->Cycle == PROG) {
            if (!RunProgram() || FBreakHit)
                return;
        } else if (!Clock() || FBreakHit) {
            return;
        }
    } while (FMode != MM_OFF && Data->Cycle != DATAREAD);
}

// Runs one Clock, then keeps clocking while the call level is deeper than at the start, so a call
// runs to its end as one step.
void TSoftAG::StepOver() {
    if (FMode != MM_STEP)
        return;
    const uint16_t level = RunningPOUNum;
    do {
        if (!Clock() || FBreakHit)
            return;
    } while (FMode != MM_OFF && RunningPOUNum > level);
}

// At the main level there is no caller to return to, so the rest of the cycle is run instead.
// Otherwise it clocks until the level drops below the starting one.
void TSoftAG::StepOut() {
    if (FMode != MM_STEP)
        return;
    if (RunningPOUNum <= 1) {
        Cycle();
        return;
    }
    const uint16_t level = RunningPOUNum;
    do {
        if (!Clock() || FBreakHit)
            return;
    } while (FMode != MM_OFF && RunningPOUNum >= level);
}

void TSoftAG::StepCommand(bool into) {
    if (FMode == MM_STEP) {
        if (into)
            Clock();
        else
            StepOver();
        return;
    }
    SetMode(MM_STEP);
    // The level is checked against 1..MAX_CALLED_POU_COUNT before LevelIsLibrary indexes FLevel.
    // Clocking through library levels makes stepping halt only in user code.
    while (FMode == MM_STEP && RunningPOUNum >= 1 && RunningPOUNum <= MAX_CALLED_POU_COUNT &&
           LevelIsLibrary())
        if (!Clock())
            return;
}

} // namespace korvo
