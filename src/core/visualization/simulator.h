// The non-widget part of a visualization window: loads a description, runs its functions on
// mouse events, timers and soft PLC memory changes, resets it, finds the object under the
// mouse, and tells the widget what to show. The Qt window owns one TSimulator, implements
// IVisHost and IVisCanvas, and forwards the soft PLC's notifications.
#pragma once

#include "model/plc_types.h"
#include "visualization/description_loader.h"
#include "visualization/magnetic_drag.h"
#include "visualization/picture_library.h"
#include "visualization/rule_machine.h"
#include "visualization/vis_host.h"

#include <functional>
#include <string>
#include <vector>

namespace korvo {

// Event function names, compared in upper case.
namespace visfn {
inline constexpr const char* OnMouseDown = "ONMOUSEDOWN";
inline constexpr const char* OnMouseUp = "ONMOUSEUP";
inline constexpr const char* OnChange = "ONCHANGE";
inline constexpr const char* OnTimer = "ONTIMER";
inline constexpr const char* OnInputChange = "ONINPUTCHANGE";
inline constexpr const char* OnOutputChange = "ONOUTPUTCHANGE";
inline constexpr const char* OnMemChange = "ONMEMCHANGE";
} // namespace visfn

namespace vismsg {
inline std::string FileNotFound(const std::string& Path) {
    return "Datei '" + Path + "' nicht gefunden!";
}
inline constexpr const char* NestingTooDeep = "SDL-error: functions nested too deeply (max. 64)";
} // namespace vismsg

class TSimulator {
public:
    static constexpr int MaxRunNesting = 64;

    explicit TSimulator(IVisHost& Host, const TPictureLibrary* Pictures = &PictureLibrary());

    // Loads the description. On a missing file or an error in it the message is shown, the
    // objects are freed and false is returned: the caller discards the window.
    bool SetInfoFile(const std::string& AInfoFile);
    void SetProject(const TProjectDesc* AProject) {
        if (AProject != FProject)
            FProject = AProject;
    }
    void SetSoftAG(IVisPLC* PLC) {
        FSoftAG = PLC;
        ++FStateGen;
        ReportSettled();
    }
    bool IsLoaded() const { return FDesc.FWindow != nullptr; }

    // Resets every object (fields, frames, timers); the caller runs IdleAction afterwards.
    void Reset();
    // Whether runs that would change nothing are skipped (on by default; off for comparison).
    // Objects changed from outside the simulator's functions need Touch() to be seen.
    void SetSkipRepeats(bool On) {
        FSkipRepeats = On;
        Touch();
    }
    // Something changed the objects directly: the next notification and idle action run in full.
    void Touch() {
        ++FStateGen;
        ReportSettled();
    }
    // Settled: the last idle action ran nothing and nothing changed since, so a memory
    // notification outside the process images and flags (byte 48 on) can do nothing until the
    // clock moves on, and with no running timer nothing at all. OnSettled hears of every change
    // of this state (from an idle action, Touch, a reset or a load).
    bool Settled() const { return FSkipRepeats && FIdleStable && FIdleGen == FStateGen; }
    bool HasRunningTimers() const { return FIdleTimers; }
    std::function<void(bool)> OnSettled;

    // Picture change detection (onChange), timers (onTimer), then RepaintNeeded when marked.
    void IdleAction() {
        if (FSkipRepeats && FIdleStable && FIdleGen == FStateGen && FProject && FDesc.FWindow &&
            (!FIdleTimers || FHost.GetTickCount() == FIdleTick)) {
            // The last one ran nothing and neither the objects nor the clock changed since.
            if (FDesc.FWindow->FIsInvalid)
                FHost.RepaintNeeded();
            return;
        }
        FullIdleAction();
    }
    // Runs one function's code with this window's objects and soft PLC.
    void ProcessRule(const TRuleCode* RuleCode);
    // Runs the function Name of Obj if it has one; true when it ran.
    bool RunFunction(const TodUnknown* Obj, const char* Name);

    // Soft PLC memory notification: onInputChange / onOutputChange / onMemChange, idle action.
    void NotifyMemChange(int32_t Ofs, int32_t, int32_t, int32_t) {
        if (!FDesc.FWindow)
            return;
        if (Ofs >= 0 && Ofs <= 47)
            RunOnMemChange(Ofs / 16);
        IdleAction();
    }

    // Mouse in paint box coordinates. True when a function ran (the idle action has run);
    // false for MouseDown means: start dragging the window.
    bool MouseDown(int32_t X, int32_t Y);
    bool MouseUp(int32_t X, int32_t Y);
    // The animated picture under (X, Y) that has function Name, searching from the last object.
    TodDynamicPic* HitTest(int32_t X, int32_t Y, const char* Name) const;

    // Window caption: the title, or the file name with extension when there is none.
    std::string Caption() const;
    // Size of the picture (the window's POSITION size; 0 when not given).
    int32_t PaintWidth() const { return FDesc.FWindow ? FDesc.FWindow->FBitmap.Width : 0; }
    int32_t PaintHeight() const { return FDesc.FWindow ? FDesc.FWindow->FBitmap.Height : 0; }
    // Text labels of the TEXT objects directly in the window, in paint box coordinates.
    struct TTextLabel {
        int32_t Left = 0;
        int32_t Top = 0;
        std::string Text;
    };
    std::vector<TTextLabel> TextLabels() const;
    // Full repaint of the paint box (the widget's paint event).
    void Paint(IVisCanvas& Canvas);
    // The current picture; redrawn first when marked.
    const TVisImage& Image();

    // First object of the object list with that name (upper case), or null.
    TodUnknown* FindObject(const std::string& Name) const;

    const std::string& InfoFile() const { return FInfoFile; }
    const TVisDescription& Description() const { return FDesc; }
    TodWindow* Window() const { return FDesc.FWindow.get(); }
    const TObjList& AllObjects() const { return FDesc.FAllObjects; }

    TWindowDrag FDrag;

private:
    // What the idle action visits, in its order: animated pictures (also in groups) and timers of
    // the window, each with its onChange or onTimer function. Objects and functions are fixed once
    // loaded, so this is worked out once; memory notifications come with every store of the program.
    struct TIdleEntry {
        TodUnknown* Obj;
        const TFunction* Fn; // null: the object has no such function
        bool Timer;
    };
    void BuildIdleList();
    bool RunResolved(const TFunction* f);
    void CheckPicture(TodUnknown* Obj, const TFunction* onChange);
    void RunOnMemChange(int k);
    void FullIdleAction();
    std::vector<TIdleEntry> FIdleList;
    bool FIdleTimers = false;        // the idle list has a running timer
    const TFunction* FCPUFn[3] = {}; // onInputChange, onOutputChange, onMemChange of the CPU object

    // Skipping work that would change nothing; the program's every store notifies. FStateGen
    // counts the changes of the objects: every function run that may have changed something,
    // every reset and load. A CPU function whose last run had no effect is not run again while
    // the objects are unchanged and the bytes it read hold the same values; an idle action that
    // ran nothing is not repeated while the objects and the clock are unchanged.
    struct TRunMemo {
        bool Valid = false;
        uint64_t Gen = 0;
        TRuleRunTrace Reads;
    };
    bool MemoHolds(const TRunMemo& m) const;
    void ReportSettled() {
        const bool settled = Settled();
        if (settled != FSettledReported) {
            FSettledReported = settled;
            if (OnSettled)
                OnSettled(settled);
        }
    }
    bool FSettledReported = false;
    bool FSkipRepeats = true;
    uint64_t FStateGen = 0;
    TRunMemo FCPUMemo[3];
    bool FIdleStable = false;
    uint64_t FIdleGen = 0;
    uint32_t FIdleTick = 0;

    IVisHost& FHost;
    const TPictureLibrary* FPictures;
    std::string FInfoFile;
    TVisDescription FDesc;
    const TProjectDesc* FProject = nullptr;
    IVisPLC* FSoftAG = nullptr;
    int FRunDepth = 0;
    bool FNestingReported = false;
};

// Full paths of the *.sdf files (extension in any case) of DataDir, sorted ignoring case.
std::vector<std::string> CollectSimFiles(const std::string& DataDir);
// Title of a description for the menus; an error is shown through Host (may be null) and
// gives "". A missing file gives "".
std::string ReadSDFTitle(const std::string& AInfoFile, IVisHost* Host);

} // namespace korvo
