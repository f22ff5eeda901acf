// ecmaster_open_probe ADAPTER: opens the EtherCAT network on the adapter and
// prints the number of slaves found, or why the open failed. The capture
// rights test runs it as an unprivileged user, with and without the
// raw-socket capability set on a copy of it.
#include <cstdio>

#include "CECATMaster.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ecmaster_open_probe ADAPTER\n");
    return 2;
  }
  ecat::CECATMaster m(argv[1]);
  if (!m.OpenNetwork()) {
    std::printf("%s\n", m.GetLastErrorText().c_str());
    return 1;
  }
  std::printf("%d slave(s)\n", m.GetSlaveCount());
  return 0;
}
