// Visualization window logic: loading, events, idle action, hit testing, reset.
#include "visualization/simulator.h"

#include "visualization/description_scanner.h"
#include "visualization/rule_machine.h"

#include <algorithm>
#include <filesystem>

namespace korvo {

namespace fs = std::filesystem;

// Nothing is loaded until SetInfoFile.
TSimulator::TSimulator(IVisHost& Host, const TPictureLibrary* Pictures) : FHost(Host), FPictures(Pictures) {}

// If making the path absolute fails, the name is kept as given. The old description is dropped and
// the generation bumped before reading, so memos and the settled state are invalidated even when
// loading fails.
bool TSimulator::SetInfoFile(const std::string& AInfoFile) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(AInfoFile), ec);
    FInfoFile = ec ? AInfoFile : p.lexically_normal().string();
    FDesc = TVisDescription{};
    ++FStateGen;
    ReportSettled();
    std::vector<std::string> lines;
    if (!fs::is_regular_file(FInfoFile, ec) || !ReadSDFFileLines(FInfoFile, lines)) {
        FHost.ShowMessage(vismsg::FileNotFound(FInfoFile));
        return false;
    }
    TSDFError err;
    bool ok = false;
    try {
        ok = LoadSDFLines(lines, TVisContext{FPictures, &FHost}, FDesc, err);
    } catch (const std::exception&) { // out of memory on an absurd file
        err = {0, "file too large", false};
    }
    if (!ok) {
        FHost.ShowMessage(FormatSDFError(FInfoFile, err));
        // After a parse error the partly built description is discarded, and the idle list is
        // rebuilt from the empty one, which also clears the CPU functions.
        FDesc = TVisDescription{};
        BuildIdleList();
        return false;
    }
    BuildIdleList();
    return true;
}

// Entries follow the window's child order. A group contributes only its direct animated-picture
// members. A timer is listed even without an onTimer function, and any timer with FTimeOut >= 0
// marks the list as timed.
void TSimulator::BuildIdleList() {
    FIdleList.clear();
    FIdleTimers = false;
    ++FStateGen;
    const TodUnknown* cpu = FDesc.FODCPU;
    FCPUFn[0] = cpu ? cpu->GetFunctionByName(visfn::OnInputChange) : nullptr;
    FCPUFn[1] = cpu ? cpu->GetFunctionByName(visfn::OnOutputChange) : nullptr;
    FCPUFn[2] = cpu ? cpu->GetFunctionByName(visfn::OnMemChange) : nullptr;
    if (!FDesc.FWindow)
        return;
    auto picture = [this](TodUnknown* o) {
        FIdleList.push_back({o, o->GetFunctionByName(visfn::OnChange), false});
    };
    for (const auto& child : FDesc.FWindow->FChildren) {
        TodUnknown* c = child.get();
        switch (c->FObjType) {
        case OTDYNAMICPIC:
            picture(c);
            break;
        case OTGROUP:
            for (const auto& member : static_cast<TodGroup*>(c)->FChildren)
                if (member->FObjType == OTDYNAMICPIC)
                    picture(member.get());
            break;
        case OTTIMER:
            FIdleList.push_back({c, c->GetFunctionByName(visfn::OnTimer), true});
            FIdleTimers = FIdleTimers || static_cast<TodTimer*>(c)->FTimeOut >= 0;
            break;
        default:
            break;
        }
    }
}

std::string TSimulator::Caption() const {
    if (FDesc.FWindow && !FDesc.FWindow->FTitle.empty())
        return FDesc.FWindow->FTitle;
    return fs::path(FInfoFile).filename().string();
}

// Only direct children of the window are returned; TEXT objects inside groups are not.
std::vector<TSimulator::TTextLabel> TSimulator::TextLabels() const {
    std::vector<TTextLabel> labels;
    if (!FDesc.FWindow)
        return labels;
    for (const auto& c : FDesc.FWindow->FChildren)
        if (c->FObjType == OTTEXT) {
            const auto* t = static_cast<const TodText*>(c.get());
            labels.push_back({t->FLeft, t->FTop, t->FText});
        }
    return labels;
}

void TSimulator::Paint(IVisCanvas& Canvas) {
    if (FDesc.FWindow)
        FDesc.FWindow->Paint(Canvas, {0, 0, PaintWidth(), PaintHeight()});
}

// The picture is redrawn only when marked invalid, and the mark is cleared first. With no window,
// a shared empty image is returned.
const TVisImage& TSimulator::Image() {
    static const TVisImage empty;
    if (!FDesc.FWindow)
        return empty;
    if (FDesc.FWindow->FIsInvalid) {
        FDesc.FWindow->FIsInvalid = false;
        TImageCanvas c(FDesc.FWindow->FBitmap);
        FDesc.FWindow->RenderTo(c, {0, 0, PaintWidth(), PaintHeight()});
    }
    return FDesc.FWindow->FBitmap;
}

// Names are compared in upper case, and the first of duplicate names wins.
TodUnknown* TSimulator::FindObject(const std::string& Name) const {
    const std::string u = VisUpper(Name);
    for (TodUnknown* o : FDesc.FAllObjects)
        if (o->FObjName == u)
            return o;
    return nullptr;
}

void TSimulator::Reset() {
    for (TodUnknown* o : FDesc.FAllObjects)
        o->Reset();
    ++FStateGen;
    ReportSettled();
}

// The trace only feeds FStateGen during the run. The final increment makes every run count as a
// change, even one with no effect.
void TSimulator::ProcessRule(const TRuleCode* RuleCode) {
    TRuleRunTrace trace;
    trace.Changes = &FStateGen;
    ExecuteRuleCode(RuleCode, FDesc.FAllObjects, FSoftAG, &FHost, &trace);
    ++FStateGen;
}

bool TSimulator::RunFunction(const TodUnknown* Obj, const char* Name) {
    return RunResolved(Obj ? Obj->GetFunctionByName(Name) : nullptr);
}

// At the nesting limit the function is skipped but still reports true. The message appears once
// per outermost chain, because the flag clears when the depth returns to 0. The generation is
// bumped so nothing counts as settled.
bool TSimulator::RunResolved(const TFunction* f) {
    if (!f)
        return false;
    // A function that keeps changing what notifies it would recurse without end.
    if (FRunDepth >= MaxRunNesting) {
        if (!FNestingReported) {
            FNestingReported = true;
            FHost.ShowMessage(vismsg::NestingTooDeep);
        }
        ++FStateGen;
        return true;
    }
    ++FRunDepth;
    ProcessRule(f->FCode.get());
    if (--FRunDepth == 0)
        FNestingReported = false;
    return true;
}

void TSimulator::CheckPicture(TodUnknown* Obj, const TFunction* onChange) {
    auto* d = static_cast<TodDynamicPic*>(Obj);
    if (d->FOnScreen == d->FCurrentPic)
        return;
    // FOnScreen is updated before onChange runs, so a picture change made by the function itself
    // is seen by the next idle action.
    d->FOnScreen = d->FCurrentPic;
    RunResolved(onChange);
}

void TSimulator::FullIdleAction() {
    if (!FProject || !FDesc.FWindow)
        return;
    TodWindow* w = FDesc.FWindow.get();
    // The tick is read only when a timer runs; IdleAction compares FIdleTick only in that case.
    const uint32_t tick = FIdleTimers ? FHost.GetTickCount() : 0;
    {
        const uint64_t gen = FStateGen;
        // Functions run here may not add or remove objects, so the list stays valid.
        for (const TIdleEntry& e : FIdleList) {
            if (!e.Timer) {
                CheckPicture(e.Obj, e.Fn);
                continue;
            }
            auto* t = static_cast<TodTimer*>(e.Obj);
            if (t->FTimeOut >= 0) {
                const uint32_t now = FHost.GetTickCount();
                // A timer is due once FTimeOut ticks have passed since FLastCount. The sum is
                // taken in 64 bits so it cannot wrap in 32 bits.
                if (uint64_t(now) >= uint64_t(t->FLastCount) + uint64_t(t->FTimeOut)) {
                    t->FLastCount = now;
                    RunResolved(e.Fn);
                }
            }
        }
        // Nothing ran: every picture is as shown and no timer is due until the clock moves on.
        FIdleStable = FStateGen == gen;
        FIdleGen = FStateGen;
        FIdleTick = tick;
        ReportSettled();
    }
    if (w->FIsInvalid)
        FHost.RepaintNeeded();
}

// A memo holds only with skipping on, an unchanged generation, a soft PLC, and every recorded byte
// still at its value. If byte 3 was read as 1 and now reads 0, the function runs again.
bool TSimulator::MemoHolds(const TRunMemo& m) const {
    if (!FSkipRepeats || !m.Valid || m.Gen != FStateGen || !FSoftAG)
        return false;
    for (int i = 0; i < m.Reads.Reads; ++i)
        if (FSoftAG->GetMemory_IQBuf(m.Reads.Adr[i]) != m.Reads.Value[i])
            return false;
    return true;
}

// k comes from the byte offset divided by 16: 0..15 gives onInputChange, 16..31 onOutputChange,
// 32..47 onMemChange (offset 20 gives k = 1). At the nesting limit or without a PLC, the run goes
// through RunResolved and the memo is forgotten.
void TSimulator::RunOnMemChange(int k) {
    const TFunction* f = FCPUFn[k];
    if (!f)
        return;
    TRunMemo& memo = FCPUMemo[k];
    if (FRunDepth >= MaxRunNesting || !FSoftAG) {
        memo.Valid = false;
        RunResolved(f);
        return;
    }
    if (MemoHolds(memo))
        return; // it would read the same and change nothing again
    TRuleRunTrace trace;
    trace.Changes = &FStateGen;
    ++FRunDepth;
    ExecuteRuleCode(f->FCode.get(), FDesc.FAllObjects, FSoftAG, &FHost, &trace);
    if (--FRunDepth == 0)
        FNestingReported = false;
    // Only a run that had no effect and recorded every read is remembered. Its Gen equals the
    // generation before the run, since no effect bumped it.
    if (trace.Effects || trace.Overflow) {
        memo.Valid = false;
    } else {
        memo.Valid = true;
        memo.Gen = FStateGen;
        memo.Reads = trace;
    }
}

// The search runs backward over the whole object list, grouped pictures included, so the
// last-listed object wins. A picture without the function does not hide one beneath it.
TodDynamicPic* TSimulator::HitTest(int32_t X, int32_t Y, const char* Name) const {
    const TObjList& all = FDesc.FAllObjects;
    for (size_t i = all.size(); i-- > 0;) {
        if (all[i]->FObjType != OTDYNAMICPIC)
            continue;
        auto* d = static_cast<TodDynamicPic*>(all[i]);
        if (d->GetAbsPos().Contains(X, Y) && d->GetFunctionByName(Name))
            return d;
    }
    return nullptr;
}

bool TSimulator::MouseDown(int32_t X, int32_t Y) {
    TodDynamicPic* d = HitTest(X, Y, visfn::OnMouseDown);
    if (!d)
        return false;
    RunFunction(d, visfn::OnMouseDown);
    IdleAction();
    return true;
}

bool TSimulator::MouseUp(int32_t X, int32_t Y) {
    TodDynamicPic* d = HitTest(X, Y, visfn::OnMouseUp);
    if (d) {
        RunFunction(d, visfn::OnMouseUp);
        IdleAction();
    }
    // The drag ends on every mouse-up, whether or not a function ran.
    FDrag.End();
    return d != nullptr;
}

std::vector<std::string> CollectSimFiles(const std::string& DataDir) {
    std::vector<std::string> files;
    std::error_code ec;
    // A directory error stops the scan, and the files found so far are returned.
    for (fs::directory_iterator it(DataDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        if (VisUpper(it->path().extension().string()) == ".SDF")
            files.push_back(fs::absolute(it->path(), ec).lexically_normal().string());
    }
    // Names equal apart from case are ordered by their exact text, which keeps the order fixed.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = VisUpper(a), ub = VisUpper(b);
        return ua != ub ? ua < ub : a < b;
    });
    return files;
}

std::string ReadSDFTitle(const std::string& AInfoFile, IVisHost* Host) {
    std::vector<std::string> lines;
    // An unreadable file gives "" and shows no message; a scan error is shown only when Host is
    // given.
    if (!ReadSDFFileLines(AInfoFile, lines))
        return "";
    bool failed = false;
    TSDFError err;
    std::string title = ScanSDFTitle(lines, failed, err);
    if (failed && Host)
        Host->ShowMessage(FormatSDFError(AInfoFile, err));
    return title;
}

} // namespace korvo
