// ecat-sim: a simulated EtherCAT slave segment on one veth end.
//
//   ecat-sim --netns NAME --if IFNAME [--slaves N] [--version V] [--db FILE]
//
// Runs until it is interrupted. It refuses any adapter that is not a veth.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "EcSimSegment.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::string netns, ifname, db;
  int slaves = 1;
  long version = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i];
    if (k == "--netns") netns = argv[i + 1];
    else if (k == "--if") ifname = argv[i + 1];
    else if (k == "--slaves") slaves = std::atoi(argv[i + 1]);
    else if (k == "--version") version = std::strtol(argv[i + 1], nullptr, 0);
    else if (k == "--db") db = argv[i + 1];
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (ifname.empty() || slaves < 1) {
    std::fprintf(stderr, "usage: ecat-sim [--netns NAME] --if IFNAME [--slaves N] [--version V] [--db FILE]\n");
    return 2;
  }
  ecsim::SimSegment seg;
  for (int i = 0; i < slaves; ++i) {
    ecsim::SimSlave& s = seg.AddSlave();
    if (!db.empty() && s.LoadParameterDatabase(db) < 0) {
      std::fprintf(stderr, "cannot read %s\n", db.c_str());
      return 1;
    }
    if (version >= 0) s.SetVersion(static_cast<uint16_t>(version));
  }
  std::string err;
  if (!seg.Start(netns, ifname, &err)) {
    std::fprintf(stderr, "ecat-sim: %s\n", err.c_str());
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("ecat-sim: %d slave(s) on %s\n", slaves, ifname.c_str());
  std::fflush(stdout);
  while (!g_stop) pause();
  seg.Stop();
  return 0;
}
