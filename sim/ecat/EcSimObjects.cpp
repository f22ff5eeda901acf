// The standard objects of a simulated slave and its SDO transfers in
// segments: an object larger than one mailbox message goes out as a normal
// upload response carrying its complete size and the first part, then as
// upload segments; a download whose complete size exceeds its first message
// is gathered from download segments. Each segment's toggle bit alternates,
// starting with 0.
#include <algorithm>
#include <cstdio>

#include "EcSimSlave.h"

using ecat::GetLE16, ecat::GetLE32, ecat::PutLE16, ecat::PutLE32;

namespace ecsim {

namespace {
constexpr size_t kMaxProgramData = 4096;
constexpr size_t kMbxHeader = 6;
constexpr size_t kSegmentHeader = 3;  // CoE header 2 + command 1
constexpr size_t kSegmentMinData = 7;

std::vector<uint8_t> Le32(uint32_t v) {
  std::vector<uint8_t> b(4);
  PutLE32(b.data(), v);
  return b;
}
}  // namespace

void SimSlave::SendAbort(uint16_t index, uint8_t sub, uint32_t code) {
  std::vector<uint8_t> sdo(8, 0);
  sdo[0] = 0x80;
  PutLE16(&sdo[1], index);
  sdo[3] = sub;
  PutLE32(&sdo[4], code);
  SendCoe(2, sdo);
}

void SimSlave::SetDeviceName(const std::string& name) {
  std::lock_guard<std::mutex> g(m_lock);
  m_deviceName = name;
}

std::vector<uint8_t> SimSlave::ProgramData() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_programData;
}

uint32_t SimSlave::ReadStandardObject(uint16_t index, uint8_t sub, std::vector<uint8_t>& out) const {
  auto only0 = [&](std::vector<uint8_t> v) {
    if (sub != 0) return kAbortNoSubindex;
    out = std::move(v);
    return 0u;
  };
  auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  switch (index) {
    case 0x1000: return only0(Le32(0x00020192));  // servo drive of the drive profile
    case 0x1001: return only0({m_errorRegister});
    case 0x1008: return only0(text(m_deviceName));
    case 0x1009: return only0(text("1.0"));
    case 0x100A: {
      char v[16];
      const uint16_t word = m_regs.Get16(0x0200);
      std::snprintf(v, sizeof v, "%u.%u", word / 10u, word % 10u);
      return only0(text(v));
    }
    case 0x1018: {
      if (sub == 0) {
        out = {4};
        return 0;
      }
      if (sub > 4) return kAbortNoSubindex;
      const size_t w = 0x0008 + 2u * (sub - 1u);
      out = Le32(static_cast<uint32_t>(m_sii[w]) | (static_cast<uint32_t>(m_sii[w + 1]) << 16));
      return 0;
    }
    case 0x1F50:
      if (sub == 0) {
        out = {1};
        return 0;
      }
      if (sub != 1) return kAbortNoSubindex;
      out = m_programData;
      return 0;
    default: return kAbortNoObject;
  }
}

uint32_t SimSlave::WriteStandardObject(uint16_t index, uint8_t sub, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> probe;
  if (uint32_t code = ReadStandardObject(index, sub, probe)) return code;
  if (index != 0x1F50 || sub != 1) return kAbortReadOnly;
  if (data.size() > kMaxProgramData) return kAbortLengthHigh;
  m_programData = data;
  return 0;
}

void SimSlave::ReplyUpload(uint16_t index, uint8_t sub, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> sdo(8, 0);
  PutLE16(&sdo[1], index);
  sdo[3] = sub;
  if (emptySegments.load() || stuckToggle.load()) {
    // Only the size here; the data is to follow in segments.
    sdo[0] = 0x41;
    PutLE32(&sdo[4], static_cast<uint32_t>(data.size()));
    m_segKind = Segmented::Upload;
    m_segIndex = index;
    m_segSub = sub;
    m_segToggle = 0;
    m_segData = data;
    m_segDone = 0;
    m_segSize = data.size();
    return SendCoe(3, sdo);
  }
  if (data.size() >= 1 && data.size() <= 4 && !normalUpload.load()) {
    sdo[0] = static_cast<uint8_t>(0x43 | ((4 - data.size()) << 2));
    std::copy(data.begin(), data.end(), sdo.begin() + 4);
    return SendCoe(3, sdo);
  }
  const size_t room = kMbxSize - kMbxHeader - 2 - sdo.size();
  if (data.size() > room && noSegments.load()) return SendAbort(index, sub, kAbortTooLarge);
  const size_t here = std::min(room, data.size());
  sdo[0] = 0x41;  // size indicated, the data after the size
  PutLE32(&sdo[4], static_cast<uint32_t>(data.size()));
  sdo.insert(sdo.end(), data.begin(), data.begin() + static_cast<long>(here));
  if (here < data.size()) {
    m_segKind = Segmented::Upload;
    m_segIndex = index;
    m_segSub = sub;
    m_segToggle = 0;
    m_segData = data;
    m_segDone = here;
    m_segSize = data.size();
  }
  SendCoe(3, sdo);
}

bool SimSlave::ServeSegment(const std::vector<uint8_t>& req) {
  const uint8_t cmd = req[8];
  const uint8_t ccs = cmd & 0xE0;
  if (ccs != 0x60 && ccs != 0x00) return false;
  const uint8_t toggle = cmd & 0x10;
  auto abort = [&](uint32_t code) {
    m_segKind = Segmented::None;
    SendAbort(m_segIndex, m_segSub, code);
    return true;
  };
  if ((ccs == 0x60 && m_segKind != Segmented::Upload) || (ccs == 0x00 && m_segKind != Segmented::Download))
    return abort(kAbortCommand);
  const bool stuck = ccs == 0x60 && stuckToggle.load();
  if (toggle != m_segToggle && !stuck) return abort(kAbortToggle);
  m_segToggle ^= 0x10;
  if (ccs == 0x60) {
    if (emptySegments.load()) {  // nothing, and not the last: for ever
      std::vector<uint8_t> sdo(1 + kSegmentMinData, 0);
      sdo[0] = static_cast<uint8_t>(toggle | (kSegmentMinData << 1));
      SendCoe(3, sdo);
      return true;
    }
    const size_t room = stuck ? 1 : kMbxSize - kMbxHeader - kSegmentHeader;
    const size_t n = std::min(room, m_segSize - m_segDone);
    const bool last = m_segDone + n >= m_segSize;
    std::vector<uint8_t> sdo(1 + std::max(n, kSegmentMinData), 0);
    sdo[0] = static_cast<uint8_t>((stuck ? 0 : toggle) | (last ? 0x01 : 0));
    if (n < kSegmentMinData) sdo[0] |= static_cast<uint8_t>((kSegmentMinData - n) << 1);
    std::copy(m_segData.begin() + static_cast<long>(m_segDone), m_segData.begin() + static_cast<long>(m_segDone + n),
              sdo.begin() + 1);
    m_segDone += n;
    if (last) m_segKind = Segmented::None;
    SendCoe(3, sdo);
    return true;
  }
  // Download segment: the data after the command; a short one says how
  // many of its seven bytes are unused.
  const size_t mlen = GetLE16(&req[0]);
  size_t n = mlen - kSegmentHeader;
  if (n == kSegmentMinData) n -= (cmd >> 1) & 0x07;
  if (m_segData.size() + n > m_segSize) return abort(kAbortLengthHigh);
  m_segData.insert(m_segData.end(), req.begin() + 9, req.begin() + 9 + static_cast<long>(n));
  const bool last = (cmd & 0x01) != 0;
  if (last && m_segData.size() != m_segSize) return abort(kAbortLength);
  std::vector<uint8_t> sdo(8, 0);
  sdo[0] = static_cast<uint8_t>(0x20 | toggle);
  if (last) {
    m_segKind = Segmented::None;
    uint32_t code = IsStandardObject(m_segIndex) ? WriteStandardObject(m_segIndex, m_segSub, m_segData)
                                                 : kAbortLengthHigh;  // no register is that long
    if (code != 0) return abort(code);
  }
  SendCoe(3, sdo);
  return true;
}

}  // namespace ecsim
