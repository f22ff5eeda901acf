#include "CModbusRTU2.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CThread.h"
#include "DebugOutput.h"

namespace {

const uint16_t* CrcTable() {
  static uint16_t table[256];
  static bool built = [] {
    for (int i = 0; i < 256; ++i) {
      uint16_t crc = static_cast<uint16_t>(i);
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
      table[i] = crc;
    }
    return true;
  }();
  (void)built;
  return table;
}

void AppendCrc(std::vector<uint8_t>& frame) {
  uint16_t crc = ModbusCrc16(frame.data(), frame.size());
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
}

}  // namespace

uint16_t ModbusCrc16(const uint8_t* data, size_t length) {
  const uint16_t* table = CrcTable();
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
  return crc;
}

std::vector<uint8_t> BuildRequest8(uint8_t address, uint8_t function, uint16_t word1, uint16_t word2) {
  std::vector<uint8_t> f = {address, function, static_cast<uint8_t>(word1 >> 8), static_cast<uint8_t>(word1),
                            static_cast<uint8_t>(word2 >> 8), static_cast<uint8_t>(word2)};
  AppendCrc(f);
  return f;
}

std::vector<uint8_t> BuildWrite32Request(uint8_t address, uint16_t reg, uint32_t value, int wordOrder) {
  uint16_t high = static_cast<uint16_t>(value >> 16), low = static_cast<uint16_t>(value);
  uint16_t first = wordOrder == 0 ? high : low, second = wordOrder == 0 ? low : high;
  std::vector<uint8_t> f = {address, 0x10, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), 0x00, 0x02, 0x04,
                            static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first),
                            static_cast<uint8_t>(second >> 8), static_cast<uint8_t>(second)};
  AppendCrc(f);
  return f;
}

std::vector<uint8_t> BuildWriteRegistersRequest(uint8_t address, uint16_t start, const uint16_t* words, int count) {
  std::vector<uint8_t> f = {address, 0x10, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
                            static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count),
                            static_cast<uint8_t>(2 * count)};
  for (int i = 0; i < count; ++i) {
    f.push_back(static_cast<uint8_t>(words[i] & 0xFF));
    f.push_back(static_cast<uint8_t>(words[i] >> 8));
  }
  AppendCrc(f);
  return f;
}

std::vector<uint8_t> BuildWriteBlockRequest(uint8_t address, const uint8_t* bytes, int length) {
  std::vector<uint8_t> f = {address, 0x10, 0xFF, 0xC0, static_cast<uint8_t>((length / 2) >> 8),
                            static_cast<uint8_t>(length / 2), static_cast<uint8_t>(length)};
  f.insert(f.end(), bytes, bytes + length);
  AppendCrc(f);
  return f;
}

std::vector<uint8_t> BuildBlockReadRequest(uint8_t address, uint16_t blockIndex) {
  std::vector<uint8_t> f = {address, 0x7B, 0xAD, static_cast<uint8_t>(blockIndex & 0xFF),
                            static_cast<uint8_t>(blockIndex >> 8), 0x40};
  AppendCrc(f);
  return f;
}

uint32_t DecodeRegister32(uint16_t first, uint16_t second, int wordOrder) {
  return wordOrder == 0 ? (static_cast<uint32_t>(first) << 16) | second
                        : (static_cast<uint32_t>(second) << 16) | first;
}

CModbusRTU2::CModbusRTU2()
    : m_pDispatch(std::make_unique<CEventDispatch>(this)), m_pAgent(std::make_unique<CCommunicationAgent>(this)) {}

CModbusRTU2::~CModbusRTU2() {
  // Wake every waiting requester and let it leave before anything it uses
  // goes away; then end the link threads.
  m_closing = true;
  m_pDispatch->Set(1);
  {
    std::unique_lock<std::mutex> guard(m_activeLock);
    m_activeCv.wait(guard, [this] { return m_active == 0; });
  }
  m_pAgent.reset();
  m_pDispatch.reset();
}

size_t CModbusRTU2::OutstandingReplies() {
  std::lock_guard<std::mutex> guard(m_receiverLock);
  return m_matcher.Outstanding();
}

size_t CModbusRTU2::OwedReplies() {
  std::lock_guard<std::mutex> guard(m_receiverLock);
  return m_matcher.OwedReplies();
}

int CModbusRTU2::Exchange(const std::vector<uint8_t>& request, uint32_t timeoutMs) {
  m_pDispatch->Reset(0);
  PendingReply* pending = &m_pendingStore;
  pending->length = 0;
  pending->resend = false;
  {
    std::lock_guard<std::mutex> guard(m_receiverLock);
    m_matcher.Begin(std::vector<uint8_t>(request.begin(), request.end() - 2));
    m_pPending = pending;
  }
  struct Detach {
    CModbusRTU2* self;
    ~Detach() {
      std::lock_guard<std::mutex> guard(self->m_receiverLock);
      self->m_pPending = nullptr;
      self->m_matcher.End();
    }
  } detach{this};

  using clock = std::chrono::steady_clock;
  int resends = 0;
  for (;;) {
    size_t written = 0;
    if (m_pAgent->Write(request.data(), request.size(), &written) != 0) return -4;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    int event = -1;
    for (;;) {
      event = m_pDispatch->TryTake();
      if (event >= 0) break;
      if (CThread::CurrentQuitRequested()) return -2;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
      if (left <= 0) return -1;
      // Short slices, so that a quit request or the master's end is seen soon.
      if (m_pAgent->ReadForRequest(static_cast<int>(std::min<int64_t>(left, 5))) < 0) {
        event = m_pDispatch->TryTake();
        if (event < 0) return -3;
        break;
      }
    }
    if (event != 0) return -2;
    bool again;
    {
      std::lock_guard<std::mutex> guard(m_receiverLock);
      again = pending->resend && pending->length == 0;
      pending->resend = false;
      if (again) m_matcher.Resent();
    }
    if (!again) return 0;
    if (++resends > 2) return -1;
  }
}

int CModbusRTU2::Transact(const std::vector<uint8_t>& request, uint32_t timeoutMs, std::vector<uint8_t>* reply,
                          bool checkCrc) {
  if (request.size() < 4) return 0;
  {
    std::lock_guard<std::mutex> guard(m_activeLock);
    if (m_closing) return 0;
    ++m_active;
  }
  struct Leave {
    CModbusRTU2* self;
    ~Leave() {
      std::lock_guard<std::mutex> guard(self->m_activeLock);
      --self->m_active;
      self->m_activeCv.notify_all();
    }
  } leave{this};

  m_nLastError = 0;
  // The requester reads and splits its own reply on this thread.
  m_pAgent->BeginRequest();
  struct EndRead {
    CCommunicationAgent* agent;
    ~EndRead() { agent->EndRequest(); }
  } endRead{m_pAgent.get()};
  // Frames that came before the request went out answer an earlier one.
  m_pAgent->ReadForRequest(0);

  const std::vector<uint8_t> bare(request.begin(), request.end() - 2);
  std::optional<std::vector<uint8_t>> fence;
  {
    std::lock_guard<std::mutex> guard(m_receiverLock);
    if (m_matcher.NeedsFence(bare)) {
      fence = m_matcher.ChooseFence(bare);
      if (!fence) return 0;
    }
  }
  if (fence) {
    // A reply owed to another request could pass for this one's: first a
    // query whose answer nothing else sends. Once it is answered, the drive
    // has answered (or dropped) everything sent before it.
    std::vector<uint8_t> query = BuildRequest8((*fence)[0], 0x45, static_cast<uint16_t>(((*fence)[2] << 8) | (*fence)[3]),
                                               static_cast<uint16_t>(((*fence)[4] << 8) | (*fence)[5]));
    if (Exchange(query, timeoutMs) != 0) return 0;
    m_nLastError = 0;
    std::lock_guard<std::mutex> guard(m_receiverLock);
    if (m_matcher.NeedsFence(bare)) return 0;
  }
  if (Exchange(request, timeoutMs) != 0) return 0;

  const uint8_t* frame = m_pendingStore.data;
  uint32_t length = m_pendingStore.length;
  if (checkCrc) {
    if (length == 0 || ModbusCrc16(frame, length) != 0) {
      m_nLastError = modbuserr::kBadReply;
      return 0;
    }
    if (frame[1] & 0x80) {
      m_nLastError = length > 2 ? frame[2] : modbuserr::kBadReply;
      return 0;
    }
  }
  if (reply) reply->assign(frame, frame + length);
  return 1;
}

bool CModbusRTU2::OfferLocked(const uint8_t* frame, size_t length) {
  const ReplyMatcher::Verdict verdict = m_matcher.OnFrame(frame, length);
  if (!m_pPending) return false;
  switch (verdict) {
    case ReplyMatcher::Verdict::Accept:
    case ReplyMatcher::Verdict::Damaged: {
      // A damaged frame ends the try too; its checks fail it.
      size_t n = std::min(length, sizeof m_pPending->data);
      std::memcpy(m_pPending->data, frame, n);
      m_pPending->length = static_cast<uint32_t>(n);
      return true;
    }
    case ReplyMatcher::Verdict::Resend:
      m_pPending->resend = true;
      return true;
    default:
      return false;
  }
}

void CModbusRTU2::HandleReplyFrame(const uint8_t* frame, size_t length) {
  bool wake;
  {
    std::lock_guard<std::mutex> guard(m_receiverLock);
    wake = OfferLocked(frame, length);
  }
  if (wake) m_pDispatch->Set(0);
}

void CModbusRTU2::HandleStreamFrame(const uint8_t* frame, size_t length) {
  bool wake;
  {
    std::lock_guard<std::mutex> guard(m_receiverLock);
    if (m_pStreamReceiver) {
      m_pStreamReceiver->OnDataChanged(frame, length);
      return;
    }
    wake = OfferLocked(frame, length);
    OutputDebugTrace("OnRecvData_0x7b\xEF\xBC\x9A" + FormatHexDump(frame, length));
  }
  if (wake) m_pDispatch->Set(0);
}

void CModbusRTU2::SetStreamReceiver(InterfaceOSCDataChang* receiver) {
  std::lock_guard<std::mutex> guard(m_receiverLock);
  m_pStreamReceiver = receiver;
  m_nStreaming = receiver ? 1 : 0;
}

int CModbusRTU2::StopScopeStream(uint8_t slaveAddress) {
  std::lock_guard<std::recursive_mutex> guard(m_portLock);
  if (!m_pAgent->HasOpenPort()) return 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (WriteSingleRegister(this, slaveAddress, 0x3114, 2)) return 1;
  }
  return 0;
}

int OpenComPort(int portNumber, CModbusRTU2* master, int baudRate, int parity, int stopBits) {
  if (!master) return 0;
  std::lock_guard<std::recursive_mutex> guard(master->PortLock());
  CSerialCommParam param;
  char name[32];
  std::snprintf(name, sizeof name, "COM%d", portNumber);
  param.m_strPort = name;
  param.m_nBaudRate = baudRate;
  param.m_nParity = parity;
  param.m_nStopBits = stopBits;
  param.m_nDataBits = 8;
  return master->GetAgent()->Open(param);
}

int ReadHoldingRegister(uint16_t reg, CModbusRTU2* master, uint8_t address, uint16_t& value, uint32_t timeoutMs) {
  std::vector<uint8_t> reply;
  if (!master) return 0;
  if (!master->Transact(BuildRequest8(address, 0x03, reg, 1), timeoutMs, &reply)) {
    if (master->GetLastError() == modbuserr::kBadReply) OutputDebugTrace("=============CRC Error\n");
    return 0;
  }
  if (reply.size() < 7) {
    master->SetLastError(modbuserr::kBadReply);
    return 0;
  }
  value = static_cast<uint16_t>((reply[3] << 8) | reply[4]);
  return 1;
}

int ReadHoldingRegister32(uint16_t reg, CModbusRTU2* master, uint8_t address, uint32_t& value, int wordOrder,
                          uint32_t timeoutMs) {
  std::vector<uint8_t> reply;
  if (!master || !master->Transact(BuildRequest8(address, 0x03, reg, 2), timeoutMs, &reply)) return 0;
  if (reply.size() < 9) {
    master->SetLastError(modbuserr::kBadReply);
    return 0;
  }
  uint16_t first = static_cast<uint16_t>((reply[3] << 8) | reply[4]);
  uint16_t second = static_cast<uint16_t>((reply[5] << 8) | reply[6]);
  value = DecodeRegister32(first, second, wordOrder);
  return 1;
}

int ReadHoldingRegisterN(uint16_t start, int count, CModbusRTU2* master, uint8_t address, std::vector<uint8_t>& data,
                         uint32_t timeoutMs) {
  std::vector<uint8_t> reply;
  if (!master || !master->Transact(BuildRequest8(address, 0x03, start, static_cast<uint16_t>(count)), timeoutMs, &reply))
    return 0;
  if (reply.size() < 5) return 0;
  data.assign(reply.begin() + 3, reply.end() - 2);
  return 1;
}

int WriteSingleRegister(CModbusRTU2* master, uint8_t address, uint16_t reg, uint16_t value, uint32_t timeoutMs) {
  return master && master->Transact(BuildRequest8(address, 0x06, reg, value), timeoutMs, nullptr);
}

int WriteHoldingRegister32(CModbusRTU2* master, uint8_t address, uint16_t reg, uint32_t value, int wordOrder,
                           uint32_t timeoutMs) {
  return master && master->Transact(BuildWrite32Request(address, reg, value, wordOrder), timeoutMs, nullptr);
}

int WriteHoldingRegisterN(CModbusRTU2* master, uint8_t address, uint16_t start, const uint16_t* words, int count,
                          uint32_t timeoutMs) {
  if (!master || count < 1 || count > 127) return 0;
  return master->Transact(BuildWriteRegistersRequest(address, start, words, count), timeoutMs, nullptr);
}

int WriteBlockRequest(CModbusRTU2* master, uint8_t address, const uint8_t* bytes, int length, uint32_t timeoutMs) {
  if (!master || length < 0 || length > 255 || (length & 1)) return 0;
  return master->Transact(BuildWriteBlockRequest(address, bytes, length), timeoutMs, nullptr);
}

int ReadDeviceBlock(int& count, CModbusRTU2* master, uint8_t address, uint8_t* data) {
  std::vector<uint8_t> reply;
  if (!master || !master->Transact(BuildRequest8(address, 0x45, 0x0010, 0x0010), CModbusRTU2::kReplyTimeoutMs, &reply))
    return 0;
  if (reply.size() < 5) return 0;
  count = static_cast<int>(reply.size()) - 5;
  if (data && count > 0) std::memcpy(data, reply.data() + 3, std::min(count, 255));
  return 1;
}

int ReadSampleBlock(uint16_t blockIndex, CModbusRTU2* master, uint8_t address, uint8_t* data, uint32_t timeoutMs) {
  std::vector<uint8_t> reply;
  if (!master || !master->Transact(BuildBlockReadRequest(address, blockIndex), timeoutMs, &reply, false)) return 0;
  if (reply.size() < 10) {
    master->SetLastError(modbuserr::kBlockTooShort);
    return 0;
  }
  if (reply[1] == 0xFB) {
    master->SetLastError((reply[6] << 8) | reply[7]);
    return 0;
  }
  if (reply.size() < 137) {
    master->SetLastError(modbuserr::kBlockSum);
    return 0;
  }
  uint16_t sum = 0;
  for (int i = 0; i <= 134; ++i) sum = static_cast<uint16_t>(sum + reply[i]);
  if (sum != static_cast<uint16_t>(reply[135] | (reply[136] << 8))) {
    master->SetLastError(modbuserr::kBlockSum);
    return 0;
  }
  if (reply[2] != 0xAA || reply[3] != 0x0F || reply[4] != 0x55 || reply[5] != 0xF0) {
    master->SetLastError(modbuserr::kBlockHeader);
    return 0;
  }
  std::memcpy(data, reply.data() + 7, 128);
  return 1;
}
