/* quillfen-rawsock ADAPTER CHANNEL
 *
 * The one file that holds the raw-socket right (CAP_NET_RAW), so that the
 * EtherCAT program, which loads what its desktop and environment name (Qt's
 * plugins, the GL drivers), holds none. It opens the EtherCAT frames' socket
 * on ADAPTER, one of the system's Ethernet adapters by name, sends it over the
 * socket pair whose end it inherited as descriptor CHANNEL, and ends.
 *
 * Whoever may run it may open that socket and nothing more: it loads no
 * library but the C library (no RUNPATH), reads no environment variable and
 * no file, and takes from its caller the adapter's name and the descriptor's
 * number alone. */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EcRawSocket.h"

/* The inherited socket pair's end: digits only, a descriptor above the
 * standard three that is a local datagram-sequence socket. */
static int Channel(const char* text) {
  if (text == NULL || *text == '\0' || strlen(text) > 9) return -1;
  long n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
    n = n * 10 + (*p - '0');
  }
  if (n <= STDERR_FILENO || n > INT_MAX) return -1;
  const int fd = (int)n;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return -1;
  int value = 0;
  socklen_t size = sizeof value;
  if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &value, &size) != 0 || value != AF_UNIX) return -1;
  size = sizeof value;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &value, &size) != 0 || value != SOCK_SEQPACKET) return -1;
  return fd;
}

/* Descriptors 0 to 2 open, so that nothing this program opens takes their
 * place and receives what is written to them. */
static int StandardDescriptors(void) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDONLY);
    if (opened != fd) return -1;
  }
  return 0;
}

int main(int argc, char** argv) {
  /* Nothing below reads the environment; none of it is kept for anything
   * the C library might read on its own. */
  clearenv();
  if (StandardDescriptors() != 0) return 2;
  const int channel = argc == 3 ? Channel(argv[2]) : -1;
  if (channel < 0) {
    static const char usage[] = "usage: quillfen-rawsock ADAPTER CHANNEL (run by the EtherCAT program)\n";
    (void)!write(STDERR_FILENO, usage, sizeof usage - 1);
    return 2;
  }
  struct EcRawResult result;
  const int fd = EcRawOpen(argv[1], &result);
  if (EcRawHandOver(channel, fd, &result) != 0) return 3;
  return fd >= 0 ? 0 : 1;
}
