#include "LoaderModbusRTU.h"

#include <gtest/gtest.h>

#include "BootSimFixture.h"
#include "CSeriesPort.h"

using Clock = std::chrono::steady_clock;

namespace {

long MsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

int CountLines(const std::vector<std::string>& lines, const std::string& what)
{
    int n = 0;
    for (const auto& l : lines)
        n += l.find(what) != std::string::npos;
    return n;
}

} // namespace

TEST(BootFrames, RequestBytes)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> built, expected;
    };
    auto frame8 = [](uint8_t fn, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        std::vector<uint8_t> f(8);
        CModbusRTU::BuildFrame8(1, fn, a, b, c, d, f.data());
        return f;
    };
    std::vector<uint8_t> jump(11);
    CModbusRTU::BuildJumpFrame(1, jump.data());
    const Case cases[] = {
        {"label", frame8(0x45, 0, 0x10, 0, 0x10), {0x01, 0x45, 0x00, 0x10, 0x00, 0x10, 0xCC, 0x0C}},
        {"status", frame8(0x45, 0, 0x04, 0, 0x01), {0x01, 0x45, 0x00, 0x04, 0x00, 0x01, 0x4C, 0x04}},
        {"jump", jump, {0x01, 0x46, 0x00, 0x05, 0x00, 0x01, 0x02, 0x00, 0x01, 0xE2, 0xD3}},
        {"baud 6", frame8(0x56, 0, 1, 0, 6), {0x01, 0x56, 0x00, 0x01, 0x00, 0x06, 0x98, 0x04}},
        {"baud 7", frame8(0x56, 0, 1, 0, 7), {0x01, 0x56, 0x00, 0x01, 0x00, 0x07, 0x59, 0xC4}},
        {"format 0,0", frame8(0x56, 0, 2, 0, 0), {0x01, 0x56, 0x00, 0x02, 0x00, 0x00, 0xE8, 0x06}},
        {"format 1,0", frame8(0x56, 0, 2, 1, 0), {0x01, 0x56, 0x00, 0x02, 0x01, 0x00, 0xE9, 0x96}},
        {"format 0,2", frame8(0x56, 0, 2, 0, 2), {0x01, 0x56, 0x00, 0x02, 0x00, 0x02, 0x69, 0xC7}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.built, c.expected) << c.what;
}

class BootCommands : public BootSimFixture {
protected:
    void Open(int baud = 115200) { ASSERT_TRUE(port.Open(kPort, baud, 8, 0, 2)); }
    // Jump into the boot loader and reopen behind the restart.
    void EnterBoot()
    {
        uint16_t value = 0;
        ASSERT_TRUE(rtu.RequestJumpToBoot(&port, 1, &tries, &value));
        ASSERT_TRUE(WaitFor([&] { return sim->Stats().restarts == 1; }, 20000));
        port.Close();
        ASSERT_TRUE(WaitFor([&] { return port.Open(kPort, 115200, 8, 0, 2); }, 20000));
    }
    CSeriesPort port;
    CModbusRTU rtu;
    const uint16_t tries = 5;
};

TEST_F(BootCommands, ApplicationCommands)
{
    StartSim([](bootsim::BootSimKnobs& k) { k.label = {0x0102, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBEEF}; });
    Open();
    uint8_t label[32] = {};
    int count = 0;
    ASSERT_TRUE(rtu.ReadElectronicLabel(&port, 1, &tries, label, &count));
    EXPECT_EQ(count, 32);
    EXPECT_EQ(label[0], 0x02);  // words travel low byte first
    EXPECT_EQ(label[1], 0x01);
    EXPECT_EQ(label[30], 0xEF);
    uint16_t status = 0;
    ASSERT_TRUE(rtu.ReadServoStatus(&port, 1, &tries, &status));
    EXPECT_EQ(status, 0x0300);
    // Nobody answers another station.
    EXPECT_FALSE(rtu.ReadServoStatus(&port, 2, &tries, &status));
    EXPECT_EQ(sim->Stats().statusRequests, 1);
}

TEST_F(BootCommands, BootLoaderCommandsAndTheNewRate)
{
    StartSim();
    Open();
    EnterBoot();
    EXPECT_EQ(sim->Mode(), bootsim::BootMode::Boot);
    // The echo comes at the old rate; the drive then listens at 230400 only.
    ASSERT_TRUE(rtu.SetBootBaudRate(&port, 1, &tries, 7));
    EXPECT_EQ(sim->LineBaud(), 230400);
    const uint16_t one = 1;
    EXPECT_FALSE(rtu.SetRequestFormat(&port, 1, &one, 0, 2));  // still at 115200: noise to the drive
    port.Close();
    Open(230400);
    ASSERT_TRUE(rtu.SetRequestFormat(&port, 1, &tries, 0, 2));
    const auto formats = sim->Stats().formats;
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0], std::make_pair(uint8_t {0}, uint8_t {2}));
}

// Faults that each command must retry: the try count and the time it takes
// (5 tries of at most 200 ms each) are part of the contract.
TEST_F(BootCommands, RetriesAndTimeOuts)
{
    StartSim();
    Open();
    uint16_t status = 0;

    sim->Configure([](bootsim::BootSimKnobs& k) { k.badReplyCrc = 4; });
    ASSERT_TRUE(rtu.ReadServoStatus(&port, 1, &tries, &status)) << "the fifth reply is sound";
    EXPECT_EQ(sim->Stats().statusRequests, 5);

    sim->Configure([](bootsim::BootSimKnobs& k) { k.badReplyCrc = 5; });
    EXPECT_FALSE(rtu.ReadServoStatus(&port, 1, &tries, &status)) << "a reply with a wrong CRC is no reply";
    EXPECT_EQ(sim->Stats().statusRequests, 10);

    sim->Configure([](bootsim::BootSimKnobs& k) { k.shortLabel = true; });
    uint8_t label[32];
    int count = 0;
    auto start = Clock::now();
    EXPECT_FALSE(rtu.ReadElectronicLabel(&port, 1, &tries, label, &count));
    EXPECT_EQ(sim->Stats().labelRequests, 5);
    EXPECT_GE(MsSince(start), 5 * 190);
    EXPECT_LT(MsSince(start), 5 * 200 + 1500);

    sim->Configure([](bootsim::BootSimKnobs& k) { k.jumpWrongAddress = true; });
    uint16_t value = 0;
    EXPECT_FALSE(rtu.RequestJumpToBoot(&port, 1, &tries, &value));
    EXPECT_EQ(sim->Stats().jumpRequests, 5);
    sim->Configure([](bootsim::BootSimKnobs& k) {
        k.jumpWrongAddress = false;
        k.jumpValue = 0;
    });
    ASSERT_TRUE(rtu.RequestJumpToBoot(&port, 1, &tries, &value)) << "the reply is taken; its value is the caller's";
    EXPECT_EQ(value, 0);
    EXPECT_EQ(sim->Mode(), bootsim::BootMode::App);
}

TEST_F(BootCommands, SilentBootLoaderCostsFiveWaits)
{
    StartSim([](bootsim::BootSimKnobs& k) {
        k.startInBoot = true;
        k.answerBaud = false;
        k.answerFormat = false;
    });
    Open();
    auto start = Clock::now();
    EXPECT_FALSE(rtu.SetBootBaudRate(&port, 1, &tries, 6));
    EXPECT_GE(MsSince(start), 5 * 190);
    EXPECT_FALSE(rtu.SetRequestFormat(&port, 1, &tries, 0, 0));
    // Unanswered, the last request may still be on its way into the drive.
    WaitFor([&] { return sim->Stats().formatRequests >= 5; }, 10000);
    EXPECT_EQ(sim->Stats().baudRequests, 5);
    EXPECT_EQ(sim->Stats().formatRequests, 5);
}

TEST_F(BootCommands, ShortWriteEndsTheLabelAtOnceButOthersRetry)
{
    // A closed port writes nothing; the traffic log counts the attempts.
    uint8_t label[32];
    int count = 0;
    uint16_t value = 0;
    EXPECT_FALSE(rtu.ReadElectronicLabel(&port, 1, &tries, label, &count));
    const auto afterLabel = ReadLines(dir.File("log.txt"));
    EXPECT_EQ(CountLines(afterLabel, "writeData"), 1);
    EXPECT_FALSE(rtu.ReadServoStatus(&port, 1, &tries, &value));
    EXPECT_FALSE(rtu.RequestJumpToBoot(&port, 1, &tries, &value));
    EXPECT_FALSE(rtu.SetBootBaudRate(&port, 1, &tries, 6));
    EXPECT_FALSE(rtu.SetRequestFormat(&port, 1, &tries, 1, 0));
    EXPECT_EQ(CountLines(ReadLines(dir.File("log.txt")), "writeData"), 1 + 4 * 5);
}
