#include "EcRawSocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <net/if.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

static int Fail(struct EcRawResult* result, int stage, int error, int fd) {
  if (fd >= 0) close(fd);
  result->stage = stage;
  result->error = error;
  return -1;
}

int EcRawOpen(const char* ifname, struct EcRawResult* result) {
  const size_t length = ifname != NULL ? strnlen(ifname, IFNAMSIZ) : 0;
  if (length == 0 || length >= IFNAMSIZ || strchr(ifname, '/') != NULL || strcmp(ifname, ".") == 0 ||
      strcmp(ifname, "..") == 0)
    return Fail(result, EC_RAW_BAD_NAME, EINVAL, -1);
  /* One of the system's adapters, by the system's own list. */
  const unsigned index = if_nametoindex(ifname);
  if (index == 0) return Fail(result, EC_RAW_NO_ADAPTER, errno != 0 ? errno : ENODEV, -1);

  /* No protocol until it is bound: a socket made with one would take that
   * protocol's frames from every adapter until the bind. */
  const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(result, EC_RAW_SOCKET, errno, -1);

  struct ifreq request;
  memset(&request, 0, sizeof request);
  memcpy(request.ifr_name, ifname, length);
  if (ioctl(fd, SIOCGIFHWADDR, &request) != 0) return Fail(result, EC_RAW_NO_ADAPTER, errno, fd);
  if (request.ifr_hwaddr.sa_family != ARPHRD_ETHER) return Fail(result, EC_RAW_NOT_ETHERNET, EINVAL, fd);

  struct sockaddr_ll address;
  memset(&address, 0, sizeof address);
  address.sll_family = AF_PACKET;
  address.sll_protocol = htons(EC_RAW_ETHERTYPE);
  address.sll_ifindex = (int)index;
  if (bind(fd, (struct sockaddr*)&address, sizeof address) != 0) return Fail(result, EC_RAW_BIND, errno, fd);

  /* Slaves pass a frame on with the source address changed; take it whatever
   * the addresses. */
  struct packet_mreq membership;
  memset(&membership, 0, sizeof membership);
  membership.mr_ifindex = (int)index;
  membership.mr_type = PACKET_MR_PROMISC;
  if (setsockopt(fd, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
    return Fail(result, EC_RAW_PROMISC, errno, fd);

  result->stage = EC_RAW_OK;
  result->error = 0;
  return fd;
}

int EcRawHandOver(int channel, int fd, const struct EcRawResult* result) {
  struct EcRawResult outcome = *result;
  struct iovec part = {&outcome, sizeof outcome};
  union {
    struct cmsghdr header;
    char space[CMSG_SPACE(sizeof(int))];
  } control;
  memset(&control, 0, sizeof control);
  struct msghdr message;
  memset(&message, 0, sizeof message);
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  if (fd >= 0) {
    message.msg_control = control.space;
    message.msg_controllen = sizeof control.space;
    struct cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  ssize_t sent;
  do {
    sent = sendmsg(channel, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return -1;
  if (sent != (ssize_t)sizeof outcome) {
    errno = EMSGSIZE;
    return -1;
  }
  return 0;
}

/* Every descriptor a message brought, the first one kept in *first. */
static int TakeDescriptors(struct msghdr* message, int* first) {
  int count = 0;
  for (struct cmsghdr* c = CMSG_FIRSTHDR(message); c != NULL; c = CMSG_NXTHDR(message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const size_t n = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < n; ++i) {
      int fd;
      memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      if (count++ == 0) *first = fd;
      else close(fd);
    }
  }
  return count;
}

int EcRawTakeOver(int channel, int timeoutMs, struct EcRawResult* result) {
  struct pollfd waiting = {channel, POLLIN, 0};
  int ready;
  do {
    ready = poll(&waiting, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return Fail(result, EC_RAW_HANDOVER, errno, -1);
  if (ready == 0) return Fail(result, EC_RAW_HANDOVER, ETIMEDOUT, -1);

  struct EcRawResult outcome;
  struct iovec part = {&outcome, sizeof outcome};
  union {
    struct cmsghdr header;
    char space[CMSG_SPACE(4 * sizeof(int))];
  } control;
  struct msghdr message;
  memset(&message, 0, sizeof message);
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control.space;
  message.msg_controllen = sizeof control.space;
  ssize_t got;
  do {
    got = recvmsg(channel, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  int fd = -1;
  const int count = got >= 0 ? TakeDescriptors(&message, &fd) : 0;
  if (got < 0) return Fail(result, EC_RAW_HANDOVER, errno, -1);
  if (got == 0) return Fail(result, EC_RAW_HANDOVER, EPIPE, fd);
  if (got != (ssize_t)sizeof outcome || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || count > 1)
    return Fail(result, EC_RAW_HANDOVER, EPROTO, fd);
  if (outcome.stage != EC_RAW_OK) {
    return Fail(result, outcome.stage > EC_RAW_OK && outcome.stage < EC_RAW_HELPER ? outcome.stage : EC_RAW_HANDOVER,
                outcome.error, fd);
  }
  /* What came must be a raw socket. */
  int domain = 0;
  socklen_t size = sizeof domain;
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0 || domain != AF_PACKET)
    return Fail(result, EC_RAW_HANDOVER, EPROTO, fd);
  result->stage = EC_RAW_OK;
  result->error = 0;
  return fd;
}
