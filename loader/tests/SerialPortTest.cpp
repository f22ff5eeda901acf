#include "CSeriesPort.h"
#include "CPortTable.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <chrono>
#include <cstring>
#include <ctime>
#include <regex>
#include <termios.h>
#include <unistd.h>

#include "CComPortTable.h"
#include "CYModemProtocol.h"
#include "LoaderTestSupport.h"
#include "ProgramFolder.h"

namespace {

// A bare pty whose master the test holds.
struct Pty {
    int master = -1, slave = -1;
    std::string path;
    Pty()
    {
        char name[256];
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = name;
    }
    ~Pty()
    {
        ::close(master);
        ::close(slave);
    }
};

} // namespace

TEST(TrafficLog, EntryFormat)
{
    std::tm t {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    const uint8_t frame[] = {0x01, 0x45, 0x00, 0x10, 0x00, 0x10, 0xCC, 0x0C};
    auto write = FormatTrafficLogEntry(true, frame, 8, t, 42);
    EXPECT_EQ(write.header, "2026-12-07 09:05:03:0042 writeData:len:8:");
    EXPECT_EQ(write.bytes, "01 45 00 10 00 10 CC 0C \n");
    auto read = FormatTrafficLogEntry(false, nullptr, 0, t, 999);
    EXPECT_EQ(read.header + read.bytes, "2026-12-07 09:05:03:0999 readData:len:0:\n");
}

TEST(SeriesPort, LogsEveryReadAndWriteAndKeepsTheFirstOpen)
{
    TempDir dir;
    SetProgramFolder(dir.Path());
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    CComPortTable::ClearAliases();
    CComPortTable::SetAlias(3, pty.path);
    {
        CSeriesPort port;
        ASSERT_TRUE(port.Open(3, 115200, 8, 0, 2));
        termios tio {};
        ASSERT_EQ(::tcgetattr(pty.master, &tio), 0);
        EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B115200));
        EXPECT_TRUE(tio.c_cflag & CSTOPB);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_FALSE(tio.c_cflag & PARENB);

        // A second open keeps the first settings.
        EXPECT_TRUE(port.Open(3, 230400, 8, 0, 2));
        EXPECT_EQ(port.BaudRate(), 115200);

        uint8_t buffer[16];
        EXPECT_EQ(port.Read(buffer, 16), 0);  // nothing waiting: at once, still logged
        const uint8_t frame[] = {0x01, 0x45, 0x00, 0x10, 0x00, 0x10, 0xCC, 0x0C};
        EXPECT_EQ(port.Write(frame, 8), 8);
        uint8_t echo[8];
        ASSERT_EQ(::read(pty.master, echo, 8), 8);
        EXPECT_EQ(0, std::memcmp(echo, frame, 8));
        const uint8_t reply[] = {0xAB, 0x06};
        ASSERT_EQ(::write(pty.master, reply, 2), 2);
        ASSERT_TRUE(port.WaitForInput(1000));
        EXPECT_EQ(port.Read(buffer, 1), 1);  // at most the maximum asked for
        EXPECT_EQ(port.BytesWaiting(), 1);
        port.Close();
        EXPECT_EQ(port.Write(frame, 8), 0);  // closed: logged with the count asked
    }
    const auto lines = ReadLines(dir.File("log.txt"));
    ASSERT_EQ(lines.size(), 4u);
    const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{4} )");
    for (const auto& line : lines)
        EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    EXPECT_NE(lines[0].find(" readData:len:0:"), std::string::npos);
    EXPECT_EQ(lines[1].substr(lines[1].find(' ', 11)), " writeData:len:8:01 45 00 10 00 10 CC 0C ");
    EXPECT_EQ(lines[2].substr(lines[2].find(' ', 11)), " readData:len:1:AB ");
    EXPECT_EQ(lines[3].substr(lines[3].find(' ', 11)), " writeData:len:8:01 45 00 10 00 10 CC 0C ");

    // The log grows: a second port object appends behind the old entries.
    {
        CSeriesPort again;
        uint8_t b;
        again.Read(&b, 1);
    }
    EXPECT_EQ(ReadLines(dir.File("log.txt")).size(), 5u);
}

TEST(SeriesPort, OpenErrors)
{
    TempDir dir;
    SetProgramFolder(dir.Path());
    CComPortTable::ClearAliases();
    CComPortTable::SetAlias(4, dir.File("no-such-tty"));
    CComPortTable::SetAlias(5, dir.File("plain-file"));
    WriteFile(dir.File("plain-file"), "x");
    CSeriesPort port;
    EXPECT_FALSE(port.Open(4, 115200, 8, 0, 2));
    EXPECT_EQ(port.LastOpenError(), CSeriesPort::kNotFound);
    EXPECT_FALSE(port.Open(5, 115200, 8, 0, 2));
    EXPECT_EQ(port.LastOpenError(), CSeriesPort::kSetupFailed);  // not a tty
    EXPECT_FALSE(port.IsOpen());
}

TEST(ComPortTable, AliasesFromConfigIniAndPortNames)
{
    TempDir dir;
    SetProgramFolder(dir.Path());
    CComPortTable::ClearAliases();
    CComPortTable::SetSysClassTtyRoot(dir.File("no-sys"));
    WriteFile(dir.File("config.ini"), "[Other]\nDevice1=/dev/wrong\n[serialport]\n Device12 = \"/dev/pts/77\" \n"
                                      "DEVICE12=/dev/second\nDevicex=/dev/bad\nDevice99999999999=/dev/huge\n");
    CComPortTable::LoadAliases();
    EXPECT_EQ(CComPortTable::DevicePath(12), "/dev/pts/77");
    EXPECT_EQ(CComPortTable::DevicePath(1), "");
    EXPECT_EQ(CPortTable::Aliases().size(), 1u) << "a number past the int's range names no port";
    EXPECT_EQ(EnumerateComPorts(), std::vector<std::string>{"COM12"});
    CComPortTable::SetSysClassTtyRoot("/sys/class/tty");
}

namespace {
class NoCallback : public ICallbackEvent {
public:
    int Notify(int, int, int) override { return 0; }
    bool IsQuit() override { return false; }
};
} // namespace

// A line that hangs up during a reply wait is lost at once: the wait neither
// spins (poll keeps reporting input that read never delivers) nor fills the
// traffic log.
TEST(SeriesPort, HangUpEndsAReplyWaitAtOnce)
{
    TempDir dir;
    SetProgramFolder(dir.Path());
    auto* pty = new Pty;
    ASSERT_FALSE(pty->path.empty());
    CComPortTable::ClearAliases();
    CComPortTable::SetAlias(3, pty->path);
    CSeriesPort port;
    ASSERT_TRUE(port.Open(3, 115200, 8, 0, 2));
    EXPECT_FALSE(port.HungUp());
    delete pty;  // both ends of the pty go away: the port's device hangs up

    NoCallback callback;
    CYModemProtocol sender(&callback);
    const std::clock_t cpu = std::clock();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sender.YModemWaitReply(&port, CYModemProtocol::ACK, 2000));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    EXPECT_LT(ms, 500);
    EXPECT_LT(cpuMs, 200.0);
    EXPECT_TRUE(port.HungUp());
    EXPECT_LT(ReadLines(dir.File("log.txt")).size(), 10u);
    port.Close();
    EXPECT_FALSE(port.HungUp());
}

// The traffic log is capped: past its limit it is moved aside once (the
// older copy replaced) and begun anew, so it never grows without bound.
TEST(SeriesPort, TrafficLogIsRotatedAtItsLimit)
{
    TempDir dir;
    SetProgramFolder(dir.Path());
    WriteFile(dir.File("log.old.txt"), "an older log");
    CSeriesPort port;
    port.SetLogLimit(1000);
    uint8_t b[8] = {};
    for (int i = 0; i < 100; ++i)
        port.Read(b, 8);  // each read logs one entry of about 40 bytes
    const std::string current = ReadFile(dir.File("log.txt"));
    const std::string old = ReadFile(dir.File("log.old.txt"));
    EXPECT_LE(current.size(), 1000u);
    EXPECT_GT(current.size(), 0u);
    EXPECT_LE(old.size(), 1000u);
    EXPECT_GT(old.size(), 900u);
    EXPECT_EQ(old.find("an older log"), std::string::npos);
    EXPECT_EQ(old.back(), '\n');  // entries are never split between the files
    EXPECT_EQ(current.back(), '\n');
    EXPECT_EQ(port.LogPath(), dir.File("log.txt"));
}
