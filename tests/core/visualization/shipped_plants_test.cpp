// The shipped picture catalogue and sample plants: everything loads cleanly, and each plant
// runs headless with its example program as a learner would operate it.
#include "softplc_il.h"
#include "visualization/soft_plc_coupling.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

using namespace korvo;
using namespace korvo::test;

namespace {

// Both paths hang off KORVO_SOURCE_DIR, a compile-time definition. DataDir holds the .sdf plant
// descriptions and the picture catalogue, and Examples holds the IL programs, which Start names
// relative to it.
const std::string DataDir = std::string(KORVO_SOURCE_DIR) + "/data/DATA/";
const std::string Examples = std::string(KORVO_SOURCE_DIR) + "/examples/";

// Loads the catalogue on first use and hands the same instance to every Plant and TSimulator in
// the process. The flag is set whatever Load returns, so a failed load is not retried here;
// CatalogueLoadsWithoutErrors checks for errors on its own copy.
const TPictureLibrary& ShippedPictures() {
    static TPictureLibrary lib;
    static bool loaded = false;
    if (!loaded) {
        lib.Load(DataDir);
        loaded = true;
    }
    return lib;
}

// Appends a newline after every line, the last included, so ILMachine::Load gets the whole text. A
// failed read is recorded as a non-fatal failure, and the empty or partial text is then left for
// Load to reject.
std::string ReadFile(const std::string& path) {
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadTextLines(path, lines)) << path;
    std::string s;
    for (auto& l : lines)
        s += l + "\n";
    return s;
}

// A plant with its program, driven cycle by cycle (10 ms each).
struct Plant {
    // M is the soft PLC running the example program; Vis is built on M.AG, so the program's memory
    // is what the plant window reads and writes.
    ILMachine M;
    std::unique_ptr<THeadlessVis> Vis;
    std::string Name;
    int Shots = 0;

    // The order matters: the program is loaded before the window is built on M.AG and the shared
    // catalogue, and only then is the description opened. Both failures add a non-fatal failure
    // with the reason and return false, so callers wrap Start in ASSERT_TRUE.
    bool Start(const std::string& sdf, const std::string& il) {
        Name = sdf;
        M.Ticks.Set(100000);
        if (!M.Load(ReadFile(Examples + il))) {
            ADD_FAILURE() << M.Error;
            return false;
        }
        Vis = std::make_unique<THeadlessVis>(M.AG, &ShippedPictures());
        if (!Vis->Open(DataDir + sdf)) {
            ADD_FAILURE() << Vis->Messages().back();
            return false;
        }
        return true;
    }
    // One scan of 10 ms is followed by the window's reaction, so N cycles stand for N*10 ms of
    // plant time; for example, Run(900) in the garage test is 9 s.
    void Run(int cycles) {
        for (int i = 0; i < cycles; ++i) {
            M.RunCycle(10);
            Vis->AfterCycle();
        }
    }
    // Runs until Cond holds, at most MaxCycles; false when it never did.
    template <class F>
    bool RunUntil(int MaxCycles, F Cond) {
        // Cond is checked before each cycle, so a condition that already holds costs no cycle.
        // With MaxCycles 1000, at most 1000 cycles run, followed by one last check.
        for (int i = 0; i < MaxCycles; ++i) {
            if (Cond())
                return true;
            Run(1);
        }
        return Cond();
    }
    // Mouse down before a cycle, up after it, so the program sees the press.
    void Click(const char* obj) {
        // A failed ASSERT_TRUE here returns only from Click, not from the calling test, which goes
        // on with the next step.
        std::string err;
        ASSERT_TRUE(Vis->MouseDown(obj, err)) << err;
        // The one scan between down and up is what lets the program see the button pressed.
        Run(1);
        ASSERT_TRUE(Vis->MouseUp(obj, err)) << err;
    }
    TodUnknown* Obj(const char* n) { return Vis->Simulator().FindObject(n); }
    // The static_casts do no type check, so Img must only name dynamic pictures and MovePos only
    // groups.
    int32_t Img(const char* n) { return static_cast<TodDynamicPic*>(Obj(n))->FCurrentPic; }
    int32_t MovePos(const char* n) { return static_cast<TodGroup*>(Obj(n))->FMovePos; }
    int32_t Field(const char* o, const char* f) {
        TodUnknown* x = Obj(o);
        // The field is found by name through GetFieldID, and its current Value is returned.
        return x->FFields[x->GetFieldID(f)]->Value;
    }
    // With KORVO_VIS_SHOTS=<dir> the picture is saved there (for looking at the plants).
    void Shot(const char* tag) {
        // Without the variable Shot does nothing, so the tests run the same either way. With it
        // set, the second shot of tank.sdf tagged "mixing" is saved as "<dir>/tank_2_mixing.bmp".
        const char* dir = std::getenv("KORVO_VIS_SHOTS");
        if (!dir)
            return;
        const std::string file = std::string(dir) + "/" + std::filesystem::path(Name).stem().string() + "_" +
                                 std::to_string(++Shots) + "_" + tag + ".bmp";
        SaveVisImageBMP(Vis->Simulator().Image(), file);
    }
};

} // namespace

TEST(VisShipped, CatalogueLoadsWithoutErrors) {
    TPictureLibrary lib;
    std::vector<std::string> errors;
    TPictureLoadHooks hooks;
    // Both error channels feed one list, so an error on either makes the later check fail.
    hooks.LogErr = [&](const std::string& s) { errors.push_back(s); };
    hooks.ShowError = [&](const std::string& s, int) { errors.push_back(s); };
    EXPECT_TRUE(lib.Load(DataDir, hooks));
    // The message after << is evaluated only when the check fails, so front() is reached only for
    // a non-empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Besides loading without errors, the catalogue must hold at least 20 pictures, each with at
    // least one frame; a failing entry is reported by its alias.
    EXPECT_GE(lib.Count(), 20);
    for (int32_t i = 0; i < lib.Count(); ++i)
        EXPECT_FALSE(lib.Strip(i).Frames.empty()) << lib.Alias(i);
}

TEST(VisShipped, EveryDescriptionLoadsAndHasATitle) {
    const auto files = CollectSimFiles(DataDir);
    ASSERT_GE(files.size(), 3u);
    for (const std::string& f : files) {
        // Each file gets a fresh host that records messages and has a clock standing at 0. The
        // file must yield a non-empty title, load, and produce no message at all.
        struct : IVisHost {
            std::vector<std::string> M;
            void ShowMessage(const std::string& t) override { M.push_back(t); }
            void Beep() override {}
            uint32_t GetTickCount() override { return 0; }
        } host;
        EXPECT_FALSE(ReadSDFTitle(f, &host).empty()) << f;
        TSimulator sim(host, &ShippedPictures());
        EXPECT_TRUE(sim.SetInfoFile(f)) << (host.M.empty() ? f : host.M.back());
        EXPECT_TRUE(host.M.empty()) << f;
    }
}

// A learner wires the program by the plant window: every input and output address that the
// plant's rules read or write is named by one of its TEXT labels.
TEST(VisShipped, EveryAddressThePlantUsesIsLabelledInItsWindow) {
    const std::regex address(R"(%[IQ][XBWD]?[0-9]+(\.[0-7])?)");
    for (const std::string& f : CollectSimFiles(DataDir)) {
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadTextLines(f, lines)) << f;
        std::set<std::string> used, labelled;
        for (const std::string& line : lines) {
            // Blank lines and lines starting with # are skipped.
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line[start] == '#')
                continue;
            // A line starting with TEXT that has a later '=' counts as a label; addresses on every
            // other line count as used. The strings are compared exactly, so "%IX0.3" in a rule is
            // not covered by "%I0.3" on a label.
            const bool isLabel =
                line.compare(start, 4, "TEXT") == 0 && line.find('=', start) != std::string::npos;
            auto& into = isLabel ? labelled : used;
            for (std::sregex_iterator it(line.begin(), line.end(), address), end; it != end; ++it)
                into.insert(it->str());
        }
        // A description with no address at all fails, so the check cannot pass on an empty set.
        EXPECT_FALSE(used.empty()) << f;
        for (const std::string& a : used)
            EXPECT_TRUE(labelled.count(a)) << f << ": no label shows " << a;
    }
}

TEST(VisShipped, CrossingServesTheSideRoadOnDemand) {
    Plant p;
    ASSERT_TRUE(p.Start("crossing.sdf", "crossing/crossing.il"));
    p.Run(5);
    EXPECT_EQ(p.Img("MAIN1"), 3); // main green
    EXPECT_EQ(p.Img("SIDE1"), 1); // side red
    p.Shot("main_green");
    // The side car drives down, stops at its line and is detected.
    ASSERT_TRUE(p.RunUntil(1000, [&] { return p.Img("DETECT") == 1; }));
    p.Run(2);
    EXPECT_EQ(p.Img("WAITLAMP"), 2);
    p.Shot("car_waiting");
    // Yellow, all red, red+yellow, then side green; the car leaves.
    ASSERT_TRUE(p.RunUntil(1500, [&] { return p.Img("MAIN1") == 4; }));
    ASSERT_TRUE(p.RunUntil(1500, [&] { return p.Img("SIDE1") == 2; }));
    EXPECT_EQ(p.Img("MAIN1"), 1);
    ASSERT_TRUE(p.RunUntil(300, [&] { return p.Img("SIDE1") == 3; }));
    p.Shot("side_green");
    ASSERT_TRUE(p.RunUntil(300, [&] { return p.Img("DETECT") == 0; }));
    ASSERT_TRUE(p.RunUntil(1500, [&] { return p.Img("MAIN1") == 3; }));
    EXPECT_EQ(p.Img("SIDE1"), 1);
    // The main road car never stood still for long while it had green.
    EXPECT_TRUE(p.Vis->Messages().empty());

    // Night mode: both yellows flash, nothing else.
    p.Click("NIGHT");
    p.Run(2);
    bool on = false, off = false;
    // Over 150 cycles (1.5 s) both the lit and the dark phase must occur, and every single cycle
    // MAIN1 may show only dark or yellow.
    for (int i = 0; i < 150; ++i) {
        p.Run(1);
        on |= p.Img("MAIN1") == 4 && p.Img("SIDE1") == 4;
        off |= p.Img("MAIN1") == 0 && p.Img("SIDE1") == 0;
        ASSERT_TRUE(p.Img("MAIN1") == 0 || p.Img("MAIN1") == 4);
    }
    EXPECT_TRUE(on && off);
    p.Shot("night");
    p.Click("NIGHT");
    // After night mode ends, main green must come back within 5 s.
    ASSERT_TRUE(p.RunUntil(500, [&] { return p.Img("MAIN1") == 3; }));
}

TEST(VisShipped, RequestButtonAlsoGivesTheSideRoadGreen) {
    Plant p;
    ASSERT_TRUE(p.Start("crossing.sdf", "crossing/crossing.il"));
    p.Run(1);
    // Keep the side car away so only the button asks.
    static_cast<TodTimer*>(p.Obj("TRAFFIC"))->FFields[0]->Value = 100000;
    static_cast<TodGroup*>(p.Obj("CARS"))->SetMovePos(-120);
    // Seven seconds without a request must leave the main road green, so the green that follows
    // can come only from the button.
    p.Run(700);
    EXPECT_EQ(p.Img("MAIN1"), 3);
    p.Click("REQUEST");
    p.Run(1);
    EXPECT_EQ(p.Img("WAITLAMP"), 2);
    ASSERT_TRUE(p.RunUntil(1000, [&] { return p.Img("SIDE1") == 3; }));
    p.Run(2);
    EXPECT_EQ(p.Img("WAITLAMP"), 0);
}

TEST(VisShipped, TankRunsThreeBatches) {
    Plant p;
    ASSERT_TRUE(p.Start("tank.sdf", "tank/tank.il"));
    p.Run(5);
    EXPECT_EQ(p.Img("VALVE_IN"), 0);
    p.Shot("idle");
    p.Click("START");
    p.Run(2);
    EXPECT_EQ(p.Img("VALVE_IN"), 1);
    EXPECT_EQ(p.Img("STREAM_IN"), 1);
    ASSERT_TRUE(p.RunUntil(1000, [&] { return p.Img("HIGHSW") == 1; }));
    p.Run(3);
    EXPECT_EQ(p.Img("VALVE_IN"), 0);
    // At the high switch the tank picture must show frame 8 or higher.
    EXPECT_GE(p.Img("TANK"), 8);
    const int32_t mix = p.Img("MIXER");
    p.Run(30);
    EXPECT_NE(p.Img("MIXER"), mix); // the agitator turns
    p.Shot("mixing");
    ASSERT_TRUE(p.RunUntil(1000, [&] { return p.Img("VALVE_OUT") == 1; }));
    p.Shot("draining");
    ASSERT_TRUE(p.RunUntil(1000, [&] { return p.Img("BATCH") == 1; }));
    EXPECT_EQ(p.Img("LOWSW"), 0);
    // The remaining batches get up to 60 s; when DONE lights, the counter must show 3 and both
    // valves must be closed.
    ASSERT_TRUE(p.RunUntil(6000, [&] { return p.Img("DONE") == 1; }));
    EXPECT_EQ(p.Img("BATCH"), 3);
    EXPECT_EQ(p.Img("VALVE_IN"), 0);
    EXPECT_EQ(p.Img("VALVE_OUT"), 0);
    p.Shot("done");
    // Stop in the middle of a new series closes the valves.
    p.Click("START");
    // A new START resets the batch counter to 0 and reopens the inlet within 1 s.
    p.Run(100);
    EXPECT_EQ(p.Img("BATCH"), 0);
    EXPECT_EQ(p.Img("VALVE_IN"), 1);
    p.Click("STOP");
    p.Run(2);
    EXPECT_EQ(p.Img("VALVE_IN"), 0);
    // The level read from the SIM object must not change in the following 1 s after STOP.
    const int32_t level = p.Field("SIM", "LEVEL");
    p.Run(100);
    EXPECT_EQ(p.Field("SIM", "LEVEL"), level);
    EXPECT_TRUE(p.Vis->Messages().empty());
}

TEST(VisShipped, GarageDoorOpensClosesAndReversesOnObstacle) {
    Plant p;
    ASSERT_TRUE(p.Start("garage_door.sdf", "garage_door/garage_door.il"));
    p.Run(20);
    EXPECT_EQ(p.MovePos("DOOR"), 0);
    EXPECT_EQ(p.Img("LIMIT_DOWN"), 1);
    p.Shot("closed");
    p.Click("OPEN");
    p.Run(100);
    EXPECT_EQ(p.Img("MOTOR"), 1);
    EXPECT_GT(p.MovePos("DOOR"), 0);
    p.Shot("opening");
    ASSERT_TRUE(p.RunUntil(600, [&] { return p.Img("LIMIT_UP") == 1; }));
    p.Run(2);
    EXPECT_EQ(p.Img("MOTOR"), 0);
    // 1000 is the fully open position of the DOOR group.
    EXPECT_EQ(p.MovePos("DOOR"), 1000);
    p.Shot("open");
    // Auto-close after 10 s.
    p.Run(900);
    EXPECT_EQ(p.Img("MOTOR"), 0);
    ASSERT_TRUE(p.RunUntil(300, [&] { return p.Img("MOTOR") == 2; }));
    bool flashed = false;
    for (int i = 0; i < 100; ++i) {
        p.Run(1);
        flashed |= p.Img("WARNING") == 2;
    }
    EXPECT_TRUE(flashed);
    // A ball in the doorway: closing stops and the door opens again.
    p.Click("BALL");
    p.Run(3);
    EXPECT_EQ(p.Img("MOTOR"), 1);
    EXPECT_EQ(p.Img("BEAM"), 1);
    p.Shot("obstacle");
    ASSERT_TRUE(p.RunUntil(600, [&] { return p.Img("LIMIT_UP") == 1; }));
    // No auto-close while the ball is there; Close does not move it either.
    p.Run(1200);
    EXPECT_EQ(p.MovePos("DOOR"), 1000);
    p.Click("BALL");
    p.Click("CLOSE");
    p.Run(100);
    EXPECT_EQ(p.Img("MOTOR"), 2);
    p.Click("STOP");
    p.Run(3);
    EXPECT_EQ(p.Img("MOTOR"), 0);
    // STOP in mid travel must freeze the door: the position is taken and must be unchanged 1 s
    // later.
    const int32_t pos = p.MovePos("DOOR");
    p.Run(100);
    EXPECT_EQ(p.MovePos("DOOR"), pos);
    p.Click("CLOSE");
    ASSERT_TRUE(p.RunUntil(600, [&] { return p.Img("LIMIT_DOWN") == 1; }));
    p.Run(3);
    EXPECT_EQ(p.Img("MOTOR"), 0);
    EXPECT_TRUE(p.Vis->Messages().empty());
}

// The newer plants with their reference solutions, as a learner operates them: what the
// plant shows (moving parts, lit sensors and lamps) follows the program and the process.
TEST(VisShipped, PressStampsTheSheetWithBothHands) {
    Plant p;
    ASSERT_TRUE(p.Start("press.sdf", "press/press.il"));
    p.Run(5);
    EXPECT_EQ(p.MovePos("RAM"), 0);
    EXPECT_EQ(p.Img("TOP"), 1);
    EXPECT_EQ(p.Img("READY"), 1);
    p.Shot("ready");
    // Each click is a full down and up, yet the stroke starts, because the hand buttons stay held
    // between clicks.
    p.Click("LEFT");
    p.Click("RIGHT");
    EXPECT_EQ(p.Img("LEFT"), 1); // hand buttons stay held
    p.Run(50);
    EXPECT_GT(p.MovePos("RAM"), 200);
    EXPECT_EQ(p.Img("DOWN"), 2);
    EXPECT_EQ(p.Img("TOP"), 0);
    p.Shot("stroke");
    ASSERT_TRUE(p.RunUntil(300, [&] { return p.Img("PIECE") == 1; }));
    ASSERT_TRUE(p.RunUntil(300, [&] { return p.MovePos("RAM") == 0; }));
    p.Shot("stamped");
    // Emergency stop: the ram stays where it is.
    p.Click("LEFT");
    p.Click("RIGHT");
    // Clicking the stamped piece removes it, so the next stroke starts without one.
    p.Click("PIECE");
    EXPECT_EQ(p.Img("PIECE"), 0);
    p.Click("LEFT");
    p.Click("RIGHT");
    p.Run(40);
    p.Click("ESTOP");
    // The position is read right after the emergency stop; 100 cycles later it must be the same
    // and neither direction lamp lit.
    const int32_t pos = p.MovePos("RAM");
    EXPECT_GT(pos, 0);
    p.Run(100);
    EXPECT_EQ(p.MovePos("RAM"), pos);
    EXPECT_EQ(p.Img("DOWN") + p.Img("UP"), 0);
    EXPECT_TRUE(p.Vis->Messages().empty());
}

TEST(VisShipped, MixerHeatsToSixtyDegreesAndDrains) {
    Plant p;
    ASSERT_TRUE(p.Start("reactor.sdf", "reactor/reactor.il"));
    p.Run(5);
    // Temperature shows on three digit pictures; frame 10 of the hundreds digit is its blank
    // frame.
    EXPECT_EQ(p.Img("DIG1") * 10 + p.Img("DIG0"), 20); // 20 degrees
    EXPECT_EQ(p.Img("DIG2"), 10);                      // hundreds blank
    p.Click("START");
    p.Run(5);
    EXPECT_EQ(p.Img("VALVE_A"), 1);
    EXPECT_EQ(p.Img("STREAM_A"), 1);
    p.Shot("filling");
    ASSERT_TRUE(p.RunUntil(1000, [&] { return p.Img("HEATER") == 1; }));
    EXPECT_EQ(p.Img("HIGH"), 1);
    EXPECT_GE(p.Img("TANK"), 9);
    p.Run(500);
    EXPECT_GE(p.Img("THERMO"), 3); // 50 C and more
    p.Shot("heating");
    ASSERT_TRUE(p.RunUntil(1000, [&] { return p.Img("VALVE_OUT") == 1; }));
    // When the outlet opens, the displayed temperature must be between 55 and 63 degrees.
    const int32_t degrees = p.Img("DIG1") * 10 + p.Img("DIG0");
    EXPECT_GE(degrees, 55);
    EXPECT_LE(degrees, 63);
    ASSERT_TRUE(p.RunUntil(1000, [&] { return p.Img("DONE") == 1; }));
    EXPECT_EQ(p.Img("LOW"), 0);
    EXPECT_EQ(p.Img("TANK"), 0);
    p.Shot("done");
    EXPECT_TRUE(p.Vis->Messages().empty());
}

TEST(VisShipped, FillingLineFillsSixBottlesIntoTheCrate) {
    Plant p;
    ASSERT_TRUE(p.Start("bottling.sdf", "bottling/bottling.il"));
    p.Run(5);
    p.Click("START");
    ASSERT_TRUE(p.RunUntil(300, [&] { return p.Img("FSENS") == 1; }));
    p.Run(100);
    EXPECT_EQ(p.Img("VALVE"), 1);
    EXPECT_GE(p.Img("B3"), 2); // filling up
    p.Shot("filling");
    // Up to 40 s to fill the crate; it must then hold six bottles, none rejected.
    ASSERT_TRUE(p.RunUntil(4000, [&] { return p.Img("FULL") == 2; }));
    EXPECT_EQ(p.Img("CRATE"), 6);
    EXPECT_EQ(p.Img("COUNT"), 6);
    EXPECT_EQ(p.Img("REJECT"), 0); // every bottle was full
    p.Shot("crate_full");
    p.Click("NEWCRATE");
    p.Run(2);
    EXPECT_EQ(p.Img("CRATE"), 0);
    EXPECT_EQ(p.Img("COUNT"), 0);
    EXPECT_EQ(p.Img("BELTLAMP"), 1);
    // No beep over the whole run.
    EXPECT_EQ(p.Vis->Beeps(), 0);
    EXPECT_TRUE(p.Vis->Messages().empty());
}

TEST(VisShipped, CarParkLetsCarsInAndOutWithoutHittingThem) {
    Plant p;
    ASSERT_TRUE(p.Start("car_park.sdf", "car_park/car_park.il"));
    p.Run(5);
    EXPECT_EQ(p.Img("FREE"), 5);
    for (int car = 0; car < 5; ++car) {
        // Each ARRIVE shows the car at the entry right after the click's scan; the car must clear
        // the entry within 10 s before the next one comes.
        p.Click("ARRIVE");
        EXPECT_EQ(p.Img("ECAR"), 1);
        ASSERT_TRUE(p.RunUntil(1000, [&] { return p.Img("ECAR") == 0; })) << car;
    }
    p.Run(150);
    EXPECT_EQ(p.Img("BAY5"), 1);
    EXPECT_EQ(p.Img("FULL"), 1);
    EXPECT_EQ(p.Img("FREE"), 0);
    EXPECT_EQ(p.Img("EBAR"), 0);
    p.Shot("full");
    // A sixth car waits; one leaving lets it in.
    p.Click("ARRIVE");
    // The sixth car must still stand at a closed entry barrier after 4 s, because the park is
    // full.
    p.Run(400);
    EXPECT_EQ(p.Img("ECAR"), 1);
    EXPECT_EQ(p.Img("EBAR"), 0);
    p.Click("LEAVE");
    // LEAVE frees bay 5 at once, within the click itself.
    EXPECT_EQ(p.Img("BAY5"), 0);
    ASSERT_TRUE(p.RunUntil(400, [&] { return p.Img("XBAR") == 5; })); // the exit barrier is up
    p.Shot("leaving");
    ASSERT_TRUE(p.RunUntil(1000, [&] { return p.Img("ECAR") == 0; }));
    EXPECT_EQ(p.Img("BAY5"), 1);
    EXPECT_EQ(p.Img("CRASH") + p.Img("NOSPACE"), 0);
    EXPECT_EQ(p.Vis->Beeps(), 0);
}

TEST(VisShipped, StarterRunsUpInStarThenDeltaAndTripsOnOverload) {
    Plant p;
    ASSERT_TRUE(p.Start("star_delta.sdf", "star_delta/star_delta.il"));
    p.Run(5);
    p.Click("START");
    p.Run(2);
    EXPECT_EQ(p.Img("K1"), 1);
    EXPECT_EQ(p.Img("K2"), 1);
    EXPECT_EQ(p.Img("K3"), 0);
    const int32_t frame = p.Img("MOTOR");
    p.Run(100);
    EXPECT_NE(p.Img("MOTOR"), frame); // the fan turns
    p.Shot("star");
    // After about 4 s in star the starter must switch from K2 to K3, and 1 s later the SIM speed
    // must read 1000.
    p.Run(300);
    EXPECT_EQ(p.Img("K2"), 0);
    EXPECT_EQ(p.Img("K3"), 1);
    p.Run(100);
    EXPECT_EQ(p.Field("SIM", "SPEED"), 1000);
    EXPECT_EQ(p.Img("OL"), 0);
    EXPECT_EQ(p.Img("SHORT"), 0);
    p.Shot("delta");
    p.Click("OL"); // trip
    p.Run(2);
    // The overload trip must drop both K1 and K3 within two scans.
    EXPECT_EQ(p.Img("K1") + p.Img("K3"), 0);
    EXPECT_EQ(p.Img("FAULT"), 3);
    p.Shot("tripped");
    EXPECT_EQ(p.Vis->Beeps(), 0);
    EXPECT_TRUE(p.Vis->Messages().empty());
}

// The window skips function runs and idle actions that would change nothing. Every shipped plant
// with its program, operated by clicks on each of its buttons in turn, goes through the same
// states cycle by cycle with and without the skipping.
TEST(VisShipped, SkippingRepeatsChangesNoPlantsBehaviour) {
    // Only these eight pairs are compared; a plant added to DataDir is not covered until it is
    // listed here.
    const std::vector<std::pair<const char*, const char*>> plants = {
        {"crossing.sdf", "crossing/crossing.il"},
        {"tank.sdf", "tank/tank.il"},
        {"garage_door.sdf", "garage_door/garage_door.il"},
        {"press.sdf", "press/press.il"},
        {"reactor.sdf", "reactor/reactor.il"},
        {"bottling.sdf", "bottling/bottling.il"},
        {"car_park.sdf", "car_park/car_park.il"},
        {"star_delta.sdf", "star_delta/star_delta.il"},
    };
    for (const auto& [sdf, il] : plants) {
        // SCOPED_TRACE names the plant on any failure. A failed ASSERT ends the whole test, so
        // later plants go unchecked.
        SCOPED_TRACE(sdf);
        // Two identical plants are set up: fast keeps repeat skipping on, and full has it switched
        // off.
        Plant fast, full;
        ASSERT_TRUE(fast.Start(sdf, il));
        ASSERT_TRUE(full.Start(sdf, il));
        full.Vis->Simulator().SetSkipRepeats(false);
        std::vector<std::string> buttons;
        // The buttons are every dynamic picture with an onMouseDown function, in AllObjects order.
        for (const TodUnknown* o : fast.Vis->Simulator().AllObjects())
            if (o->FObjType == OTDYNAMICPIC && o->GetFunctionByName(visfn::OnMouseDown))
                buttons.push_back(o->FObjName);
        ASSERT_FALSE(buttons.empty());
        // Writes all NUME+NUMA input and output bytes into one string, so the PLC memory of both
        // plants can be compared in one step.
        auto memory = [](Plant& p) {
            std::string s;
            for (int32_t i = 0; i < NUME + NUMA; ++i)
                s += std::to_string(p.M.AG.GetMemory_IQBuf(i)) + " ";
            return s;
        };
        for (int cycle = 0; cycle < 3000; ++cycle) {
            std::string err;
            // A press comes at cycles 10, 107, 204 and so on; the button index is cycle/97 modulo
            // the count, so 31 presses over 3000 cycles walk through the buttons in turn.
            const bool press = cycle % 97 == 10;
            const std::string& button = buttons[size_t(cycle / 97) % buttons.size()];
            // Both plants get the same press and the same scan in the same order before their
            // states are compared.
            for (Plant* p : {&fast, &full}) {
                if (press) {
                    ASSERT_TRUE(p->Vis->MouseDown(button, err)) << err;
                }
                p->Run(1);
                if (press) {
                    ASSERT_TRUE(p->Vis->MouseUp(button, err)) << err;
                }
            }
            // Window state and memory must match after every cycle; the first difference stops the
            // test and reports its cycle.
            ASSERT_EQ(fast.Vis->DescribeState(), full.Vis->DescribeState()) << "cycle " << cycle;
            ASSERT_EQ(memory(fast), memory(full)) << "cycle " << cycle;
        }
        EXPECT_EQ(fast.Vis->Beeps(), full.Vis->Beeps());
        EXPECT_EQ(fast.Vis->Messages(), full.Vis->Messages());
    }
}
