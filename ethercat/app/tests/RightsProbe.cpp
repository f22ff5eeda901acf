// Prints the effective capability set the process runs with, as
// /proc/self/status gives it (hexadecimal), for the test of the right the
// run command gives the program.
#include <fstream>
#include <iostream>
#include <string>

int main() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("CapEff:", 0) == 0) {
      std::cout << line.substr(line.find_first_not_of(" \t", 7)) << "\n";
      return 0;
    }
  return 1;
}
