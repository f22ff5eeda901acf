// Analysis dump files.

#include "Signals.h"
#include "orvane.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> SplitCr(const std::string& s)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(s.substr(start));
    return parts;
}

std::string Field(const std::string& row, size_t from, size_t width)
{
    return row.substr(from, width);
}

class Dump : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/fft_dump_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        orvane::setSampleWindow(1);
        orvane::saveAnalyzedData("");
    }
    void TearDown() override
    {
        orvane::saveAnalyzedData("");
        fs::remove_all(dir);
    }

    int newBode(const std::vector<double>& data)
    {
        orvane::setSpeedAmplitude(1.0);
        return orvane::getNewBodeGraph(data.data(), 8192, 8000, f.data(), g.data(), p.data(), count);
    }
    int openLoop(const std::vector<double>& data)
    {
        return orvane::getOpenLoopFC(data.data(), 20480, 8000, f.data(), nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, g.data(), p.data(), count);
    }

    fs::path dir;
    std::vector<double> f = std::vector<double>(4096), g = std::vector<double>(4096),
                        p = std::vector<double>(4096);
    int count = 0;
};

std::vector<double> Bode(unsigned seed)
{
    auto d = sig::Noise(4096, seed);
    auto r = sig::Noise(4096, seed + 1);
    d.insert(d.end(), r.begin(), r.end());
    return d;
}

} // namespace

TEST_F(Dump, NewBodeTable)
{
    const fs::path file = dir / "bode.txt";
    orvane::saveAnalyzedData(file.c_str());
    ASSERT_EQ(newBode(Bode(1)), 0);

    const std::string text = ReadFile(file);
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), "\r\r\n") << "rows end with CR, the table with CR LF";
    const auto rows = SplitCr(text.substr(0, text.size() - 2));
    ASSERT_EQ(rows.size(), 1u + 2048u + 1u); // header, rows, nothing after the last CR
    EXPECT_EQ(rows[0], "index     frequency    gain        inPhase       otPhase       RealPart      ImagPart");
    EXPECT_EQ(rows.back(), "");
    EXPECT_EQ(text.find('\n'), text.size() - 1);

    for (int k : {1, 2, 1000, 2048}) {
        const std::string& row = rows[k];
        ASSERT_EQ(row.size(), 4u + 10u + 5u * 14u) << row;
        EXPECT_EQ(std::stoi(Field(row, 0, 4)), k);
        EXPECT_EQ(std::stol(Field(row, 4, 10)), std::lround(k * 8000.0 / 4096)) << row;
        char gain[32];
        std::snprintf(gain, sizeof gain, "%14.3f", g[k - 1]);
        EXPECT_EQ(Field(row, 14, 14), gain);
    }
    // 1.953 Hz rounds to 2, 2.93 to 3, 4.88 to 5: halves and all go to the nearest.
    EXPECT_EQ(Field(rows[1], 4, 10), "         2");

    // Switched off: the next call leaves no file behind.
    fs::remove(file);
    orvane::saveAnalyzedData("");
    ASSERT_EQ(newBode(Bode(3)), 0);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Dump, StoppedBodeKeepsItsRowsWithoutTheEnd)
{
    const fs::path file = dir / "stopped.txt";
    orvane::saveAnalyzedData(file.c_str());
    auto data = Bode(5);
    std::fill(data.begin() + 4096, data.end(), 0.0);
    ASSERT_EQ(newBode(data), 5);
    const std::string text = ReadFile(file);
    EXPECT_EQ(text, "index     frequency    gain        inPhase       otPhase       RealPart      ImagPart\r");
}

TEST_F(Dump, OldBodeWritesTheReferencePhase)
{
    const fs::path file = dir / "old.txt";
    orvane::saveAnalyzedData(file.c_str());
    const auto x = sig::Noise(1024, 8);
    orvane::setSpeedAmplitude(1.0);
    ASSERT_EQ(orvane::getBodeGraph(x.data(), 1024, 4000, f.data(), g.data(), p.data(), count), 0);
    const auto rows = SplitCr(ReadFile(file));
    ASSERT_EQ(rows.size(), 1u + 512u + 2u);
    // First phase of the 4000 Hz excitation: 3.0138 rad.
    EXPECT_EQ(Field(rows[1], 28, 14), "       172.678");
    EXPECT_EQ(rows.back(), "\n");
}

TEST_F(Dump, OpenLoopTable)
{
    const fs::path file = dir / "ol.txt";
    orvane::saveAnalyzedData(file.c_str());
    std::vector<double> data = sig::Noise(20480, 9);
    ASSERT_EQ(openLoop(data), 0);
    std::string text = ReadFile(file);
    auto rows = SplitCr(text);
    ASSERT_EQ(rows.size(), 1u + 2048u + 2u);
    EXPECT_EQ(rows[0], "index    freq       gain1      phase1       gain2      phase2       gain3      phase3"
                       "       gain4      phase4     RealPart1     ImagPart1     RealPart2     ImagPart2"
                       "     RealPart3     ImagPart3     RealPart4     ImagPart4     RealPart5     ImagPart5     ");
    EXPECT_EQ(rows[1].size(), 4u + 8u + 8u * 12u + 10u * 14u + 5u);
    char sum[32];
    std::snprintf(sum, sizeof sum, "%12.3f", g[0]);
    EXPECT_EQ(Field(rows[1], 4 + 8 + 6 * 12, 12), sum);
    EXPECT_EQ(Field(rows[2048], 0, 12), "2048    4000");

    // A silent denominator at bin 1: the table is ended and closed at once.
    std::fill(data.begin(), data.begin() + 4096, 0.0);
    ASSERT_EQ(openLoop(data), 2);
    text = ReadFile(file);
    EXPECT_EQ(text, rows[0] + "\r\r\n");
}

TEST_F(Dump, UnusablePathsAreRefusedOrIgnored)
{
    const auto data = Bode(11);
    const fs::path file = dir / "first.txt";

    // A path too long for the state is refused and dumping is off.
    orvane::saveAnalyzedData(file.c_str());
    const std::string longPath = (dir / std::string(300, 'a')).string();
    orvane::saveAnalyzedData(longPath.c_str());
    ASSERT_EQ(newBode(data), 0);
    EXPECT_FALSE(fs::exists(file));

    orvane::saveAnalyzedData(file.c_str());
    orvane::saveAnalyzedData(nullptr);
    ASSERT_EQ(newBode(data), 0);
    EXPECT_FALSE(fs::exists(file));

    // 259 bytes fit.
    std::string fit = (dir / "").string();
    fit += std::string(259 - fit.size(), 'b');
    orvane::saveAnalyzedData(fit.c_str());
    ASSERT_EQ(newBode(data), 0);
    EXPECT_TRUE(fs::exists(fit));

    // A file that cannot be opened does not stop the analysis.
    orvane::saveAnalyzedData((dir / "missing" / "x.txt").c_str());
    EXPECT_EQ(newBode(data), 0);
    EXPECT_EQ(count, 2048);
}

TEST_F(Dump, NoPathNoFile)
{
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    const auto data = Bode(13);
    ASSERT_EQ(newBode(data), 0);
    orvane::setSpeedAmplitude(1.0);
    ASSERT_EQ(orvane::getBodeGraph(data.data(), 1024, 4000, f.data(), g.data(), p.data(), count), 0);
    std::vector<double> ol = sig::Noise(20480, 14);
    ASSERT_EQ(openLoop(ol), 0);
    fs::current_path(old);
    EXPECT_TRUE(fs::is_empty(dir));
}
