#include "DownloadSequence.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <random>

#include "BootSimFixture.h"
#include "FirmwarePackage.h"

namespace {

// The dialog's side of the worker, recording what is posted.
class RecordingOwner : public CDownloadOwner {
public:
    void PostLoaderMessage(const LoaderMessage& m) override
    {
        std::lock_guard<std::mutex> guard(lock);
        messages.push_back(m);
        changed.notify_all();
    }
    bool WaitEnded(int ms)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(ms), [&] {
            return !messages.empty() && messages.back().id == kMsgWorkerEnded;
        });
    }
    bool WaitFor(int id, int wparam, int ms)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(ms), [&] {
            for (const auto& m : messages)
                if (m.id == id && m.wparam == wparam)
                    return true;
            return false;
        });
    }
    // The messages in a compact form: "s3" step 3, "e6" error 6, "L" label,
    // "p" percent, "D1"/"D0" record done, "S" success, "B" begin, "E" ended,
    // "R" a record begins.
    std::vector<std::string> Trace(bool withPercent = false)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> out;
        for (const auto& m : messages) {
            if (m.id == kMsgProgress && m.wparam == kProgressStart)
                out.push_back("B");
            else if (m.id == kMsgProgress && m.wparam == kProgressRecord)
                out.push_back("R");
            else if (m.id == kMsgProgress && m.wparam == kProgressPercent) {
                if (withPercent)
                    out.push_back("p" + std::to_string(m.lparam));
            } else if (m.id == kMsgProgress && m.wparam == kProgressDone)
                out.push_back(m.lparam ? "D1" : "D0");
            else if (m.id == kMsgStep && m.wparam == kStepLabel)
                out.push_back("L");
            else if (m.id == kMsgStep && m.wparam == kStepText)
                out.push_back("s" + std::to_string(m.lparam));
            else if (m.id == kMsgStep && m.wparam == kStepError)
                out.push_back("e" + std::to_string(m.lparam));
            else if (m.id == kMsgStep && m.wparam == kStepSuccess)
                out.push_back("S");
            else if (m.id == kMsgWorkerEnded)
                out.push_back("E");
        }
        return out;
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<LoaderMessage> messages;
};

CBootData* MakeRecord(uint16_t type, size_t size, unsigned seed)
{
    auto* r = new CBootData;
    r->companyId = r->productLineId = r->seriesId = r->modelId = r->mcuId = r->fpgaId = 1;
    r->dataType = type;
    std::mt19937 gen(seed);
    r->data.resize(size);
    for (auto& b : r->data)
        b = static_cast<uint8_t>(gen());
    r->dataLength = static_cast<int64_t>(size);
    return r;
}

using Trace = std::vector<std::string>;

Trace Concat(std::initializer_list<Trace> parts)
{
    Trace out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One record: it begins ("R"), its steps, the closing format announcement,
// and only then the record's result.
const Trace kRecordOk = {"R", "s3", "s5", "L", "s7", "s9", "s12", "s14", "s17", "s19", "s20", "S", "s16", "D1"};

} // namespace

class Download : public BootSimFixture {
protected:
    void SetUp() override
    {
        BootSimFixture::SetUp();
        WriteFile(dir.File("config.dat"), kOneDeviceCatalogue);
        owner = std::make_unique<RecordingOwner>();
        LoadCatalogueConfig(dir.File("config.dat"), &owner->m_catalogue.company, &owner->m_catalogue.fpgas,
                            &owner->m_catalogue.mcus);
        owner->m_portNumber = kPort;
        owner->m_baudIndex = 6;
        owner->m_packagePath = "/some/folder/Drive Pack.bin";
        // The fixed waits run at a quarter of their length.
        owner->m_sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms / 4)); };
    }
    void TearDown() override
    {
        owner.reset();
        BootSimFixture::TearDown();
    }
    void Add(CBootData* r) { owner->m_records.Add(r, r); }
    void Run(int ms = 30000)
    {
        owner->StartDownloadThread();
        ASSERT_TRUE(owner->WaitEnded(ms));
        owner->StopDownloadThread();
    }
    std::unique_ptr<RecordingOwner> owner;
};

TEST_F(Download, TwoRecordsReachTheDriveByteForByte)
{
    StartSim([](bootsim::BootSimKnobs& k) { k.eraseMs = 30; });
    Add(MakeRecord(kBootMainMcu, 10000, 1));
    Add(MakeRecord(kBootFpga, 2500, 2));
    owner->m_baudIndex = 7;
    Run();
    EXPECT_EQ(owner->Trace(), Concat({{"B"}, kRecordOk, kRecordOk, {"E"}}));
    Trace percents;
    for (const auto& t : owner->Trace(true))
        if (t[0] == 'p')
            percents.push_back(t);
    EXPECT_EQ(percents, (Trace {"p0", "p10", "p20", "p30", "p40", "p51", "p61", "p71", "p81", "p92", "p0", "p40", "p81"}));

    const auto images = sim->Images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].fileName, "Drive Pack.bin");
    EXPECT_EQ(images[0].dataType, kBootMainMcu);
    EXPECT_EQ(images[0].data, owner->m_records.At(0)->data);
    EXPECT_EQ(images[1].dataType, kBootFpga);
    EXPECT_EQ(images[1].data, owner->m_records.At(1)->data);
    const auto stats = sim->Stats();
    EXPECT_EQ(stats.formats, (std::vector<std::pair<uint8_t, uint8_t>> {{0, 0}, {1, 0}, {0, 2}, {1, 2}}));
    EXPECT_EQ(stats.baudIndices, (std::vector<int> {7, 7}));
    EXPECT_EQ(stats.badBytesDropped, 0);
    EXPECT_FALSE(owner->m_port.IsOpen());
    EXPECT_TRUE(owner->m_validationMessage.empty());
}

TEST_F(Download, UncheckedRecordIsSkippedSilentlyAndRunFlagIsSent)
{
    StartSim([](bootsim::BootSimKnobs& k) { k.eraseMs = 10; });
    Add(MakeRecord(kBootMainMcu, 300, 1));
    owner->m_records.At(0)->checked = false;
    Add(MakeRecord(kBootXml, 200, 2));
    owner->m_runAfterDownload = false;
    Run();
    EXPECT_EQ(owner->Trace(), Concat({{"B"}, kRecordOk, {"E"}}));
    ASSERT_EQ(sim->Images().size(), 1u);
    EXPECT_EQ(sim->Images()[0].dataType, kBootXml);
    EXPECT_EQ(sim->Stats().formats.back(), std::make_pair(uint8_t {0}, uint8_t {4}));
}

// Each fault ends the download with its error step, the failure state, and
// nothing sent to the drive.
TEST_F(Download, FaultsEndWithTheirError)
{
    using K = bootsim::BootSimKnobs;
    const Trace toJump = {"s3", "s5", "L", "s7", "s9"};
    const Trace toYModem = {"s3", "s5", "L", "s7", "s9", "s12", "s14"};
    struct Case {
        const char* what;
        std::function<void(K&)> fault;
        Trace steps;
        const char* validation = "";
    } cases[] = {
        {"short label", [](K& k) { k.shortLabel = true; }, {"s3", "e4"}},
        {"wrong label", [](K& k) { k.label[0] = 5; }, {"s3", "s5", "e6"},
         "公司代码校验失败, 烧录文件中公司代码为1, 在线设备公司代码为5"},
        {"line not in the catalogue", [](K& k) { k.label[1] = 0xFFFF; }, {"s3", "s5", "e6"},
         "电子标签校验失败, 配置文件config.dat中没有在线设备的产品线65535"},
        {"busy servo", [](K& k) { k.servoStatus = 0x0301; }, {"s3", "s5", "L", "s7", "e10"}},
        {"jump refused", [](K& k) { k.jumpValue = 0; }, Concat({toJump, {"e11"}})},
        {"jump unanswered", [](K& k) { k.answerJump = false; }, Concat({toJump, {"e11"}})},
        {"port does not come back", [](K& k) { k.vanishMs = -1; }, Concat({toJump, {"s12", "e22"}})},
        {"no baud echo", [](K& k) { k.answerBaud = false; }, Concat({toJump, {"s12", "e13"}})},
        {"format refused", [](K& k) { k.answerFormat = false; }, Concat({toJump, {"s12", "s14", "e15"}})},
        {"no ready signal", [](K& k) { k.sendReady = false; }, Concat({toYModem, {"s17", "s19", "e21", "e18"}})},
        {"first EOT unanswered", [](K& k) { k.ackFirstEot = false; },
         Concat({toYModem, {"s17", "s19", "s20", "e18"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim->Stop();
        sim = std::make_unique<bootsim::BootDriveSim>(dir.File("ttyBoot"));
        owner->m_records.DeleteAll();
        owner->messages.clear();
        owner->m_validationMessage.clear();
        StartSim([&](K& k) {
            k.eraseMs = 10;
            c.fault(k);
        });
        Add(MakeRecord(kBootMainMcu, 1500, 3));
        Add(MakeRecord(kBootFpga, 100, 4));
        Run();
        EXPECT_EQ(owner->Trace(), Concat({{"B", "R"}, c.steps, {"D0", "E"}}));
        EXPECT_EQ(owner->m_validationMessage, c.validation);
        EXPECT_TRUE(sim->Images().empty());
        EXPECT_FALSE(owner->m_port.IsOpen());
    }
}

// A closing format announcement that is not heard fails its record; the
// next record is still burnt, but the download never shows as a success.
TEST_F(Download, UnheardClosingAnnouncementFailsTheRecordAndTheDownload)
{
    StartSim([](bootsim::BootSimKnobs& k) {
        k.eraseMs = 10;
        k.ignoreFormatRequest = 2;  // the first record's closing announcement
    });
    Add(MakeRecord(kBootMainMcu, 300, 1));
    Add(MakeRecord(kBootFpga, 200, 2));
    Run();
    Trace first(kRecordOk.begin(), kRecordOk.end() - 2), second = first;
    first.insert(first.end(), {"e15", "D0"});
    second.insert(second.end(), {"s16", "D0"});
    EXPECT_EQ(owner->Trace(), Concat({{"B"}, first, second, {"E"}}));
    EXPECT_EQ(sim->Images().size(), 2u);
    std::lock_guard<std::mutex> guard(owner->lock);
    int ordinal = 0;
    for (const auto& m : owner->messages)
        if (m.id == kMsgProgress && m.wparam == kProgressRecord) {
            EXPECT_EQ(m.lparam, ++ordinal);
            EXPECT_EQ(m.total, 2);
        }
    EXPECT_EQ(ordinal, 2);
}

TEST_F(Download, StopDuringTransferIsAFailureAndStartsNoFurtherRecord)
{
    StartSim([](bootsim::BootSimKnobs& k) { k.eraseMs = 10; });
    Add(MakeRecord(kBootMainMcu, 20000, 1));
    Add(MakeRecord(kBootFpga, 100, 2));
    owner->StartDownloadThread();
    ASSERT_TRUE(owner->WaitFor(kMsgProgress, kProgressPercent, 10000));
    owner->StopDownloadThread();  // waits for the worker
    const Trace trace = owner->Trace();
    EXPECT_EQ(trace, Concat({{"B", "R"}, {"s3", "s5", "L", "s7", "s9", "s12", "s14", "s17", "s19", "s20"},
                             {"e18", "D0", "E"}}));
    // The worker has sent the end of the batch; once the drive has taken
    // it, the drive keeps no image of the cut transfer.
    ASSERT_TRUE(WaitFor([&] { return sim->Stats().batchesEnded == 1; }, 20000));
    EXPECT_EQ(sim->Stats().incompleteImages, 1);
    EXPECT_TRUE(sim->Images().empty());
    EXPECT_EQ(sim->Stats().headers, 1);
}

TEST_F(Download, RecordWithoutDataIsAnInternalError)
{
    StartSim();
    auto* r = MakeRecord(kBootMainMcu, 10, 1);
    r->data.clear();
    Add(r);
    Run();
    EXPECT_EQ(owner->Trace(), (Trace {"B", "R", "e1", "D0", "E"}));
    EXPECT_EQ(sim->Stats().labelRequests, 0);
}
