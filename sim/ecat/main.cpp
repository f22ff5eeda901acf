// ecat-sim: a simulated EtherCAT slave segment on one veth end.
//
//   ecat-sim [--netns NAME] --if IFNAME [options]   (--help lists them)
//
// Runs until it is interrupted. It refuses any adapter that is not a veth.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "SimOptions.h"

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
  // The stop signals are blocked before the segment's thread starts, so
  // that they stay pending for the wait below whichever thread they reach.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  ecsim::SimSegment seg;
  if (!ecsim::BuildSegment(options, seg, err)) {
    std::fprintf(stderr, "ecat-sim: %s\n", err.c_str());
    return 1;
  }
  if (!seg.Start(options.netns, options.ifname, &err)) {
    std::fprintf(stderr, "ecat-sim: %s\n", err.c_str());
    return 1;
  }
  std::printf("ecat-sim: %d slave(s) on %s\n", options.slaves, options.ifname.c_str());
  std::fflush(stdout);
  int sig = 0;
  sigwait(&stop, &sig);
  seg.Stop();
  return 0;
}
