// The plant catalogue (DATA/plants.ini): levels and exercise pages read from the file, the
// menu's groups, and the shipped catalogue agreeing with the shipped plants, pages and examples.
#include "visualization/plant_catalogue.h"
#include "visualization/simulator.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvo;

namespace {

// Level numbers with their menu titles, put in front of each test's [PLANTS] section.
const char* const Levels = "[LEVELS]\n1=Beginner\n2=Intermediate\n3=Advanced\n";

// Keeps only the group titles, in order, so they compare in one line.
std::vector<std::string> Titles(const std::vector<TPlantGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups)
        out.push_back(g.Title);
    return out;
}

} // namespace

TEST(PlantCatalogue, ReadsLevelsAndPages) {
    // Each line is read by a fresh catalogue. Level 0 marks a level that could not be used, while
    // the page is still kept.
    struct Case {
        const char* Line;
        int Level;
        const char* Page;
        bool Problem;
    } cases[] = {
        {"tank.sdf=2,exercises/tank.md", 2, "exercises/tank.md", false},
        {"Tank.SDF = 3 , exercises/tank.md ", 3, "exercises/tank.md", false},
        {"tank.sdf=1", 1, "", false},                                   // no page
        {"tank.sdf=7,exercises/tank.md", 0, "exercises/tank.md", true}, // no such level
        {"tank.sdf=easy,x.md", 0, "x.md", true},
        {"tank.sdf=", 0, "", true},
    };
    for (const Case& c : cases) {
        TPlantCatalogue cat;
        std::vector<std::string> problems;
        // The level part uses "\n" and the plants part "\r\n", and both are read.
        cat.LoadFromText(std::string(Levels) + "[PLANTS]\r\n" + c.Line + "\r\n", &problems);
        // Find matches on the file name alone, ignoring the folder and letter case, as "Tank.SDF"
        // shows.
        const TPlantEntry* e = cat.Find("/some/where/tank.sdf");
        // A faulty line still yields an entry, and the fault goes to problems.
        ASSERT_NE(e, nullptr) << c.Line;
        EXPECT_EQ(e->Level, c.Level) << c.Line;
        EXPECT_EQ(e->ExercisePage, c.Page) << c.Line;
        EXPECT_EQ(!problems.empty(), c.Problem) << c.Line;
        EXPECT_EQ(cat.Find("crossing.sdf"), nullptr);
    }
}

TEST(PlantCatalogue, BadLevelsAndTwiceListedPlantsAreReportedAndTheFirstCounts) {
    TPlantCatalogue cat;
    std::vector<std::string> problems;
    // Four problems: a non-numeric level, level 1 given twice, level 2 with no title, and A.sdf
    // repeating a.sdf, since names ignore case.
    cat.LoadFromText("[LEVELS]\n1=Easy\nx=Odd\n1=Again\n2=\n[PLANTS]\na.sdf=1,a.md\nA.sdf=1,b.md\n",
                     &problems);
    ASSERT_EQ(problems.size(), 4u);
    for (const auto& p : problems)
        EXPECT_EQ(p.rfind("plants.ini: ", 0), 0u) << p;
    ASSERT_NE(cat.Find("a.sdf"), nullptr);
    EXPECT_EQ(cat.Find("a.sdf")->ExercisePage, "a.md");
}

TEST(PlantCatalogue, GroupsFromEasyToHardKeepingTheMenuOrderWithin) {
    TPlantCatalogue cat;
    // Level 2 has no plant, a.sdf names level 9, which is not defined, and e.sdf below has no
    // entry.
    cat.LoadFromText(std::string(Levels) + "[PLANTS]\nc.sdf=3\nb.sdf=1\nd.sdf=1\na.sdf=9\n");
    const std::vector<std::string> files{"/d/a.sdf", "/d/b.sdf", "/d/c.sdf", "/d/d.sdf", "/d/e.sdf"};
    // Group returns indices into the given list. Groups come in rising level order with empty
    // levels left out, files keep list order within a group, and files that cannot be placed go to
    // a final "Other plants" group.
    const auto groups = cat.Group(files);
    EXPECT_EQ(Titles(groups), (std::vector<std::string>{"Beginner", "Advanced", "Other plants"}));
    EXPECT_EQ(groups[0].Files, (std::vector<size_t>{1, 3}));
    EXPECT_EQ(groups[1].Files, (std::vector<size_t>{2}));
    EXPECT_EQ(groups[2].Files, (std::vector<size_t>{0, 4})); // a bad level and no entry
}

TEST(PlantCatalogue, WithoutACatalogueTheMenuStaysOneUntitledList) {
    TPlantCatalogue cat;
    // A missing folder loads as an empty catalogue and still counts as success.
    EXPECT_TRUE(cat.Load(::testing::TempDir() + "no_such_folder_for_plants"));
    EXPECT_TRUE(cat.Empty());
    // With nothing loaded, every file falls into one untitled group, and no files give no group at
    // all.
    const auto groups = cat.Group({"/d/x.sdf", "/d/y.sdf"});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].Title, "");
    EXPECT_EQ(groups[0].Files, (std::vector<size_t>{0, 1}));
    EXPECT_TRUE(cat.Group({}).empty());
}

// Every shipped plant is graded, has its exercise page in the manual and an example folder
// with a reference solution and a scenario file; every entry names a shipped plant.
TEST(PlantCatalogue, ShippedPlantsEachHaveALevelAPageAndAnExample) {
    namespace fs = std::filesystem;
    // KORVO_SOURCE_DIR points the test at the source tree, so it checks the shipped data and docs.
    const fs::path source(KORVO_SOURCE_DIR);
    TPlantCatalogue cat;
    std::vector<std::string> problems;
    ASSERT_TRUE(cat.Load((source / "data" / "DATA").string(), &problems));
    EXPECT_TRUE(problems.empty()) << problems.front();
    const auto files = CollectSimFiles((source / "data" / "DATA").string() + "/");
    // A lower bound keeps an empty listing from passing the loop with nothing checked.
    ASSERT_GE(files.size(), 8u);
    for (const std::string& f : files) {
        const TPlantEntry* e = cat.Find(f);
        ASSERT_NE(e, nullptr) << f;
        EXPECT_GE(e->Level, 1) << f;
        EXPECT_TRUE(fs::exists(source / "docs" / e->ExercisePage)) << e->ExercisePage;
        // The plant file's stem names both the example folder and the files in it.
        const std::string stem = fs::path(f).stem().string();
        EXPECT_TRUE(fs::exists(source / "examples" / stem / (stem + ".plp"))) << stem;
        EXPECT_TRUE(fs::exists(source / "examples" / stem / (stem + ".test.toml"))) << stem;
    }
    // Counting the files outside "Other plants" and matching the total shows that every shipped
    // plant lands under a defined level.
    size_t graded = 0;
    for (const auto& g : cat.Group(files))
        graded += g.Title == "Other plants" ? 0 : g.Files.size();
    EXPECT_EQ(graded, files.size());
}
