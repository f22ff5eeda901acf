// Time to send an image to the simulated boot loader, which takes the bytes
// in at the line rate of the tty settings, as a fraction of the line time of
// every byte sent. The reference is the same sender whose waits look for the
// acknowledgement only every 50 ms (a fixed poll), as a sender without a
// wake-on-input wait would.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "BootDriveSim.h"
#include "CComPortTable.h"
#include "CSeriesPort.h"
#include "CYModemProtocol.h"
#include "ProgramFolder.h"

namespace {

class QuietCallback : public ICallbackEvent {
public:
    int Notify(int, int, int) override { return 0; }
    bool IsQuit() override { return false; }
};

// The port with a wait that sleeps 50 ms and then looks.
class FixedPollPort : public IPort {
public:
    explicit FixedPollPort(CSeriesPort& port) : m_port(port) {}
    int Write(const uint8_t* d, int n) override { return m_port.Write(d, n); }
    int Read(uint8_t* b, int n) override { return m_port.Read(b, n); }
    bool Close() override { return m_port.Close(); }
    bool IsOpen() const override { return m_port.IsOpen(); }
    int BytesWaiting() override { return m_port.BytesWaiting(); }
    bool WaitForInput(int) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return m_port.BytesWaiting() > 0;
    }

private:
    CSeriesPort& m_port;
};

void SendImage(benchmark::State& state, bool fixedPoll)
{
    const int baud = static_cast<int>(state.range(0));
    const size_t size = static_cast<size_t>(state.range(1)) * 1024;
    char pattern[] = "/tmp/loader-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    SetProgramFolder(dir);
    std::vector<uint8_t> image(size);
    std::mt19937 gen(5);
    for (auto& b : image)
        b = static_cast<uint8_t>(gen());

    for (auto _ : state) {
        bootsim::BootDriveSim sim(dir + "/ttyBoot");
        sim.Configure([&](bootsim::BootSimKnobs& k) {
            k.startInBoot = true;
            k.startBaud = baud;
            k.eraseMs = 0;
        });
        if (!sim.Start()) {
            state.SkipWithError("no pseudo-terminal");
            break;
        }
        CComPortTable::SetAlias(7, dir + "/ttyBoot");
        CSeriesPort port(dir + "/log.txt");
        FixedPollPort polled(port);
        IPort* use = fixedPoll ? static_cast<IPort*>(&polled) : &port;
        port.Open(7, baud, 8, 0, 2);
        const uint16_t tries = 5;
        CModbusRTU().SetRequestFormat(&port, 1, &tries, 0, 0);
        QuietCallback callback;
        CYModemProtocol sender(&callback);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = sender.YModemSendFile(static_cast<int64_t>(size), use, "Bench.bin", image.data());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        // The closing empty header is not answered: give the drive its line time.
        for (int i = 0; i < 500 && sim.Images().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!ok) {
            state.SkipWithError("the transfer failed");
            break;
        }
        if (sim.Images().empty() || sim.Images()[0].data != image) {
            state.SkipWithError("the image did not arrive whole");
            break;
        }
        // Everything on the line: header, the blocks, two EOTs, the empty header.
        const size_t blocks = (size + 1023) / 1024;
        const double lineBytes = 133.0 + static_cast<double>(blocks) * 1029.0 + 2.0 + 133.0;
        const double lineSeconds = lineBytes * 11.0 / baud;  // 8 data bits, 2 stop bits, 1 start bit
        state.counters["line_s"] = lineSeconds;
        state.counters["sent_s"] = seconds;
        state.counters["line_fraction"] = lineSeconds / seconds;
        sim.Stop();
    }
    std::filesystem::remove_all(dir);
}

void BM_SendImage_WakeOnInput(benchmark::State& state) { SendImage(state, false); }
void BM_SendImage_FixedPoll50ms(benchmark::State& state) { SendImage(state, true); }

} // namespace

// At 230,400 baud the same 64 KiB as the fixed-poll reference (a 256 KiB
// image there only adds ten seconds of line time); 256 KiB at 921,600 baud.
BENCHMARK(BM_SendImage_WakeOnInput)->Args({230400, 64})->Args({921600, 256})->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendImage_FixedPoll50ms)->Args({230400, 64})->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
