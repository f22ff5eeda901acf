#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "EcFrame.h"
#include "EcPort.h"

// The part of an EtherCAT master the program needs: slave detection with
// auto-increment and configured station addresses, the mailbox set-up read
// from each slave's information area, the state machine up to PRE-OP, and CoE
// SDO transfers. Each EcStack is one independent master on one adapter; its
// frames carry a source address of their own, so two of them on the same
// adapter never take each other's replies.
namespace ecat {

enum EcState : uint16_t {
  EC_STATE_NONE = 0x00,
  EC_STATE_INIT = 0x01,
  EC_STATE_PRE_OP = 0x02,
  EC_STATE_BOOT = 0x03,
  EC_STATE_SAFE_OP = 0x04,
  EC_STATE_OP = 0x08,
  EC_STATE_ACK = 0x10,  // written: acknowledge an error; read: error indicator
};

// ESC registers used here.
enum EcReg : uint16_t {
  REG_TYPE = 0x0000,
  REG_STADR = 0x0010,
  REG_ALIAS = 0x0012,
  REG_DLSTAT = 0x0110,
  REG_ALCTL = 0x0120,
  REG_ALSTAT = 0x0130,
  REG_ALSTATCODE = 0x0134,
  REG_EEPCFG = 0x0500,
  REG_EEPCTL = 0x0502,
  REG_EEPADR = 0x0504,
  REG_EEPDAT = 0x0508,
  REG_FMMU0 = 0x0600,
  REG_SM0 = 0x0800,
  REG_SM1 = 0x0808,
  REG_SM0STAT = 0x0805,
  REG_SM1STAT = 0x080D,
};

// Words of the slave information area (SII).
enum SiiWord : uint16_t {
  SII_VENDOR = 0x0008,
  SII_PRODUCT = 0x000A,
  SII_REVISION = 0x000C,
  SII_SERIAL = 0x000E,
  SII_RXMBX_OFFSET = 0x0018,  // master to slave
  SII_RXMBX_SIZE = 0x0019,
  SII_TXMBX_OFFSET = 0x001A,  // slave to master
  SII_TXMBX_SIZE = 0x001B,
  SII_MBX_PROTO = 0x001C,
};

constexpr uint16_t kMbxProtoCoE = 0x0004;
constexpr uint8_t kMbxTypeErr = 0x00;
constexpr uint8_t kMbxTypeCoE = 0x03;
constexpr uint16_t kCoeSdoRequest = 2;
constexpr uint16_t kCoeSdoResponse = 3;
constexpr uint16_t kConfigAddrBase = 0x1000;

// Time-outs in microseconds.
constexpr int kTimeoutRet = 20000;      // one datagram round trip
constexpr int kTimeoutSafe = 20000;     // broadcasts during detection
constexpr int kTimeoutEep = 20000;      // one information-area word
constexpr int kTimeoutState = 2000000;  // a state change
constexpr int kTimeoutMbx = 200000;     // waiting for a free mailbox

struct EcSlave {
  uint16_t configAddr = 0;
  uint16_t aliasAddr = 0;
  uint32_t vendorId = 0;
  uint32_t productCode = 0;
  uint32_t revision = 0;
  uint32_t serial = 0;
  uint16_t mbxOutStart = 0, mbxOutLen = 0;  // written by the master (SM0)
  uint16_t mbxInStart = 0, mbxInLen = 0;    // read by the master (SM1)
  uint16_t mbxProto = 0;
  uint16_t state = 0;
  uint16_t alStatusCode = 0;
  uint8_t mbxCnt = 0;
};

// Why the last SDO transfer failed.
enum class SdoFailure { None, NoSlave, NoMailbox, SendFailed, Timeout, Abort, TooSmall, BadReply };

class EcStack {
 public:
  EcStack();
  ~EcStack();
  EcStack(const EcStack&) = delete;
  EcStack& operator=(const EcStack&) = delete;

  // Opens the adapter. Forgets any slaves found before.
  bool Init(const std::string& ifname);
  // Detects the slaves, gives them station addresses, sets up their
  // mailboxes and requests PRE-OP. Returns the number of slaves found.
  int ConfigInit();
  // Reads every slave's AL status; returns the lowest state found.
  uint16_t ReadState();
  // Requests a state of one slave (0 = all) and waits until it is reached.
  bool RequestState(uint16_t slave, uint16_t state, int timeoutUs = kTimeoutState);
  void Close();
  bool IsOpen() const { return m_port.IsOpen(); }

  int SlaveCount() const { return m_slaveCount; }
  void SetSlaveCount(int n);
  // Entry 0 is the master itself; 1..SlaveCount() the slaves in segment order.
  const EcSlave& Slave(int i) const { return m_slaves[static_cast<size_t>(i)]; }

  // SDO upload. On entry *size is the room in p; on success the size read.
  // Returns the working counter: above 0 on success, 0 on failure.
  int SDOread(uint16_t slave, uint16_t index, uint8_t subindex, bool completeAccess, int* size,
              void* p, int timeoutUs);
  int SDOwrite(uint16_t slave, uint16_t index, uint8_t subindex, bool completeAccess, int size,
               const void* p, int timeoutUs);
  SdoFailure LastSdoFailure() const { return m_lastFailure; }
  uint32_t LastAbortCode() const { return m_lastAbort; }

  // Datagram primitives. They return the working counter, or -1 when no
  // frame came back within the time-out.
  int BRD(uint16_t ado, void* data, size_t len, int timeoutUs = kTimeoutRet);
  int BWR(uint16_t ado, const void* data, size_t len, int timeoutUs = kTimeoutRet);
  int APRD(uint16_t adp, uint16_t ado, void* data, size_t len, int timeoutUs = kTimeoutRet);
  int APWR(uint16_t adp, uint16_t ado, const void* data, size_t len, int timeoutUs = kTimeoutRet);
  int FPRD(uint16_t adp, uint16_t ado, void* data, size_t len, int timeoutUs = kTimeoutRet);
  int FPWR(uint16_t adp, uint16_t ado, const void* data, size_t len, int timeoutUs = kTimeoutRet);

  // Reads one 32-bit chunk of a slave's information area (two words).
  bool ReadSii(uint16_t configAddr, uint16_t word, uint32_t& out);

  const MacAddr& SourceMac() const { return m_mac; }

 private:
  int Transfer(uint8_t cmd, uint16_t adp, uint16_t ado, uint8_t* data, size_t len, int timeoutUs);
  bool MailboxSend(EcSlave& s, const std::vector<uint8_t>& mbx, int timeoutUs);
  bool MailboxReceive(EcSlave& s, std::vector<uint8_t>& mbx, int timeoutUs);
  // Sends one SDO request and waits up to timeoutUs for the slave's response
  // to the same object (any subindex when asked) with the expected command.
  // True with the response in `rsp`; false with the failure recorded (abort
  // code included).
  bool SdoExchange(EcSlave& s, const std::vector<uint8_t>& req, uint16_t index, uint8_t subindex, bool anySubindex,
                   uint8_t expectedCmd, int timeoutUs, std::vector<uint8_t>& rsp);
  void MailboxDrain(EcSlave& s);
  uint8_t NextMbxCnt(EcSlave& s);
  bool ValidSlave(uint16_t slave, EcSlave*& s);

  EcPort m_port;
  MacAddr m_mac{};
  uint8_t m_index = 0;
  int m_slaveCount = 0;
  std::vector<EcSlave> m_slaves;
  SdoFailure m_lastFailure = SdoFailure::None;
  uint32_t m_lastAbort = 0;
};

}  // namespace ecat
