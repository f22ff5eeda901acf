// boot-sim: a drive with its boot loader on a pseudo-terminal. Prints the
// path to open as its first line, then serves until stdin closes or a
// signal arrives.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "BootDriveSim.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void Usage()
{
    std::fprintf(stderr,
                 "usage: boot-sim [--link PATH] [--label w0,w1,...] [--status N] [--erase-ms N]\n"
                 "                [--vanish-ms N] [--no-pace]\n"
                 "The label is 1,1,2,2,1,1 unless given (company, line, series, model, MCU,\n"
                 "FPGA): the DD2 series' ECAT model of the shipped config.dat.\n");
}
} // namespace

int main(int argc, char** argv)
{
    std::string link;
    bootsim::BootSimKnobs knobs;
    knobs.label = bootsim::kShippedLabel;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--link")
            link = next();
        else if (a == "--label") {
            std::string list = next();
            size_t k = 0, pos = 0;
            while (k < 16 && pos <= list.size()) {
                const size_t comma = list.find(',', pos);
                knobs.label[k++] = static_cast<uint16_t>(std::strtoul(list.substr(pos, comma - pos).c_str(), nullptr, 0));
                if (comma == std::string::npos)
                    break;
                pos = comma + 1;
            }
        } else if (a == "--status")
            knobs.servoStatus = static_cast<uint16_t>(std::strtoul(next(), nullptr, 0));
        else if (a == "--erase-ms")
            knobs.eraseMs = std::atoi(next());
        else if (a == "--vanish-ms")
            knobs.vanishMs = std::atoi(next());
        else if (a == "--no-pace")
            knobs.paceToBaud = false;
        else {
            Usage();
            return 2;
        }
    }
    if (link.empty()) {
        char dir[] = "/tmp/boot-sim-XXXXXX";
        if (!::mkdtemp(dir)) {
            std::perror("mkdtemp");
            return 1;
        }
        link = std::string(dir) + "/ttyBoot";
    }
    bootsim::BootDriveSim sim(link);
    sim.Configure([&](bootsim::BootSimKnobs& k) { k = knobs; });
    if (!sim.Start()) {
        std::fprintf(stderr, "boot-sim: cannot create the pseudo-terminal\n");
        return 1;
    }
    std::printf("%s\n", sim.LinkPath().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // A pipe on stdin lets the starter end us by closing it.
    struct stat st {};
    const bool pipeIn = ::fstat(0, &st) == 0 && S_ISFIFO(st.st_mode);
    char c;
    while (!g_stop) {
        if (pipeIn) {
            if (::read(0, &c, 1) <= 0)
                break;
        } else {
            ::pause();
        }
    }
    sim.Stop();
    for (const auto& image : sim.Images())
        std::fprintf(stderr, "boot-sim: received %s (%zu bytes, type %u)\n", image.fileName.c_str(), image.data.size(),
                     image.dataType);
    return 0;
}
