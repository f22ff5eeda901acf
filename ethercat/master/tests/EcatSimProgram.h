// The simulated segment program (ecat-sim) as the EtherCAT program's run
// command starts it: one slave in a veth namespace of its own, serving the
// shipped database of a 210.5 drive and playing the drive's sequences
// itself. Ended with SIGTERM; one that does not end is a fault and is killed.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "EcTestSupport.h"

namespace ectest {

class SimProgram {
 public:
  ~SimProgram() { Stop(); }

  // Starts the program with the knobs after the fixed ones. False with the
  // reason in skip when no namespace can be made here; a program that does
  // not come up fails the test.
  bool Start(const std::vector<std::string>& knobs, std::string& skip) {
    if (!net.Create(&skip)) return false;
    const std::string bin = std::string(std::getenv("TW_BINARY_DIR")) + "/bin/";
    std::vector<std::string> args = {bin + "ecat-sim", "--netns", net.ns, "--if", net.slave, "--slaves", "1",
                                     "--version", "2105", "--db", bin + "RiriData/Devices/ECAT_210.5.mdb"};
    args.insert(args.end(), knobs.begin(), knobs.end());
    m_out = MakeTempDir() + "/ecat-sim.out";
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
      const int fd = open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    EXPECT_GT(pid, 0);
    if (pid <= 0) return true;
    bool up = false;
    for (int i = 0; i < 2000 && !up; ++i) {  // up to 20 s: a busy machine starts it slowly
      up = Output().find("slave(s)") != std::string::npos;
      if (!up && waitpid(pid, nullptr, WNOHANG) != 0) {
        pid = -1;
        break;
      }
      if (!up) usleep(10000);
    }
    EXPECT_TRUE(up) << Output();
    return true;
  }
  // True once the program is serving.
  bool Serving() const { return pid > 0 && Output().find("slave(s)") != std::string::npos; }
  std::string Output() const {
    std::ifstream in(m_out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      bool ended = false;
      for (int i = 0; i < 300 && !ended; ++i) {
        ended = waitpid(pid, nullptr, WNOHANG) == pid;
        if (!ended) usleep(10000);
      }
      if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      EXPECT_TRUE(ended) << "ecat-sim did not end on SIGTERM";
      pid = -1;
    }
    net.Destroy();
  }

  VethNetns net;
  pid_t pid = -1;

 private:
  std::string m_out;
};

}  // namespace ectest
