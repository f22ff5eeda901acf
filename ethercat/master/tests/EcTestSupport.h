#pragma once
#include <pcap/pcap.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// Test helpers: a veth pair whose slave end sits in a network namespace the
// test creates (and always deletes), and a recorder that writes the traffic
// on the master end to a capture file for the dissector check.
namespace ectest {

class VethNetns {
 public:
  VethNetns();
  ~VethNetns();
  VethNetns(const VethNetns&) = delete;
  VethNetns& operator=(const VethNetns&) = delete;

  // False with a reason when the namespace or the pair cannot be made.
  bool Create(std::string* why);
  void Destroy();

  std::string ns;      // network namespace of the slaves
  std::string master;  // veth end the master opens, in the test's namespace
  std::string slave;   // veth end inside ns

 private:
  bool m_created = false;
};

class PcapRecorder {
 public:
  ~PcapRecorder() { Stop(); }
  bool Start(const std::string& ifname, const std::string& path);
  // Stops and returns the number of frames written.
  long Stop();

 private:
  pcap_t* m_pcap = nullptr;
  pcap_dumper_t* m_dump = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<long> m_frames{0};
};

// Runs a command, returns its standard output; rc receives the exit status.
std::string RunCommand(const std::string& cmd, int* rc = nullptr);

// Runs body in a child process that has dropped to the user uid (its own
// group, no other), and returns what body returned, or "could not drop the
// rights". The caller has no other thread running: a forked child has none.
std::string RunInChildAs(unsigned uid, const std::function<std::string()>& body);

// A fresh temporary folder (mkdtemp).
std::string MakeTempDir();

// The shipped parameter databases of the build (RiriData/Devices/).
std::string ShippedDevices();

}  // namespace ectest
