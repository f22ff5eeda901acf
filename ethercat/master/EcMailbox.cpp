#include "EcMailbox.h"

#include <algorithm>
#include <cstdio>

namespace ecat {

const char kUnknownCodeText[] = "unknown code";

namespace {
template <typename Code, size_t N>
std::string Lookup(const std::pair<Code, const char*> (&table)[N], Code code) {
  for (const auto& [c, text] : table)
    if (c == code) return text;
  return kUnknownCodeText;
}

const std::pair<uint32_t, const char*> kAbortCodes[] = {
    {0x05030000, "toggle bit not changed"},
    {0x05040000, "SDO protocol timeout"},
    {0x05040001, "client/server command specifier not valid or unknown"},
    {0x05040005, "out of memory"},
    {0x06010000, "unsupported access to an object"},
    {0x06010001, "attempt to read a write-only object"},
    {0x06010002, "attempt to write a read-only object"},
    {0x06010003, "subindex cannot be written, subindex 0 must be 0 for write access"},
    {0x06010004, "complete access not supported for objects of variable length"},
    {0x06010005, "object length exceeds mailbox size"},
    {0x06010006, "object mapped to RxPDO, SDO download blocked"},
    {0x06020000, "the object does not exist in the object dictionary"},
    {0x06040041, "the object cannot be mapped into the PDO"},
    {0x06040042, "the number and length of the objects to be mapped would exceed the PDO length"},
    {0x06040043, "general parameter incompatibility"},
    {0x06040047, "general internal incompatibility in the device"},
    {0x06060000, "access failed due to a hardware error"},
    {0x06070010, "data type does not match, length of service parameter does not match"},
    {0x06070012, "data type does not match, length of service parameter too high"},
    {0x06070013, "data type does not match, length of service parameter too low"},
    {0x06090011, "subindex does not exist"},
    {0x06090030, "value range of parameter exceeded"},
    {0x06090031, "value of parameter written too high"},
    {0x06090032, "value of parameter written too low"},
    {0x06090036, "maximum value is less than minimum value"},
    {0x08000000, "general error"},
    {0x08000020, "data cannot be transferred or stored to the application"},
    {0x08000021, "data cannot be transferred or stored to the application because of local control"},
    {0x08000022, "data cannot be transferred or stored to the application because of the present device state"},
    {0x08000023, "object dictionary dynamic generation failed or no object dictionary is present"},
};

const std::pair<uint16_t, const char*> kAlStatusCodes[] = {
    {0x0000, "no error"},
    {0x0001, "unspecified error"},
    {0x0002, "no memory"},
    {0x0011, "invalid requested state change"},
    {0x0012, "unknown requested state"},
    {0x0013, "bootstrap not supported"},
    {0x0014, "no valid firmware"},
    {0x0015, "invalid mailbox configuration (BOOT)"},
    {0x0016, "invalid mailbox configuration (PRE-OP)"},
    {0x0017, "invalid sync manager configuration"},
    {0x0018, "no valid inputs available"},
    {0x0019, "no valid outputs"},
    {0x001A, "synchronization error"},
    {0x001B, "sync manager watchdog"},
    {0x001C, "invalid sync manager types"},
    {0x001D, "invalid output configuration"},
    {0x001E, "invalid input configuration"},
    {0x001F, "invalid watchdog configuration"},
    {0x0020, "slave needs cold start"},
    {0x0021, "slave needs INIT"},
    {0x0022, "slave needs PRE-OP"},
    {0x0023, "slave needs SAFE-OP"},
    {0x0024, "invalid input mapping"},
    {0x0025, "invalid output mapping"},
    {0x0026, "inconsistent settings"},
    {0x0027, "free run not supported"},
    {0x0028, "synchronization not supported"},
    {0x0029, "free run needs 3-buffer mode"},
    {0x002A, "background watchdog"},
    {0x002B, "no valid inputs and outputs"},
    {0x002C, "fatal sync error"},
    {0x002D, "no sync error"},
    {0x0030, "invalid DC SYNC configuration"},
    {0x0031, "invalid DC latch configuration"},
    {0x0032, "PLL error"},
    {0x0033, "DC sync IO error"},
    {0x0034, "DC sync timeout error"},
    {0x0035, "DC invalid sync cycle time"},
    {0x0036, "DC SYNC0 cycle time"},
    {0x0037, "DC SYNC1 cycle time"},
    {0x0041, "mailbox AoE error"},
    {0x0042, "mailbox EoE error"},
    {0x0043, "mailbox CoE error"},
    {0x0044, "mailbox FoE error"},
    {0x0045, "mailbox SoE error"},
    {0x004F, "mailbox VoE error"},
    {0x0050, "EEPROM no access"},
    {0x0051, "EEPROM error"},
    {0x0060, "slave restarted locally"},
    {0x0061, "device identification value updated"},
    {0x00F0, "application controller available"},
};

const std::pair<uint16_t, const char*> kMailboxErrors[] = {
    {0x0001, "syntax of the mailbox header is wrong"},
    {0x0002, "mailbox protocol not supported"},
    {0x0003, "channel field contains a wrong value"},
    {0x0004, "service in the mailbox protocol not supported"},
    {0x0005, "mailbox protocol header is wrong"},
    {0x0006, "length of the received mailbox data is too short"},
    {0x0007, "mailbox protocol cannot be processed: no more memory"},
    {0x0008, "length of the data is inconsistent"},
};
}  // namespace

namespace {
template <typename Code, size_t N>
std::vector<Code> Codes(const std::pair<Code, const char*> (&table)[N]) {
  std::vector<Code> out;
  for (const auto& row : table) out.push_back(row.first);
  return out;
}
}  // namespace

std::vector<uint32_t> ListedAbortCodes() { return Codes(kAbortCodes); }
std::vector<uint16_t> ListedAlStatusCodes() { return Codes(kAlStatusCodes); }
std::vector<uint16_t> ListedMailboxErrors() { return Codes(kMailboxErrors); }

std::string SdoAbortText(uint32_t code) { return Lookup(kAbortCodes, code); }
std::string AlStatusCodeText(uint16_t code) { return Lookup(kAlStatusCodes, code); }
std::string MailboxErrorText(uint16_t detail) { return Lookup(kMailboxErrors, detail); }

std::string EmergencyText(uint16_t code) {
  if (code == 0x0000) return "error reset or no error";
  if ((code & 0xFF00) == 0xFF00) return "device specific";
  if ((code & 0xFF00) == 0xF000) return "additional functions";
  switch (code >> 12) {
    case 0x1: return "generic error";
    case 0x2: return "current";
    case 0x3: return "voltage";
    case 0x4: return "temperature";
    case 0x5: return "device hardware";
    case 0x6: return "device software";
    case 0x7: return "additional modules";
    case 0x8: return "monitoring";
    case 0x9: return "external error";
    default: return kUnknownCodeText;
  }
}

bool IsTooLargeAbort(uint32_t code) { return code == 0x06010005 || code == 0x06070012; }

std::string AlStateName(uint16_t state) {
  switch (state & 0x0F) {
    case 0x01: return "INIT";
    case 0x02: return "PRE-OP";
    case 0x03: return "BOOT";
    case 0x04: return "SAFE-OP";
    case 0x08: return "OP";
    default: {
      char b[16];
      std::snprintf(b, sizeof b, "state 0x%02X", state & 0x0F);
      return b;
    }
  }
}

MbxReply ParseMailboxReply(const uint8_t* mbx, size_t len, const SdoExpect& expect, uint8_t lastCounter) {
  MbxReply r;
  if (mbx == nullptr || len < kMbxHeaderLen) return r;
  const size_t mlen = GetLE16(mbx);
  r.counter = MailboxCounter(mbx);
  if (kMbxHeaderLen + mlen > len) return r;  // runs past the buffer
  if (r.counter != 0 && r.counter == lastCounter) {
    r.kind = MbxReplyKind::Repeated;
    return r;
  }
  const uint8_t type = mbx[5] & 0x0F;
  const uint8_t* body = mbx + kMbxHeaderLen;
  if (type == kMbxTypeErr) {
    if (mlen >= 4 && GetLE16(body) == 0x0001) {
      r.kind = MbxReplyKind::MailboxError;
      r.mailboxErrorDetail = GetLE16(body + 2);
    }
    return r;
  }
  if (type != kMbxTypeCoE || mlen < 2) return r;
  const uint16_t service = static_cast<uint16_t>(GetLE16(body) >> 12);
  if (service == kCoeEmergency) {
    if (mlen >= 2 + 8) {
      r.kind = MbxReplyKind::Emergency;
      r.emergencyCode = GetLE16(body + 2);
      r.emergencyRegister = body[4];
    }
    return r;
  }
  if ((service != kCoeSdoRequest && service != kCoeSdoResponse) || mlen < kSdoHeaderLen) return r;
  const uint8_t cmd = body[2];
  const bool sameObject = GetLE16(body + 3) == expect.index && (expect.anySubindex || body[5] == expect.subindex);
  if (cmd == kSdoAbortCmd) {
    if (!sameObject) return r;
    r.kind = MbxReplyKind::Abort;
    r.abortCode = GetLE32(body + 6);
    return r;
  }
  if (service != kCoeSdoResponse || (cmd & 0xE0) != expect.command) return r;
  if (expect.segment) {
    if ((cmd & kSdoToggle) != expect.toggle) {
      r.kind = MbxReplyKind::WrongToggle;
      return r;
    }
    if (expect.command == kSdoUploadSegRsp) {
      size_t n = mlen - kSdoSegHeaderLen;
      if (n == kSdoSegMinData) n -= (cmd >> 1) & 0x07u;  // unused bytes of a short segment
      r.size = n;
      r.data = body + kSdoSegHeaderLen;
      r.lastSegment = (cmd & kSdoLastSegment) != 0;
    }
    r.kind = MbxReplyKind::Sdo;
    return r;
  }
  if (!sameObject) return r;
  if (expect.command == kSdoUploadCmd) {
    if (cmd & 0x02) {  // expedited: up to 4 bytes in the header
      r.size = (cmd & 0x01) ? 4u - ((cmd >> 2) & 0x03u) : 4u;
      r.data = body + 6;
    } else {  // normal: the complete size, then as much data as the message holds
      const size_t n = GetLE32(body + 6);
      r.size = std::min(n, mlen - kSdoHeaderLen);
      r.data = body + kSdoHeaderLen;
      r.completeSize = n;
    }
    if (r.completeSize == 0) r.completeSize = r.size;
  }
  r.kind = MbxReplyKind::Sdo;
  return r;
}

const Datagram* MatchReply(const Frame& back, const Datagram& sent, const MacAddr& source) {
  if (!std::equal(back.src.begin() + 1, back.src.end(), source.begin() + 1)) return nullptr;
  if (back.datagrams.size() != 1) return nullptr;
  const Datagram& r = back.datagrams[0];
  if (r.circulated) return nullptr;
  if (r.index != sent.index || r.cmd != sent.cmd || r.data.size() != sent.data.size()) return nullptr;
  // The index is 8 bits and comes round every 256 datagrams: a copy of an
  // older datagram held up on its way may come back with the index of this
  // one. It must also name the same place: the same register (slaves leave
  // the offset as it is), the same station or logical address where slaves
  // do not count the address up on their way, and for a write the data as
  // it was sent (slaves do not change what they write).
  if (r.ado != sent.ado) return nullptr;
  switch (r.cmd) {
    case EC_FPRD: case EC_FPWR: case EC_FPRW: case EC_FRMW:
    case EC_LRD: case EC_LWR: case EC_LRW:
      if (r.adp != sent.adp) return nullptr;
      break;
    default:
      break;  // by position or broadcast: each slave counts the address up
  }
  switch (r.cmd) {
    case EC_APWR: case EC_FPWR: case EC_BWR: case EC_LWR:
      if (r.data != sent.data) return nullptr;
      break;
    default:
      break;
  }
  return &r;
}

}  // namespace ecat
