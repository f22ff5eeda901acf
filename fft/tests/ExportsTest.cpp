// The shared library exports the routines of its interface and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

TEST(FftLibrary, ExportsOnlyItsRoutines)
{
    const std::set<std::string> allowed = {
        "orvane::setSampleWindow", "orvane::saveAnalyzedData", "orvane::setSpeedAmplitude",
        "orvane::getSpectrumGraph", "orvane::getNewBodeGraph",   "orvane::getBodeGraph",
        "orvane::getOpenLoopFC",    "orvane::checkBodeGraph",    "orvane::smooth",
        "fnorvane",                 "norvane",
    };
    const std::string cmd = std::string("nm -DC --defined-only '") + TW_FFT_LIBRARY + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[1024];
    std::set<std::string> seen;
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        // "<address> <type> <name>"
        const auto first = s.find(' ');
        const auto second = s.find(' ', first + 1);
        ASSERT_NE(second, std::string::npos) << s;
        const std::string type = s.substr(first + 1, second - first - 1);
        const std::string name = s.substr(second + 1);
        const std::string bare = name.substr(0, name.find('('));
        EXPECT_TRUE(allowed.count(bare)) << "unexpected export: " << s;
        EXPECT_NE(type, "i") << "indirect function exported: " << s;
        seen.insert(bare);
    }
    ASSERT_EQ(pclose(p), 0);
    EXPECT_EQ(seen, allowed);
}
