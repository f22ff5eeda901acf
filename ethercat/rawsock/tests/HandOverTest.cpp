// The program's side of the hand-over: whatever comes over the socket pair
// (nothing, a word without a socket, a socket of another kind, several), it
// takes a raw socket or nothing, with the reason, and keeps no descriptor it
// was sent.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "EcRawSocket.h"

namespace {

size_t OpenDescriptors() {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) n += entry.is_symlink() ? 1 : 0;
  return n;
}

// Sends the outcome with the given descriptors, as a helper would.
void Send(int channel, EcRawResult outcome, const std::vector<int>& fds) {
  iovec part{&outcome, sizeof outcome};
  std::vector<char> control(CMSG_SPACE(sizeof(int) * (fds.empty() ? 1 : fds.size())));
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  if (!fds.empty()) {
    message.msg_control = control.data();
    message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
    std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
  }
  ASSERT_EQ(sendmsg(channel, &message, 0), static_cast<ssize_t>(sizeof outcome));
}

TEST(HandOverTest, NothingButARawSocketIsTaken) {
  int datagram = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int pipeFds[2];
  ASSERT_GE(datagram, 0);
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  struct Case {
    const char* what;
    bool close;  // the helper ends without a word
    EcRawResult outcome;
    std::vector<int> fds;
    EcRawResult wanted;
  };
  const Case cases[] = {
      {"the helper ends unheard", true, {}, {}, {EC_RAW_HANDOVER, EPIPE}},
      {"success without a socket", false, {EC_RAW_OK, 0}, {}, {EC_RAW_HANDOVER, EPROTO}},
      {"success with a pipe", false, {EC_RAW_OK, 0}, {pipeFds[0]}, {EC_RAW_HANDOVER, EPROTO}},
      {"success with a socket of another kind", false, {EC_RAW_OK, 0}, {datagram}, {EC_RAW_HANDOVER, EPROTO}},
      {"two descriptors", false, {EC_RAW_OK, 0}, {datagram, pipeFds[1]}, {EC_RAW_HANDOVER, EPROTO}},
      {"the helper's failure, with a descriptor", false, {EC_RAW_SOCKET, EPERM}, {datagram}, {EC_RAW_SOCKET, EPERM}},
      {"the helper's failure", false, {EC_RAW_NO_ADAPTER, ENODEV}, {}, {EC_RAW_NO_ADAPTER, ENODEV}},
      {"a stage no helper sends", false, {99, 1}, {}, {EC_RAW_HANDOVER, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    if (c.close) close(pair[1]);
    else Send(pair[1], c.outcome, c.fds);
    const size_t before = OpenDescriptors();
    EcRawResult result{-1, -1};
    EXPECT_EQ(EcRawTakeOver(pair[0], 1000, &result), -1);
    EXPECT_EQ(result.stage, c.wanted.stage);
    EXPECT_EQ(result.error, c.wanted.error);
    EXPECT_EQ(OpenDescriptors(), before) << "no descriptor sent is kept";
    close(pair[0]);
    if (!c.close) close(pair[1]);
  }
  close(datagram);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(HandOverTest, ASilentHelperIsWaitedForBoundedly) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
  EcRawResult result{};
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(EcRawTakeOver(pair[0], 200, &result), -1);
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(result.stage, EC_RAW_HANDOVER);
  EXPECT_EQ(result.error, ETIMEDOUT);
  EXPECT_GE(waited, std::chrono::milliseconds(190));
  EXPECT_LT(waited, std::chrono::seconds(3));
  close(pair[0]);
  close(pair[1]);
}

// Names that are no adapter of the system are refused before any socket
// is made, with or without the right.
TEST(HandOverTest, OnlyTheSystemsAdaptersAreOpened) {
  struct Case {
    std::string name;
    int stage;
  };
  const Case cases[] = {
      {"", EC_RAW_BAD_NAME},
      {"../lo", EC_RAW_BAD_NAME},
      {"..", EC_RAW_BAD_NAME},
      {std::string(16, 'e'), EC_RAW_BAD_NAME},
      {"nosuchadapter9", EC_RAW_NO_ADAPTER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EcRawResult result{};
    EXPECT_EQ(EcRawOpen(c.name.c_str(), &result), -1);
    EXPECT_EQ(result.stage, c.stage);
  }
  if (geteuid() == 0) {
    EcRawResult result{};
    EXPECT_EQ(EcRawOpen("lo", &result), -1);
    EXPECT_EQ(result.stage, EC_RAW_NOT_ETHERNET) << "the loopback adapter carries no EtherCAT";
  }
}

}  // namespace
