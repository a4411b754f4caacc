// The bytecode of the shipped examples and the test fixtures, standard library included, is
// pinned: every line of tests/fixtures/golden/sources.txt names a dump and the korvo-cli
// arguments that produced it. A compiler change that accepts more must leave these unchanged.
#include "process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(GoldenBytecode, EveryPinnedProjectDumpsUnchanged) {
    const std::string dir = KORVO_TEST_DATA_DIR "/golden/";
    std::ifstream list(dir + "sources.txt");
    ASSERT_TRUE(list) << "sources.txt missing";
    std::string line;
    int projects = 0;
    while (std::getline(list, line)) {
        std::istringstream words(line);
        std::string name, word;
        words >> name;
        if (name.empty())
            continue;
        std::vector<std::string> args = {"dump", "--all"};
        while (words >> word)
            args.push_back(word.rfind("--", 0) == 0 ? word : KORVO_SOURCE_DIR "/" + word);
        auto r = korvo::test::RunProcess(KORVO_CLI, args);
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, ReadFile(dir + name + ".dump")) << name;
        ++projects;
    }
    EXPECT_GT(projects, 10);
}

} // namespace
