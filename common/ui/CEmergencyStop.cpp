#include "CEmergencyStop.h"

#include "CDriveAccessLock.h"
#include "CDriveCommands.h"
#include "CModbusRTUOper.h"
#include "CWindowCommands.h"
#include "LanguageTexts.h"

namespace {
// The language file's text, or the program's own where it has none.
QString Lang(const char* key, const char* fallback) {
  const std::string text = GetLangString(key);
  return QString::fromStdString(text == kLangNotFound ? std::string(fallback) : text);
}

// The write Serial makes, known again at a click by its type.
struct SerialWrite {
  CInterfaceModbusRtu* drive;
  bool operator()(uint32_t value, QString& reason) const {
    int code = 0;
    const estop::Failure f = estop::WriteSerial(drive, value, &code);
    if (f == estop::Failure::kNone) return true;
    reason = CEmergencyStop::ReasonText(f, code);
    return false;
  }
};

// The write's turn on its line, taken at the click; the serial write's
// first try goes with it to whoever holds the line then.
std::shared_ptr<CDriveAccessLock::Turn> TurnFor(const CEmergencyStop::Write& write, uint32_t value,
                                                CDriveAccessLock* line, const CEmergencyStop::HandFirstTry& hand) {
  const SerialWrite* serial = line ? nullptr : write.target<SerialWrite>();
  auto* oper = serial ? dynamic_cast<CModbusRTUOper*>(serial->drive) : nullptr;
  if (oper) line = &oper->Lock();
  if (!line) return nullptr;
  auto turn = std::make_shared<CDriveAccessLock::Turn>(*line);
  if (oper) estop::HandFirstTry(*turn, oper, value);
  else if (hand) hand(*turn);
  return turn;
}
}  // namespace

CEmergencyStop::CEmergencyStop(QObject* window, Write write)
    : m_window(window), m_write(std::move(write)), m_queue(std::make_unique<CDriveCommands>()) {}

CEmergencyStop::~CEmergencyStop() { m_queue->Release(CWindowCommands::kCloseBoundMs); }

CEmergencyStop::Write CEmergencyStop::Serial(CInterfaceModbusRtu* drive) { return SerialWrite{drive}; }

QString CEmergencyStop::ReasonText(estop::Failure failure, int exceptionCode) {
  switch (failure) {
    case estop::Failure::kNone: return QString();
    case estop::Failure::kPortClosed: return Lang("IDS_EStop_PortClosed", "设备通信已断开");
    case estop::Failure::kNoReply: return Lang("IDS_EStop_NoReply", "驱动器无应答");
    case estop::Failure::kDamagedReply: return Lang("IDS_EStop_DamagedReply", "驱动器的应答损坏");
    case estop::Failure::kRefused:
      return Lang("IDS_EStop_Refused", "驱动器拒绝了写入（异常码 %s）").replace("%s", QString::number(exceptionCode));
    case estop::Failure::kNotTaken: return Lang("IDS_EStop_NotTaken", "驱动器未收下写入");
  }
  return QString();
}

QString CEmergencyStop::NotSentText(const QString& reason) {
  return Lang("IDS_EStop_NotSent", "急停未送达驱动器：%s\n请用硬件急停停机！").replace("%s", reason);
}

void CEmergencyStop::Post(uint32_t value, Done done) { Post(m_write, value, std::move(done)); }

void CEmergencyStop::Post(Write write, uint32_t value, Done done, CDriveAccessLock* line, HandFirstTry handFirstTry) {
  // First of all: from here on no other window's request takes the line
  // before this one, and a request not yet handed to the port steps aside
  // for it; given up if the write never runs.
  std::shared_ptr<CDriveAccessLock::Turn> turn = TurnFor(write, value, line, handFirstTry);
  auto result = std::make_shared<std::pair<bool, QString>>(false, QString());
  m_queue->Post(
      CDriveCommands::kMustRun,
      [write = std::move(write), value, result, turn](const CDriveCommands::Context&) {
        const CDriveAccessLock::First first(turn.get());
        QString reason;
        result->first = write && write(value, reason);
        result->second = reason;
      },
      m_window,
      [done = std::move(done), result] {
        if (done) done(result->first, result->second);
      });
}

bool CEmergencyStop::Idle() const { return m_queue->Idle(); }

bool CEmergencyStop::WaitIdle(int ms) const { return m_queue->WaitIdle(ms); }
