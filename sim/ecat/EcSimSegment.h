#pragma once
#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EcSimSlave.h"

// A segment of simulated slaves answering on one veth end inside a network
// namespace. It refuses any adapter that is not a veth device.
namespace ecsim {

// Opens a raw EtherCAT socket on ifname inside the named network namespace
// (empty: the caller's). Returns -1 with a reason when the adapter is missing
// or is not a veth device.
int OpenSegmentSocket(const std::string& netns, const std::string& ifname, std::string* error);

class SimSegment {
 public:
  SimSegment() = default;
  ~SimSegment();
  SimSegment(const SimSegment&) = delete;
  SimSegment& operator=(const SimSegment&) = delete;

  SimSlave& AddSlave(bool hasMailbox = true);
  int Count() const { return static_cast<int>(m_slaves.size()); }
  // Slaves in segment order, 1-based like the master's stations.
  SimSlave& Slave(int station) { return *m_slaves[static_cast<size_t>(station - 1)]; }

  bool Start(const std::string& netns, const std::string& ifname, std::string* error = nullptr);
  void Stop();

  // Cable pulled at the master: no frame comes back at all.
  std::atomic<bool> unplugged{false};
  // Frames lost, in percent: before the first slave (nothing is done) and
  // after the last one (everything is done, nothing comes back).
  std::atomic<double> lossBeforePercent{0};
  std::atomic<double> lossAfterPercent{0};
  // Frames answered late, in percent, and by how much: a late answer holds
  // back the answers after it, as on a line.
  std::atomic<double> latePercent{0};
  std::atomic<int> lateUs{5000};
  // Answers overtaken, in percent, and by how long they are held: the
  // answers after one go out before it (frames reordered, as behind a
  // queue that is served late).
  std::atomic<double> overtakenPercent{0};
  std::atomic<int> overtakenUs{20000};
  // Seed of the loss; set before Start.
  uint32_t seed = 1;
  std::atomic<long> framesAnswered{0};
  std::atomic<long> framesLostBefore{0};
  std::atomic<long> framesLostAfter{0};
  std::atomic<long> framesLate{0};
  std::atomic<long> framesOvertaken{0};
  std::atomic<long> framesLostAtSlaves{0};
  // Times the adapter went down (or away) and was waited for.
  std::atomic<long> interfaceOutages{0};

 private:
  void Run();
  bool InterfaceUp() const;
  // Takes the socket's pending error and waits until the adapter is up and
  // running again; false when the segment is stopped meanwhile.
  bool WaitForInterface();

  std::vector<std::unique_ptr<SimSlave>> m_slaves;
  std::string m_ifname;
  int m_fd = -1;
  int m_wake = -1;
  std::thread m_thread;
  std::mt19937 m_rng;
};

}  // namespace ecsim
