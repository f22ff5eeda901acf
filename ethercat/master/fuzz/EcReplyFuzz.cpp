// Fuzz target for what the master reads from the wire: a received frame
// and the mailbox message a datagram brings back. Any bytes must be read
// without going outside them; a frame that decodes must encode and decode
// to the same datagrams; an SDO reply's data must lie inside its mailbox.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "EcFrame.h"
#include "EcMailbox.h"

namespace {

void CheckMailbox(const uint8_t* mbx, size_t len, uint8_t selector) {
  if (len < ecat::kMbxHeaderLen) return;
  ecat::SdoExpect expect;
  expect.command = (selector & 1) ? ecat::kSdoDownloadRsp : ecat::kSdoUploadCmd;
  expect.anySubindex = (selector & 2) != 0;
  if (len >= 12) {
    expect.index = ecat::GetLE16(mbx + 9);
    expect.subindex = mbx[11];
  }
  const ecat::MbxReply r = ecat::ParseMailboxReply(mbx, len, expect, static_cast<uint8_t>(selector >> 5));
  if (r.kind == ecat::MbxReplyKind::Sdo && r.data != nullptr) {
    if (r.data < mbx || r.data + r.size > mbx + len) __builtin_trap();
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < r.size; ++i) sum = static_cast<uint8_t>(sum + r.data[i]);
  }
  if (r.kind == ecat::MbxReplyKind::Repeated && (r.counter == 0 || r.counter != (selector >> 5))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const uint8_t* bytes = data + 1;
  const size_t len = size - 1;
  // The whole input as one mailbox buffer.
  std::vector<uint8_t> copy(bytes, bytes + len);
  CheckMailbox(copy.data(), copy.size(), selector);
  // The whole input as a received frame.
  ecat::Frame f;
  if (!ecat::DecodeFrame(copy.data(), copy.size(), f)) return 0;
  const ecat::MacAddr source = f.src;
  for (const ecat::Datagram& d : f.datagrams) {
    const ecat::Datagram* match = ecat::MatchReply(f, d, source);
    if (match != nullptr && (match->circulated || f.datagrams.size() != 1)) __builtin_trap();
    CheckMailbox(d.data.data(), d.data.size(), selector);
  }
  std::vector<uint8_t> again = ecat::EncodeFrame(f);
  if (!again.empty()) {
    ecat::Frame g;
    if (!ecat::DecodeFrame(again.data(), again.size(), g) || g.datagrams.size() != f.datagrams.size()) __builtin_trap();
    for (size_t i = 0; i < g.datagrams.size(); ++i)
      if (g.datagrams[i].data != f.datagrams[i].data || g.datagrams[i].wkc != f.datagrams[i].wkc ||
          g.datagrams[i].circulated != f.datagrams[i].circulated)
        __builtin_trap();
  }
  return 0;
}
