// Soft PLC coupling of visualizations, windowed and headless.
#include "visualization/soft_plc_coupling.h"

#include "visualization/description_scanner.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace korvo {

// Registers for memory notifications, routes the simulator's settled reports to Settled and
// installs this link as the simulator's view of the soft PLC. The subscription range stays as the
// soft PLC sets it until the first settled report calls Settled.
TVisSoftAGLink::TVisSoftAGLink(TSimulator& Sim, TSoftAG& SoftAG, bool HostClockIsPLCClock)
    : FSim(Sim), FSoftAG(SoftAG), FHostClockIsPLCClock(HostClockIsPLCClock) {
    FSoftAG.AddConnector(this, NOTIFY_MEM); // a plant reacts to memory writes only
    // The lambda captures this, so the destructor has to clear OnSettled before the link goes
    // away.
    FSim.OnSettled = [this](bool settled) { Settled(settled); };
    FSim.SetSoftAG(this);
}

TVisSoftAGLink::~TVisSoftAGLink() {
    // Clearing OnSettled first means no settled report can reach Settled while the link is being
    // taken apart; the connector is then removed, and the simulator loses its PLC view last.
    FSim.OnSettled = nullptr;
    FSoftAG.RemoveConnector(this);
    FSim.SetSoftAG(nullptr);
}

void TVisSoftAGLink::Settled(bool settled) {
    // Timers cannot come due mid-cycle when none is running, or when the host clock is the soft
    // PLC's clock and that clock is a virtual tick source that only moves between cycles.
    const bool clockBetweenCycles =
        !FSim.HasRunningTimers() ||
        (FHostClockIsPLCClock && dynamic_cast<const TVirtualTickSource*>(&FSoftAG.TickSource()));
    const bool narrow = settled && clockBetweenCycles;
    // The clock is recorded on every call, even when the range stays the same, so NotifyMemChange
    // compares against the clock of the latest decision.
    FNarrowClock = &FSoftAG.TickSource();
    if (narrow == FNarrow)
        return;
    FNarrow = narrow;
    // Narrow covers offsets 0 through FIRSTM + NUMM - 1 (process images and flags); wide covers
    // the whole data memory up to DMEMSIZE - 1.
    FSoftAG.Subscribe(this, NOTIFY_MEM, 0, narrow ? FIRSTM + NUMM - 1 : DMEMSIZE - 1);
}

uint8_t TVisSoftAGLink::GetMemory_IQBuf(int32_t Index) {
    return FSoftAG.GetMemory_IQBuf(Index);
}

void TVisSoftAGLink::SetMemory_IQBuf(int32_t Index, uint8_t AValue) {
    FSoftAG.SetMemory_IQBuf(Index, AValue);
}

void TVisSoftAGLink::NotifyMemChange(int32_t Ofs, int32_t Bit, int32_t Len, int32_t Value) {
    // Only a narrow subscription depends on the clock, so the check runs only while narrow; the
    // notification is forwarded either way.
    if (FNarrow && &FSoftAG.TickSource() != FNarrowClock) [[unlikely]]
        Settled(FSim.Settled()); // another clock now (real time after opening): ask again
    FSim.NotifyMemChange(Ofs, Bit, Len, Value);
}

THeadlessVis::THeadlessVis(TSoftAG& SoftAG, const TPictureLibrary* Pictures)
    : FSoftAG(SoftAG), FSim(*this, Pictures) {}

THeadlessVis::~THeadlessVis() = default;

void THeadlessVis::ShowMessage(const std::string& Text) {
    FMessages.push_back(Text);
    if (OnMessage)
        OnMessage(Text);
}

// The old link is dropped first so it unregisters before the simulator loads another file; when
// loading fails, no link is left. The link is told that the host clock is the PLC clock because
// GetTickCount reads the soft PLC's TickCount.
bool THeadlessVis::Open(const std::string& FileName) {
    FLink.reset();
    if (!FSim.SetInfoFile(FileName))
        return false;
    FSim.SetProject(FSoftAG.Data->ProjectDesc);
    FLink = std::make_unique<TVisSoftAGLink>(FSim, FSoftAG, true);
    FSim.IdleAction();
    return true;
}

TodUnknown* THeadlessVis::FindAnimated(const std::string& ObjectName, std::string& Error) const {
    // Names are compared in upper case, and the first animated picture of that name in object-list
    // order wins.
    const std::string name = VisUpper(ObjectName);
    for (TodUnknown* o : FSim.AllObjects())
        if (o->FObjType == OTDYNAMICPIC && o->FObjName == name)
            return o;
    Error = "no animated picture '" + name + "' in the visualization";
    return nullptr;
}

bool THeadlessVis::Press(const std::string& ObjectName, const char* Function, std::string& Error) {
    TodUnknown* target = FindAnimated(ObjectName, Error);
    if (!target)
        return false;
    // Press still returns true when RunFunction reports false; it then skips the idle action.
    if (FSim.RunFunction(target, Function))
        FSim.IdleAction();
    return true;
}

bool THeadlessVis::MouseDown(const std::string& ObjectName, std::string& Error) {
    return Press(ObjectName, visfn::OnMouseDown, Error);
}

bool THeadlessVis::MouseUp(const std::string& ObjectName, std::string& Error) {
    return Press(ObjectName, visfn::OnMouseUp, Error);
}

bool THeadlessVis::Click(const std::string& ObjectName, std::string& Error) {
    // The && skips MouseUp when MouseDown found no picture, so Error keeps MouseDown's message.
    return MouseDown(ObjectName, Error) && MouseUp(ObjectName, Error);
}

void THeadlessVis::AfterCycle() {
    FSim.IdleAction();
}

bool THeadlessVis::ScheduleClick(const std::string& ObjectName, uint64_t Cycle, std::string& Error) {
    if (!FindAnimated(ObjectName, Error))
        return false;
    // The name is stored as given and looked up again at press time; scheduling the same object
    // and cycle twice gives two presses.
    FClicks.emplace_back(ObjectName, Cycle);
    return true;
}

void THeadlessVis::BeforeCycle(uint64_t K) {
    // Errors are discarded because every stored name was checked when it was scheduled.
    std::string err;
    for (const auto& [name, cycle] : FClicks)
        if (cycle == K)
            MouseDown(name, err);
}

void THeadlessVis::AfterCycle(uint64_t K) {
    // The idle action runs before the release, so the visualization shows cycle K's outputs before
    // onMouseUp acts on them.
    FSim.IdleAction();
    std::string err;
    for (const auto& [name, cycle] : FClicks)
        if (cycle == K)
            MouseUp(name, err);
}

void THeadlessVis::Reset() {
    FSim.Reset();
    FSim.IdleAction();
}

std::string THeadlessVis::DescribeState() const {
    std::string s;
    // Items are joined with single spaces. For example, a picture LAMP on frame 2 with field COUNT
    // = 3 gives "LAMP.IMG=2 LAMP.COUNT=3".
    auto add = [&](const std::string& item) {
        if (!s.empty())
            s += ' ';
        s += item;
    };
    for (const TodUnknown* o : FSim.AllObjects()) {
        if (o->FObjType == OTDYNAMICPIC)
            add(o->FObjName + ".IMG=" + std::to_string(static_cast<const TodDynamicPic*>(o)->FCurrentPic));
        else if (o->FObjType == OTGROUP)
            add(o->FObjName + ".MOVEPOS=" + std::to_string(static_cast<const TodGroup*>(o)->FMovePos));
        for (const auto& f : o->FFields)
            add(o->FObjName + "." + f->Name + "=" + std::to_string(f->Value));
    }
    return s;
}

bool ParseVisClick(const std::string& Spec, std::string& Object, uint64_t& Cycle) {
    // rfind keeps any earlier '@' in the object name. The size check rejects an empty name, no
    // digits, or more than 18 digits, which keeps k below 10^18 and inside uint64_t. For example,
    // "LAMP@12" gives at 4, Object "LAMP" and Cycle 12.
    const size_t at = Spec.rfind('@');
    if (at == std::string::npos || at == 0 || at + 1 >= Spec.size() || Spec.size() - at > 19)
        return false;
    uint64_t k = 0;
    for (size_t i = at + 1; i < Spec.size(); ++i) {
        if (Spec[i] < '0' || Spec[i] > '9')
            return false;
        k = k * 10 + static_cast<uint64_t>(Spec[i] - '0');
    }
    Object = Spec.substr(0, at);
    Cycle = k;
    return true;
}

bool SaveVisImageBMP(const TVisImage& Image, const std::string& FileName) {
    // Each row is padded to a multiple of 4 bytes; for example, width 5 gives 15 bytes, rounded up
    // to 16.
    const uint32_t rowSize = (static_cast<uint32_t>(Image.Width) * 3 + 3) & ~3u;
    const uint32_t dataSize = rowSize * static_cast<uint32_t>(Image.Height);
    std::string out;
    // 54 bytes are the 14-byte file header plus the 40-byte info header.
    out.reserve(54 + dataSize);
    auto u16 = [&](uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // File header: signature, total file size, reserved zero, and offset 54 to the pixel data.
    out += "BM";
    u32(54 + dataSize);
    u32(0);
    u32(54);
    // Info header: its size 40, width, a positive height (rows stored bottom-up), 1 plane, 24
    // bits, no compression, the data size, 2835 pixels per metre on both axes, and no palette.
    u32(40);
    u32(static_cast<uint32_t>(Image.Width));
    u32(static_cast<uint32_t>(Image.Height));
    u16(1);
    u16(24);
    u32(0);
    u32(dataSize);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    // The last image row is written first, as a positive BMP height requires.
    for (int32_t y = Image.Height - 1; y >= 0; --y) {
        const size_t start = out.size();
        for (int32_t x = 0; x < Image.Width; ++x) {
            const uint32_t p = Image.At(x, y);
            // The lowest byte of the pixel goes first, into BMP's blue position, then the next two
            // bytes.
            out += static_cast<char>(p & 0xFF);
            out += static_cast<char>((p >> 8) & 0xFF);
            out += static_cast<char>((p >> 16) & 0xFF);
        }
        out.resize(start + rowSize, '\0');
    }
    const std::string tmp = FileName + ".tmp";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f)
            return false;
        f.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!f)
            return false;
    }
    std::error_code ec;
    // The finished file replaces FileName in one rename; on failure the temporary file is removed
    // and FileName is not touched.
    std::filesystem::rename(tmp, FileName, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

void LoadPicturesForVis(const std::string& FileName, const TPictureLoadHooks& Hooks) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Errors from absolute() are ignored; any failure ends in the fallback to FindVisDataDir.
    std::string dir = fs::absolute(fs::path(FileName), ec).parent_path().string();
    if (!fs::is_regular_file(fs::path(dir) / "pictures.inf", ec))
        dir = FindVisDataDir();
    // The pictures load into the shared PictureLibrary(), which THeadlessVis uses by default.
    PictureLibrary().Load(dir, Hooks);
}

} // namespace korvo
