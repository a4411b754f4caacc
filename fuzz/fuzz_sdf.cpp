// The .sdf loader. Input: a visualization description. It is scanned for its title, loaded,
// and when it loads, run headless against a soft PLC: clicks on every object, cycles with
// timers, a reset, and a full repaint.
#include "fuzz_vis.h"

using namespace korvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 128 * 1024)
        return 0;
    // The lines are split once and used by both the title scan and the first load.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = SplitLines(text);

    // The title scan reports through failed and err; the error is formatted only when it failed.
    bool failed = false;
    TSDFError err;
    (void)ScanSDFTitle(lines, failed, err);
    if (failed)
        (void)FormatSDFError("x.sdf", err);

    {
        fuzz::TQuietHost host;
        TVisDescription desc;
        TSDFError lerr;
        // A first load into a throwaway description only checks that a failed load always carries
        // a message. A failure ends the input before any file is written.
        if (!LoadSDFLines(lines, TVisContext{&fuzz::Pictures(), &host}, desc, lerr)) {
            if (lerr.Message.empty()) {
                std::fprintf(stderr, "fuzz: load failed without a message\n");
                std::abort();
            }
            (void)FormatSDFError("x.sdf", lerr);
            return 0;
        }
    }

    const std::filesystem::path dir = fuzz::ScratchDir("sdf");
    const std::string file = (dir / "x.sdf").string();
    // The run uses a second load, through the written file, which Open may still refuse.
    fuzz::WriteFile(file, text);
    fuzz::TVisRig rig;
    if (!rig.Vis->Open(file))
        return 0;
    TSimulator& sim = rig.Vis->Simulator();
    std::vector<std::string> names;
    for (const TodUnknown* o : sim.AllObjects())
        if (o)
            names.push_back(o->FObjName);
    std::string e;
    // At most 32 objects are clicked, each followed by a 37 ms cycle; then eight 250 ms cycles
    // give timers time to fire.
    for (size_t i = 0; i < names.size() && i < 32; ++i) {
        rig.Vis->Click(names[i], e);
        rig.Cycle(37);
    }
    for (int k = 0; k < 8; ++k)
        rig.Cycle(250);
    rig.AG.ResetAll();
    rig.AG.SetMode(MM_RUN);
    rig.Vis->Reset();
    (void)rig.Vis->DescribeState();
    (void)sim.Caption();
    (void)sim.TextLabels();
    // Presses and releases the mouse on a grid every 89 pixels across and 97 down, inside the
    // paint area but at most 2000 by 2000.
    for (int32_t y = 0; y < sim.PaintHeight() && y < 2000; y += 97)
        for (int32_t x = 0; x < sim.PaintWidth() && x < 2000; x += 89) {
            sim.MouseDown(x, y);
            sim.MouseUp(x, y);
        }
    (void)sim.Image();
    return 0;
}
