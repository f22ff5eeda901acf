#include "CYModemProtocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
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
        const uint16_t crc = ModbusCrc16(packet.data() + 3, 1024);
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
    ASSERT_TRUE(WaitFor([&] { return sim->Images().size() == 1; }, 20000));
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
    ASSERT_TRUE(WaitFor([&] { return sim->Images().size() == 1; }, 20000));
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
    ASSERT_TRUE(WaitFor([&] { return sim->Stats().batchesEnded == 1; }, 20000));
    EXPECT_EQ(sim->Mode(), bootsim::BootMode::Boot);
    EXPECT_EQ(sim->Stats().incompleteImages, 1);
    EXPECT_TRUE(sim->Images().empty());
}

// Framing checked against programs nobody here wrote: lrzsz's rb receives
// a whole transfer sent with the published block CRC (the sender's test
// mode) and ends by itself with success, and the bytes sent are those that
// lrzsz's sz sends for the same file.
namespace {

struct Packet {
    uint8_t kind = 0;           // SOH, STX or EOT
    std::vector<uint8_t> bytes; // the whole packet
};

std::vector<Packet> Packets(const std::string& stream)
{
    std::vector<Packet> out;
    size_t i = 0;
    while (i < stream.size()) {
        const auto kind = static_cast<uint8_t>(stream[i]);
        size_t length = 1;
        if (kind == CYModemProtocol::SOH)
            length = 133;
        else if (kind == CYModemProtocol::STX)
            length = 1029;
        const size_t end = std::min(stream.size(), i + length);
        out.push_back({kind, std::vector<uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(i),
                                                  stream.begin() + static_cast<std::ptrdiff_t>(end))});
        i = end;
    }
    return out;
}

// The header's file name and size, the two fields both senders fill alike
// (sz adds the time, the mode and a count of files after the size).
std::pair<std::string, std::string> NameAndSize(const Packet& header)
{
    const char* payload = reinterpret_cast<const char*>(header.bytes.data() + 3);
    const std::string name(payload, strnlen(payload, 128));
    const char* rest = payload + name.size() + 1;
    std::string size(rest, strnlen(rest, 128 - name.size() - 1));
    return {name, size.substr(0, size.find(' '))};
}

// Waits for a child to exit; its exit code, or -1 when it did not end.
int WaitExit(pid_t pid, int ms)
{
    int status = 0;
    if (!BootSimFixture::WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, ms)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts a program in a folder with the given standard input and output
// (/dev/null for -1) and no error output; the other descriptors listed are
// closed in the child.
pid_t Spawn(const std::vector<std::string>& args, const std::string& folder, int in = -1, int out = -1,
            std::initializer_list<int> close = {})
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(in >= 0 ? in : null, 0);
        ::dup2(out >= 0 ? out : null, 1);
        ::dup2(null, 2);
        for (int fd : close)
            ::close(fd);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

} // namespace

TEST(YModemPeer, LrzszReceivesAWholeTransferAsSzSendsIt)
{
    if (::system("command -v rb >/dev/null 2>&1 && command -v sz >/dev/null 2>&1 && command -v socat >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "rb and sz (lrzsz) or socat is not installed";
    TempDir dir;
    SetProgramFolder(dir.Path());
    ::mkdir(dir.File("in").c_str(), 0755);
    ::mkdir(dir.File("sz-in").c_str(), 0755);
    const auto image = Image(5000, 3);
    WriteFile(dir.File("MixedCase.bin"), std::string(image.begin(), image.end()));

    // What sz sends for the file, recorded by socat on its way to rb.
    const pid_t reference = Spawn({"socat", "-r", dir.File("sz.stream"),
                                   "EXEC:sz --ymodem -k -q MixedCase.bin",
                                   "SYSTEM:cd '" + dir.File("sz-in") + "' && exec rb -y -q"},
                                  dir.Path());
    ASSERT_EQ(WaitExit(reference, 20000), 0);
    ASSERT_EQ(ReadFile(dir.File("sz-in/MixedCase.bin")), ReadFile(dir.File("MixedCase.bin")));

    // Our sender on a pty; socat between it and rb (on pipes, which drop
    // nothing when rb ends), recording what each side sends.
    const std::string b = dir.File("ttyB");
    int toRb[2], fromRb[2];
    ASSERT_EQ(::pipe(toRb), 0);
    ASSERT_EQ(::pipe(fromRb), 0);
    const pid_t rb = Spawn({"rb", "-y", "-q"}, dir.File("in"), toRb[0], fromRb[1], {toRb[0], toRb[1], fromRb[0], fromRb[1]});
    const pid_t relay = Spawn({"socat", "-r", dir.File("our.stream"), "-R", dir.File("rb.stream"),
                               "pty,raw,echo=0,link=" + b, "STDIO"},
                              dir.Path(), fromRb[0], toRb[1], {toRb[0], toRb[1], fromRb[0], fromRb[1]});
    for (int fd : {toRb[0], toRb[1], fromRb[0], fromRb[1]})
        ::close(fd);
    ASSERT_TRUE(BootSimFixture::WaitFor([&] { return ::access(b.c_str(), F_OK) == 0; }, 20000));

    CComPortTable::ClearAliases();
    CComPortTable::SetAlias(9, b);
    CSeriesPort port;
    ASSERT_TRUE(port.Open(9, 115200, 8, 0, 2));
    Recorder recorder;
    CYModemProtocol sender(&recorder, CYModemProtocol::BlockCrc::Standard);
    const bool ok = sender.YModemSendFile(static_cast<int64_t>(image.size()), &port, "MixedCase.bin", image.data());
    const int rbExit = WaitExit(rb, 10000);
    port.Close();
    ::kill(relay, SIGTERM);
    WaitExit(relay, 5000);

    std::string answers;
    for (char c : ReadFile(dir.File("rb.stream")))
        answers += std::to_string(static_cast<unsigned char>(c)) + " ";
    EXPECT_TRUE(ok) << "the sender's result; rb answered " << answers;
    EXPECT_EQ(rbExit, 0) << "rb's own exit code";
    EXPECT_EQ(recorder.steps, (std::vector<int> {19, 20}));
    EXPECT_TRUE(recorder.errors.empty());
    EXPECT_EQ(ReadFile(dir.File("in/MixedCase.bin")), ReadFile(dir.File("MixedCase.bin")));

    const auto ours = Packets(ReadFile(dir.File("our.stream")));
    const auto theirs = Packets(ReadFile(dir.File("sz.stream")));
    auto kinds = [](const std::vector<Packet>& packets) {
        std::string k;
        for (const auto& p : packets)
            k += std::to_string(p.kind) + (p.bytes.size() > 1 ? ":" + std::to_string(p.bytes[1]) : "") + " ";
        return k;
    };
    ASSERT_EQ(ours.size(), theirs.size()) << "ours: " << kinds(ours) << "\nsz's: " << kinds(theirs) << "\nrb: " << answers;
    ASSERT_EQ(ours.size(), 1u + 5u + 1u + 1u);  // header, five 1 KiB blocks, EOT, end of batch
    EXPECT_EQ(ours[0].kind, CYModemProtocol::SOH);
    EXPECT_EQ(std::vector<uint8_t>(ours[0].bytes.begin(), ours[0].bytes.begin() + 3),
              std::vector<uint8_t>(theirs[0].bytes.begin(), theirs[0].bytes.begin() + 3));
    EXPECT_EQ(NameAndSize(ours[0]), NameAndSize(theirs[0]));
    EXPECT_EQ(NameAndSize(ours[0]), std::make_pair(std::string("MixedCase.bin"), std::string("5000")));
    for (size_t i = 1; i + 2 < ours.size(); ++i)
        EXPECT_EQ(ours[i].bytes, theirs[i].bytes) << "data block " << i;  // data, padding and CRC alike
    EXPECT_EQ(ours[6].bytes, theirs[6].bytes);                              // EOT
    // The end of the batch: block 0 with an empty name (sz leaves stale
    // bytes behind the name; ours are zeros).
    for (const auto* p : {&ours[7], &theirs[7]}) {
        ASSERT_EQ(p->bytes.size(), 133u);
        EXPECT_EQ(p->bytes[0], CYModemProtocol::SOH);
        EXPECT_EQ(p->bytes[1], 0x00);
        EXPECT_EQ(p->bytes[2], 0xFF);
        EXPECT_EQ(p->bytes[3], 0x00);
    }
}
