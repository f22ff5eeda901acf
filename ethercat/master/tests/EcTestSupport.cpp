#include "EcTestSupport.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace ectest {

namespace {
std::atomic<int> g_pairs{0};
bool Quiet(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }
}  // namespace

std::string RunCommand(const std::string& cmd, int* rc) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) {
    if (rc) *rc = -1;
    return out;
  }
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int st = pclose(p);
  if (rc) *rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

std::string RunInChildAs(unsigned uid, const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::string text = "could not drop the rights";
    if (setgroups(0, nullptr) == 0 && setgid(uid) == 0 && setuid(uid) == 0) text = body();
    (void)!write(fds[1], text.data(), text.size());
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char b[256];
  for (ssize_t n; (n = read(fds[0], b, sizeof b)) > 0;) text.append(b, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return text;
}

std::string MakeTempDir() {
  char tmpl[] = "/tmp/ecat-test-XXXXXX";
  char* d = mkdtemp(tmpl);
  return d ? std::string(d) : std::string();
}

std::string ShippedDevices() {
  const char* bin = std::getenv("TW_BINARY_DIR");
  return std::string(bin ? bin : "") + "/bin/RiriData/Devices/";
}

VethNetns::VethNetns() {
  std::string tag = std::to_string(getpid() % 1000000) + "x" + std::to_string(g_pairs.fetch_add(1));
  ns = "ecatns" + tag;
  master = "ecm" + tag;
  slave = "ecs" + tag;
}

VethNetns::~VethNetns() { Destroy(); }

bool VethNetns::Create(std::string* why) {
  if (geteuid() != 0) {
    *why = "needs root to create a network namespace and a veth pair";
    return false;
  }
  m_created = true;  // clean up whatever part got made
  if (!Quiet("ip netns add " + ns)) {
    *why = "cannot create network namespace " + ns;
    return false;
  }
  if (!Quiet("ip link add " + master + " type veth peer name " + slave) ||
      !Quiet("ip link set " + slave + " netns " + ns)) {
    *why = "cannot set up veth pair " + master + "/" + slave;
    return false;
  }
  // No IPv6 chatter from the kernel on the test adapters.
  Quiet("echo 1 > /proc/sys/net/ipv6/conf/" + master + "/disable_ipv6");
  Quiet("ip netns exec " + ns + " sh -c 'echo 1 > /proc/sys/net/ipv6/conf/" + slave + "/disable_ipv6'");
  if (!Quiet("ip link set " + master + " up") || !Quiet("ip -n " + ns + " link set " + slave + " up")) {
    *why = "cannot bring up veth pair " + master + "/" + slave;
    return false;
  }
  return true;
}

void VethNetns::Destroy() {
  if (!m_created) return;
  m_created = false;
  Quiet("ip link del " + master);
  Quiet("ip netns del " + ns);
}

bool PcapRecorder::Start(const std::string& ifname, const std::string& path) {
  char err[PCAP_ERRBUF_SIZE] = {0};
  m_pcap = pcap_create(ifname.c_str(), err);
  if (m_pcap == nullptr) return false;
  pcap_set_snaplen(m_pcap, 2048);
  pcap_set_immediate_mode(m_pcap, 1);
  pcap_set_timeout(m_pcap, 10);
  if (pcap_activate(m_pcap) < 0) {
    pcap_close(m_pcap);
    m_pcap = nullptr;
    return false;
  }
  bpf_program prog{};
  if (pcap_compile(m_pcap, &prog, "ether proto 0x88a4", 1, PCAP_NETMASK_UNKNOWN) == 0) {
    pcap_setfilter(m_pcap, &prog);
    pcap_freecode(&prog);
  }
  m_dump = pcap_dump_open(m_pcap, path.c_str());
  if (m_dump == nullptr) {
    pcap_close(m_pcap);
    m_pcap = nullptr;
    return false;
  }
  pcap_setnonblock(m_pcap, 1, err);
  m_stop = false;
  m_thread = std::thread([this] {
    for (;;) {
      int n = pcap_dispatch(m_pcap, -1, [](u_char* user, const pcap_pkthdr* h, const u_char* bytes) {
        auto* self = reinterpret_cast<PcapRecorder*>(user);
        pcap_dump(reinterpret_cast<u_char*>(self->m_dump), h, bytes);
        ++self->m_frames;
      }, reinterpret_cast<u_char*>(this));
      if (n < 0) break;
      if (n == 0) {
        if (m_stop) break;
        usleep(200);
      }
    }
  });
  return true;
}

long PcapRecorder::Stop() {
  if (m_thread.joinable()) {
    usleep(20000);  // let the last replies arrive
    m_stop = true;
    m_thread.join();
  }
  if (m_dump) pcap_dump_close(m_dump);
  if (m_pcap) pcap_close(m_pcap);
  m_dump = nullptr;
  m_pcap = nullptr;
  return m_frames.load();
}

}  // namespace ectest
