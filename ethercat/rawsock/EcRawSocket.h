/* The raw socket of the EtherCAT frames on one adapter, and its hand-over
 * from the raw-socket helper (quillfen-rawsock, the one file that holds
 * CAP_NET_RAW) to the EtherCAT program over a socket pair. Plain C on the C
 * library alone: the helper is built from it and links nothing else. */
#ifndef TW_EC_RAW_SOCKET_H
#define TW_EC_RAW_SOCKET_H

#ifdef __cplusplus
extern "C" {
#endif

/* The EtherType of EtherCAT frames; the socket receives these only. */
#define EC_RAW_ETHERTYPE 0x88A4

/* Where an open or a hand-over stopped. */
enum EcRawStage {
  EC_RAW_OK = 0,
  EC_RAW_BAD_NAME = 1,     /* not an adapter name (empty, too long, a path) */
  EC_RAW_NO_ADAPTER = 2,   /* no adapter of that name on the system */
  EC_RAW_NOT_ETHERNET = 3, /* the adapter's link layer is not Ethernet */
  EC_RAW_SOCKET = 4,       /* the socket itself; EPERM: no CAP_NET_RAW */
  EC_RAW_BIND = 5,         /* binding the socket to the adapter */
  EC_RAW_PROMISC = 6,      /* receiving every frame on the adapter */
  EC_RAW_HELPER = 7,       /* the helper could not be run or ended unheard */
  EC_RAW_HANDOVER = 8      /* the socket pair carried no socket */
};

/* An open's outcome: its stage and the system's error number there. */
struct EcRawResult {
  int stage;
  int error;
};

/* Opens the socket on the adapter: bound to it, EtherCAT frames only, the
 * adapter's incoming frames only (not our own on their way out), every frame
 * the adapter sees (promiscuous). Returns the descriptor (close-on-exec), or
 * -1 with the stage and error in `result`. */
int EcRawOpen(const char* ifname, struct EcRawResult* result);

/* Sends the outcome, and the descriptor when fd >= 0, over the socket pair.
 * Returns 0, or -1 with errno. */
int EcRawHandOver(int channel, int fd, const struct EcRawResult* result);

/* Waits at most timeoutMs for the helper's outcome on the socket pair.
 * Returns the socket it handed over (close-on-exec), or -1 with the
 * helper's stage and error, or EC_RAW_HANDOVER when nothing came (error
 * ETIMEDOUT, or EPIPE when the helper ended without a word). */
int EcRawTakeOver(int channel, int timeoutMs, struct EcRawResult* result);

#ifdef __cplusplus
}
#endif

#endif
