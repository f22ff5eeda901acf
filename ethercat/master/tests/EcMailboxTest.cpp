// Reading mailbox replies and received frames: what the master accepts as
// the answer to the transfer in progress, and the texts of the codes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "EcMailbox.h"

using namespace ecat;

namespace {

// A mailbox buffer of 128 bytes holding one message.
std::vector<uint8_t> Message(uint8_t type, uint8_t counter, std::vector<uint8_t> body) {
  std::vector<uint8_t> m(128, 0);
  PutLE16(&m[0], static_cast<uint16_t>(body.size()));
  m[5] = static_cast<uint8_t>(type | (counter << 4));
  std::copy(body.begin(), body.end(), m.begin() + 6);
  return m;
}

// A CoE SDO message: service, command, index, subindex, 4 data bytes, more.
std::vector<uint8_t> Sdo(uint16_t service, uint8_t cmd, uint16_t index, uint8_t sub, uint32_t data,
                         std::vector<uint8_t> more = {}) {
  std::vector<uint8_t> b(10, 0);
  PutLE16(&b[0], static_cast<uint16_t>(service << 12));
  b[2] = cmd;
  PutLE16(&b[3], index);
  b[5] = sub;
  PutLE32(&b[6], data);
  b.insert(b.end(), more.begin(), more.end());
  return b;
}

TEST(MailboxReply, WhatCountsAsTheAnswerToTheTransfer) {
  const SdoExpect upload{0x2002, 1, false, kSdoUploadCmd};
  const SdoExpect download{0x2002, 1, false, kSdoDownloadRsp};
  struct Case {
    const char* what;
    std::vector<uint8_t> mbx;
    SdoExpect expect;
    uint8_t lastCounter;
    MbxReplyKind kind;
  };
  const std::vector<Case> cases = {
      {"expedited upload response", Message(3, 2, Sdo(3, 0x4B, 0x2002, 1, 0x0835)), upload, 1, MbxReplyKind::Sdo},
      {"download response", Message(3, 2, Sdo(3, 0x60, 0x2002, 1, 0)), download, 1, MbxReplyKind::Sdo},
      {"download response while uploading", Message(3, 2, Sdo(3, 0x60, 0x2002, 1, 0)), upload, 1,
       MbxReplyKind::Other},
      {"upload response of another subindex", Message(3, 2, Sdo(3, 0x4B, 0x2002, 2, 0)), upload, 1,
       MbxReplyKind::Other},
      {"abort sent as a request", Message(3, 2, Sdo(2, 0x80, 0x2002, 1, 0x06020000)), upload, 1,
       MbxReplyKind::Abort},
      {"abort sent as a response", Message(3, 2, Sdo(3, 0x80, 0x2002, 1, 0x06020000)), download, 1,
       MbxReplyKind::Abort},
      {"abort of another object", Message(3, 2, Sdo(2, 0x80, 0x2003, 1, 0x06020000)), upload, 1,
       MbxReplyKind::Other},
      {"abort of another subindex", Message(3, 2, Sdo(2, 0x80, 0x2002, 9, 0x06020000)), upload, 1,
       MbxReplyKind::Other},
      {"abort bytes in an emergency", Message(3, 2, Sdo(1, 0x80, 0x2002, 1, 0x06020000)), upload, 1,
       MbxReplyKind::Emergency},
      {"abort bytes in SDO information", Message(3, 2, Sdo(8, 0x80, 0x2002, 1, 0x06020000)), upload, 1,
       MbxReplyKind::Other},
      {"abort bytes in another protocol", Message(4, 2, Sdo(2, 0x80, 0x2002, 1, 0x06020000)), upload, 1,
       MbxReplyKind::Other},
      {"the reply read before, again", Message(3, 1, Sdo(3, 0x4B, 0x2002, 1, 0)), upload, 1,
       MbxReplyKind::Repeated},
      {"counter 0 is never a repeat", Message(3, 0, Sdo(3, 0x4B, 0x2002, 1, 0)), upload, 0, MbxReplyKind::Sdo},
      {"mailbox error", Message(0, 2, {0x01, 0x00, 0x07, 0x00}), upload, 1, MbxReplyKind::MailboxError},
      {"length past the buffer", [] { auto m = Message(3, 2, Sdo(3, 0x4B, 0x2002, 1, 0)); PutLE16(&m[0], 200); return m; }(),
       upload, 1, MbxReplyKind::Other},
      {"normal upload longer than its message: segments follow",
       Message(3, 2, Sdo(3, 0x41, 0x2002, 1, 60, {1, 2})), upload, 1, MbxReplyKind::Sdo},
      {"upload segment with the toggle asked for", Message(3, 2, {0x00, 0x30, 0x1B, 1, 2, 3, 4, 5, 6, 7}),
       SdoExpect{0x2002, 1, false, kSdoUploadSegRsp, true, 0x10}, 1, MbxReplyKind::Sdo},
      {"upload segment with the other toggle", Message(3, 2, {0x00, 0x30, 0x0B, 1, 2, 3, 4, 5, 6, 7}),
       SdoExpect{0x2002, 1, false, kSdoUploadSegRsp, true, 0x10}, 1, MbxReplyKind::WrongToggle},
      {"download segment response with the other toggle", Message(3, 2, {0x00, 0x30, 0x20, 0, 0, 0, 0, 0, 0, 0}),
       SdoExpect{0x2002, 1, false, kSdoDownloadSegRsp, true, 0x10}, 1, MbxReplyKind::WrongToggle},
      {"download segment response while uploading segments", Message(3, 2, {0x00, 0x30, 0x30, 0, 0, 0, 0, 0, 0, 0}),
       SdoExpect{0x2002, 1, false, kSdoUploadSegRsp, true, 0x10}, 1, MbxReplyKind::Other},
      {"abort during segments", Message(3, 2, Sdo(2, 0x80, 0x2002, 1, 0x05030000)),
       SdoExpect{0x2002, 1, false, kSdoDownloadSegRsp, true, 0}, 1, MbxReplyKind::Abort},
      {"CoE message too short for an SDO", Message(3, 2, {0x00, 0x30, 0x80}), upload, 1, MbxReplyKind::Other},
  };
  for (const Case& c : cases) {
    MbxReply r = ParseMailboxReply(c.mbx.data(), c.mbx.size(), c.expect, c.lastCounter);
    EXPECT_EQ(static_cast<int>(r.kind), static_cast<int>(c.kind)) << c.what;
  }
}

TEST(MailboxReply, DetailsAreKept) {
  const SdoExpect upload{0x2002, 1, false, kSdoUploadCmd};
  auto expedited = Message(3, 5, Sdo(3, 0x4B, 0x2002, 1, 0x12340835));
  MbxReply r = ParseMailboxReply(expedited.data(), expedited.size(), upload, 4);
  ASSERT_EQ(r.kind, MbxReplyKind::Sdo);
  EXPECT_EQ(r.counter, 5);
  ASSERT_EQ(r.size, 2u);
  EXPECT_EQ(GetLE16(r.data), 0x0835);
  auto normal = Message(3, 6, Sdo(3, 0x41, 0x2002, 1, 3, {7, 8, 9}));
  r = ParseMailboxReply(normal.data(), normal.size(), upload, 5);
  ASSERT_EQ(r.size, 3u);
  EXPECT_EQ(r.data[2], 9);
  // The first part of an object sent in segments, with its complete size;
  // a short last segment tells its unused bytes.
  auto initiate = Message(3, 1, Sdo(3, 0x41, 0x2002, 1, 300, std::vector<uint8_t>(112, 0xAB)));
  r = ParseMailboxReply(initiate.data(), initiate.size(), upload, 6);
  ASSERT_EQ(r.kind, MbxReplyKind::Sdo);
  EXPECT_EQ(r.completeSize, 300u);
  EXPECT_EQ(r.size, 112u);
  auto shortLast = Message(3, 2, {0x00, 0x30, 0x01 | (4 << 1), 9, 8, 7, 0, 0, 0, 0});
  r = ParseMailboxReply(shortLast.data(), shortLast.size(), SdoExpect{0x2002, 1, false, kSdoUploadSegRsp, true, 0}, 1);
  ASSERT_EQ(r.kind, MbxReplyKind::Sdo);
  EXPECT_EQ(r.size, 3u);
  EXPECT_EQ(r.data[2], 7);
  EXPECT_TRUE(r.lastSegment);
  auto abort = Message(3, 7, Sdo(2, 0x80, 0x2002, 1, 0x08000022));
  EXPECT_EQ(ParseMailboxReply(abort.data(), abort.size(), upload, 6).abortCode, 0x08000022u);
  auto err = Message(0, 1, {0x01, 0x00, 0x07, 0x00});
  EXPECT_EQ(ParseMailboxReply(err.data(), err.size(), upload, 7).mailboxErrorDetail, 0x0007);
  auto em = Message(3, 2, {0x00, 0x10, 0x30, 0x55, 0x01, 0, 0, 0, 0, 0});
  r = ParseMailboxReply(em.data(), em.size(), upload, 1);
  EXPECT_EQ(r.emergencyCode, 0x5530);
  EXPECT_EQ(r.emergencyRegister, 1);
}

TEST(MailboxReply, CodesAreNamedByTheirStandardMeaning) {
  EXPECT_EQ(SdoAbortText(0x06020000), "the object does not exist in the object dictionary");
  EXPECT_EQ(SdoAbortText(0x06090011), "subindex does not exist");
  EXPECT_EQ(SdoAbortText(0x12345678), "unknown code");
  EXPECT_EQ(AlStatusCodeText(0x0016), "invalid mailbox configuration (PRE-OP)");
  EXPECT_EQ(AlStatusCodeText(0x0011), "invalid requested state change");
  EXPECT_EQ(MailboxErrorText(0x0002), "mailbox protocol not supported");
  EXPECT_EQ(AlStateName(0x12), "PRE-OP");
}

// A reply is taken only from our own segment and only for its own
// datagram: the 8-bit index comes round every 256 datagrams, so a copy of
// an older datagram held up on its way can carry the index of the one
// waiting; it names another register or station, or a write's other data.
TEST(ReceivedFrame, OnlyTheAnswerFromOurSegmentToItsOwnDatagramCounts) {
  const MacAddr ours{0x00, 0x00, 1, 2, 3, 4};
  struct Case {
    const char* what;
    uint8_t cmd;
    std::function<void(Frame&, Datagram&)> change;  // of the frame that comes back
    bool matches;
  };
  const std::vector<Case> cases = {
      {"its own reply", EC_FPRD, [](Frame&, Datagram&) {}, true},
      {"a circulating frame", EC_FPRD, [](Frame&, Datagram& d) { d.circulated = true; }, false},
      {"another master's frame", EC_FPRD, [](Frame& f, Datagram&) { f.src[5] = 9; }, false},
      {"an older datagram", EC_FPRD, [](Frame&, Datagram& d) { d.index = 10; }, false},
      {"another length", EC_FPRD, [](Frame&, Datagram& d) { d.data.push_back(0); }, false},
      {"another register's read, same index", EC_FPRD, [](Frame&, Datagram& d) { d.ado = 0x080D; }, false},
      {"another station's read, same index", EC_FPRD, [](Frame&, Datagram& d) { d.adp = 0x1001; }, false},
      {"a read by position, counted up by two slaves", EC_APRD, [](Frame&, Datagram& d) { d.adp += 2; }, true},
      {"a broadcast read, counted up", EC_BRD, [](Frame&, Datagram& d) { d.adp = 3; }, true},
      {"its own write", EC_FPWR, [](Frame&, Datagram&) {}, true},
      {"an older write of other data, same index", EC_FPWR, [](Frame&, Datagram& d) { d.data[0] ^= 0x10; }, false},
      {"another logical address", EC_LRD, [](Frame&, Datagram& d) { d.adp = 1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Datagram sent;
    sent.cmd = c.cmd;
    sent.index = 9;
    sent.adp = c.cmd == EC_APRD ? 0xFFFF : c.cmd == EC_BRD ? 0 : 0x1002;
    sent.ado = 0x0805;
    sent.data = {0x21, 0};
    Frame f;
    f.src = ours;
    f.src[0] = 0x02;  // marked by the first slave
    Datagram d = sent;
    d.wkc = 1;
    c.change(f, d);
    f.datagrams = {d};
    EXPECT_EQ(MatchReply(f, sent, ours) != nullptr, c.matches);
  }
}

}  // namespace
