#include "EcFrame.h"

namespace ecat {

std::vector<uint8_t> EncodeFrame(const Frame& frame) {
  size_t payload = 0;
  for (const Datagram& d : frame.datagrams) {
    if (d.data.size() > kMaxDatagramData) return {};
    payload += kDatagramOverhead + d.data.size();
  }
  if (frame.datagrams.empty() || payload > 0x7FF ||
      kEthHeaderLen + kEcatHeaderLen + payload > 1514)
    return {};

  std::vector<uint8_t> out(kEthHeaderLen + kEcatHeaderLen + payload, 0);
  uint8_t* p = out.data();
  for (int i = 0; i < 6; ++i) p[i] = frame.dst[i];
  for (int i = 0; i < 6; ++i) p[6 + i] = frame.src[i];
  p[12] = static_cast<uint8_t>(kEtherTypeEcat >> 8);
  p[13] = static_cast<uint8_t>(kEtherTypeEcat & 0xFF);
  PutLE16(p + 14, static_cast<uint16_t>((payload & 0x7FF) | (1u << 12)));
  size_t pos = kEthHeaderLen + kEcatHeaderLen;
  for (size_t n = 0; n < frame.datagrams.size(); ++n) {
    const Datagram& d = frame.datagrams[n];
    uint8_t* h = p + pos;
    h[0] = d.cmd;
    h[1] = d.index;
    PutLE16(h + 2, d.adp);
    PutLE16(h + 4, d.ado);
    uint16_t lenField = static_cast<uint16_t>(d.data.size() & 0x7FF);
    if (d.circulated) lenField |= 0x4000;
    if (n + 1 < frame.datagrams.size()) lenField |= 0x8000;
    PutLE16(h + 6, lenField);
    PutLE16(h + 8, d.irq);
    for (size_t i = 0; i < d.data.size(); ++i) h[10 + i] = d.data[i];
    PutLE16(h + 10 + d.data.size(), d.wkc);
    pos += kDatagramOverhead + d.data.size();
  }
  if (out.size() < kMinEthFrame) out.resize(kMinEthFrame, 0);
  return out;
}

bool DecodeFrame(const uint8_t* bytes, size_t len, Frame& out) {
  out.datagrams.clear();
  if (len < kEthHeaderLen + kEcatHeaderLen) return false;
  if (((bytes[12] << 8) | bytes[13]) != kEtherTypeEcat) return false;
  for (int i = 0; i < 6; ++i) out.dst[i] = bytes[i];
  for (int i = 0; i < 6; ++i) out.src[i] = bytes[6 + i];
  uint16_t hdr = GetLE16(bytes + 14);
  if (((hdr >> 12) & 0x0F) != 1) return false;
  size_t ecLen = hdr & 0x7FF;
  size_t pos = kEthHeaderLen + kEcatHeaderLen;
  size_t end = pos + ecLen;
  if (end > len) return false;
  bool more = true;
  while (more) {
    if (pos + kDatagramOverhead > end) return false;
    const uint8_t* h = bytes + pos;
    Datagram d;
    d.cmd = h[0];
    d.index = h[1];
    d.adp = GetLE16(h + 2);
    d.ado = GetLE16(h + 4);
    uint16_t lenField = GetLE16(h + 6);
    size_t dlen = lenField & 0x7FF;
    d.circulated = (lenField & 0x4000) != 0;
    more = (lenField & 0x8000) != 0;
    d.irq = GetLE16(h + 8);
    if (pos + kDatagramOverhead + dlen > end) return false;
    d.data.assign(h + 10, h + 10 + dlen);
    d.wkc = GetLE16(h + 10 + dlen);
    out.datagrams.push_back(std::move(d));
    pos += kDatagramOverhead + dlen;
  }
  return true;
}

}  // namespace ecat
