// ecat-sim: a simulated EtherCAT slave segment on one veth end.
//
//   ecat-sim [--netns NAME] --if IFNAME [options]   (--help lists them)
//
// Runs until it is interrupted. It refuses any adapter that is not a veth.
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "SimOptions.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(ecsim::SimUsage().c_str(), stdout);
    return 0;
  }
  ecsim::SimOptions options;
  std::string err;
  if (!ecsim::ParseSimOptions(args, options, err)) {
    std::fprintf(stderr, "ecat-sim: %s\n%s", err.c_str(), ecsim::SimUsage().c_str());
    return 2;
  }
  ecsim::SimSegment seg;
  if (!ecsim::BuildSegment(options, seg, err)) {
    std::fprintf(stderr, "ecat-sim: %s\n", err.c_str());
    return 1;
  }
  if (!seg.Start(options.netns, options.ifname, &err)) {
    std::fprintf(stderr, "ecat-sim: %s\n", err.c_str());
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("ecat-sim: %d slave(s) on %s\n", options.slaves, options.ifname.c_str());
  std::fflush(stdout);
  while (!g_stop) pause();
  seg.Stop();
  return 0;
}
