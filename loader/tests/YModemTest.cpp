#include "CYModemProtocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BootSimFixture.h"
#include "CSeriesPort.h"
#include "Crc16.h"

namespace {

class Recorder : public ICallbackEvent {
public:
    int Notify(int type, int first, int second) override
    {
        std::lock_guard<std::mutex> guard(lock);
        if (type == kProgress)
            progress.push_back(second);
        else if (first == kStep)
            steps.push_back(second);
        else
            errors.push_back(second);
        return 0;
    }
    bool IsQuit() override { return quitAfter >= 0 && static_cast<int>(progress.size()) >= quitAfter; }

    std::mutex lock;
    std::vector<int> progress, steps, errors;
    int quitAfter = -1;
};

std::vector<uint8_t> Image(size_t size, unsigned seed = 1)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> data(size);
    for (auto& b : data)
        b = static_cast<uint8_t>(gen());
    return data;
}

} // namespace

TEST(YModemPackets, BlocksOfA3000ByteImage)
{
    Recorder r;
    CYModemProtocol sender(&r);
    const auto image = Image(3000);
    struct Expect {
        size_t length;
        uint8_t start, number;
        size_t dataBytes;
    } expected[] = {{1029, 0x02, 1, 1024}, {1029, 0x02, 2, 1024}, {1029, 0x02, 3, 952}};
    size_t position = 0;
    for (const auto& e : expected) {
        const auto packet = sender.BuildDataPacket(image.data() + position, static_cast<int>(e.dataBytes));
        ASSERT_EQ(packet.size(), e.length);
        EXPECT_EQ(packet[0], e.start);
        EXPECT_EQ(packet[1], e.number);
        EXPECT_EQ(packet[2], 0xFF - e.number);
        EXPECT_TRUE(std::equal(image.begin() + static_cast<long>(position),
                               image.begin() + static_cast<long>(position + e.dataBytes), packet.begin() + 3));
        for (size_t i = 3 + e.dataBytes; i < 3 + 1024; ++i)
            ASSERT_EQ(packet[i], 0x1A);
        const uint16_t crc = Crc16Modbus(packet.data() + 3, 1024);
        EXPECT_EQ(packet[1027], crc >> 8) << "high byte first";
        EXPECT_EQ(packet[1028], crc & 0xFF);
        position += e.dataBytes;
    }
    const auto small = CYModemProtocol(&r).BuildDataPacket(image.data(), 100);
    ASSERT_EQ(small.size(), 133u);
    EXPECT_EQ(small[0], 0x01);
    EXPECT_EQ(small[3 + 100], 0x1A);
    EXPECT_EQ(small[130], 0x1A);
}

TEST(YModemPackets, HeaderEmptyHeaderAndBlockNumberWrap)
{
    Recorder r;
    CYModemProtocol sender(&r);
    auto header = sender.BuildHeaderPacket("FW.bin", 3000);
    ASSERT_EQ(header.size(), 133u);
    const uint8_t start[] = {0x01, 0x00, 0xFF, 'F', 'W', '.', 'b', 'i', 'n', 0, '3', '0', '0', '0', 0, 0};
    EXPECT_TRUE(std::equal(std::begin(start), std::end(start), header.begin()));
    EXPECT_EQ(header[131], 0xC5);
    EXPECT_EQ(header[132], 0xC3);
    auto empty = sender.BuildEmptyHeaderPacket();
    EXPECT_EQ(empty[131], 0xFB);
    EXPECT_EQ(empty[132], 0xFE);

    // A name too long for the payload is cut so that size and terminators fit.
    const std::string longName(200, 'n');
    header = sender.BuildHeaderPacket(longName, 123456);
    ASSERT_EQ(header.size(), 133u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&header[3 + 128 - 9]), 9), std::string("n\0" "123456\0", 9));

    CYModemProtocol counter(&r);
    uint8_t byte = 0;
    std::vector<uint8_t> last;
    for (int i = 0; i < 256; ++i)
        last = counter.BuildDataPacket(&byte, 1);
    EXPECT_EQ(last[1], 0x00);  // block 256 carries number 0
    EXPECT_EQ(last[2], 0xFF);
}

class YModemTransfer : public BootSimFixture {
protected:
    void Prepare(const std::function<void(bootsim::BootSimKnobs&)>& faults = {})
    {
        StartSim([&](bootsim::BootSimKnobs& k) {
            k.startInBoot = true;
            k.eraseMs = 50;
            if (faults)
                faults(k);
        });
        ASSERT_TRUE(port.Open(kPort, 115200, 8, 0, 2));
        const uint16_t tries = 5;
        ASSERT_TRUE(CModbusRTU().SetRequestFormat(&port, 1, &tries, 0, 2));
    }
    bool Send(const std::vector<uint8_t>& image, const std::string& name = "Pack.bin")
    {
        CYModemProtocol sender(&recorder);
        return sender.YModemSendFile(static_cast<int64_t>(image.size()), &port, name, image.data());
    }
    CSeriesPort port;
    Recorder recorder;
};

TEST_F(YModemTransfer, ImageArrivesWhole)
{
    Prepare();
    const auto image = Image(3000);
    const bool sent = Send(image, "FW.bin");
    if (!sent)
        std::cerr << ReadFile(dir.File("log.txt"));
    ASSERT_TRUE(sent);
    ASSERT_TRUE(WaitFor([&] { return sim->Images().size() == 1; }, 2000));
    const auto stored = sim->Images()[0];
    EXPECT_EQ(stored.fileName, "FW.bin");
    EXPECT_EQ(stored.declaredSize, 3000);
    EXPECT_EQ(stored.dataType, 2);
    EXPECT_EQ(stored.data, image);
    EXPECT_EQ(recorder.steps, (std::vector<int> {19, 20}));
    EXPECT_EQ(recorder.progress, (std::vector<int> {0, 34, 68}));
    EXPECT_TRUE(recorder.errors.empty());
    EXPECT_EQ(sim->Stats().repeatedBlocks, 0);
}

// Faults the sender recovers from by sending the block again with its number.
TEST_F(YModemTransfer, LostAckNakAndDamagedBlockAreResent)
{
    Prepare([](bootsim::BootSimKnobs& k) {
        k.dropAckOfBlock = 2;
        k.nakBlock = 3;
        k.corruptBlock = 4;
    });
    const auto image = Image(5000, 7);
    ASSERT_TRUE(Send(image));
    ASSERT_TRUE(WaitFor([&] { return sim->Images().size() == 1; }, 2000));
    EXPECT_EQ(sim->Images()[0].data, image);
    const auto stats = sim->Stats();
    EXPECT_EQ(stats.repeatedBlocks, 1);  // the block whose ACK was lost
    EXPECT_EQ(stats.naks, 2);
    EXPECT_EQ(stats.blocks, 5);
}

TEST_F(YModemTransfer, Failures)
{
    struct Case {
        const char* what;
        std::function<void(bootsim::BootSimKnobs&)> fault;
        std::vector<int> errors;
        std::vector<int> steps;
    } cases[] = {
        {"no ready signal", [](auto& k) { k.sendReady = false; }, {21}, {19}},
        {"erase longer than 10 s", [](auto& k) { k.eraseMs = 10500; }, {21}, {19}},
        {"first EOT unanswered", [](auto& k) { k.ackFirstEot = false; }, {}, {19, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim->Stop();
        port.Close();
        sim = std::make_unique<bootsim::BootDriveSim>(dir.File("ttyBoot"));
        recorder.errors.clear();
        recorder.steps.clear();
        Prepare(c.fault);
        EXPECT_FALSE(Send(Image(2000)));
        EXPECT_EQ(recorder.errors, c.errors);
        EXPECT_EQ(recorder.steps, c.steps);
        EXPECT_TRUE(sim->Images().empty());
    }
}

TEST_F(YModemTransfer, StoppedTransferIsNotASuccess)
{
    Prepare();
    recorder.quitAfter = 2;
    EXPECT_FALSE(Send(Image(8000)));
    EXPECT_EQ(recorder.progress.size(), 2u);
    EXPECT_EQ(sim->Stats().blocks, 2);
    // The end sequence still ran: the drive closed the batch, and keeps
    // nothing of the cut image.
    ASSERT_TRUE(WaitFor([&] { return sim->Stats().batchesEnded == 1; }, 2000));
    EXPECT_EQ(sim->Mode(), bootsim::BootMode::Boot);
    EXPECT_EQ(sim->Stats().incompleteImages, 1);
    EXPECT_TRUE(sim->Images().empty());
}

// Framing checked by a receiver nobody here wrote: lrzsz's rb, with the
// published block CRC as the sender's test parameter.
TEST(YModemPeer, LrzszReceivesTheFile)
{
    if (::system("command -v rb >/dev/null 2>&1 && command -v socat >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "rb (lrzsz) or socat is not installed";
    TempDir dir;
    SetProgramFolder(dir.Path());
    const std::string a = dir.File("ttyA"), b = dir.File("ttyB");
    ::mkdir(dir.File("in").c_str(), 0755);

    pid_t socat = ::fork();
    if (socat == 0) {
        ::execlp("socat", "socat", ("pty,raw,echo=0,link=" + a).c_str(), ("pty,raw,echo=0,link=" + b).c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(BootSimFixture::WaitFor([&] { return ::access(a.c_str(), F_OK) == 0 && ::access(b.c_str(), F_OK) == 0; },
                                        5000));
    pid_t rb = ::fork();
    if (rb == 0) {
        if (::chdir(dir.File("in").c_str()) != 0)
            ::_exit(126);
        const int fd = ::open(a.c_str(), O_RDWR | O_NOCTTY);
        ::dup2(fd, 0);
        ::dup2(fd, 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execlp("rb", "rb", "-y", static_cast<char*>(nullptr));
        ::_exit(127);
    }

    CComPortTable::ClearAliases();
    CComPortTable::SetAlias(9, b);
    CSeriesPort port;
    ASSERT_TRUE(port.Open(9, 115200, 8, 0, 2));
    Recorder recorder;
    CYModemProtocol sender(&recorder, CYModemProtocol::BlockCrc::Standard);
    const auto image = Image(5000, 3);
    const bool ok = sender.YModemSendFile(static_cast<int64_t>(image.size()), &port, "MixedCase.bin", image.data());
    port.Close();

    const std::string received = dir.File("in/MixedCase.bin");
    BootSimFixture::WaitFor([&] { return ReadFile(received).size() == image.size(); }, 3000);
    ::kill(rb, SIGTERM);
    ::kill(socat, SIGTERM);
    ::waitpid(rb, nullptr, 0);
    ::waitpid(socat, nullptr, 0);

    EXPECT_EQ(recorder.steps, (std::vector<int> {19, 20}));
    const std::string got = ReadFile(received);
    ASSERT_EQ(got.size(), image.size()) << "sender result " << ok;
    EXPECT_TRUE(std::equal(image.begin(), image.end(), reinterpret_cast<const uint8_t*>(got.data())));
}
