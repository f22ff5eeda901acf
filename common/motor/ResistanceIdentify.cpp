#include "ResistanceIdentify.h"

#include "CNumberText.h"
#include "CThread.h"
#include "MotorLink.h"

namespace rlident {

Start StartIdentification(const MotorLink& link, const Values& checks, const Values& writes, std::string& message,
                          CThread* worker) {
  message.clear();
  uint32_t status = 0;
  if (!link.Read16(0x2028, status, 10) || ((status >> 12) & 3) != 1) return Start::kNotReady;
  if (!link.Unlock()) return Start::kWriteFailed;
  for (const auto& [code, value] : checks)
    if (!motor::CheckRange(link, code, value, message)) return Start::kRangeRefused;
  for (const auto& [code, value] : writes) {
    if (worker && worker->IsQuit()) return Start::kStopped;
    if (!link.WriteValue(code, value)) return Start::kWriteFailed;
  }
  if (!link.Write16(0x2004, 1, 10)) return Start::kWriteFailed;
  if (worker) {
    if (!worker->WaitQuit(3000)) return Start::kStopped;
  } else {
    link.Sleep(3000);
  }
  if (!link.Write16(0x2011, 2, 10)) return Start::kWriteFailed;
  return Start::kStarted;
}

int MonitorPass(const MotorLink& link) {
  uint32_t state = 0xFFFF, status = 0;
  if (!link.Read16(0x2011, state, 10)) return -1;
  if (link.Read16(0x2028, status, 10) && ((status >> 12) & 3) == 3) return -1;
  return state == 0 ? 1 : 0;
}

void ReadResult(const MotorLink& link, std::string& r, std::string& l) {
  if (!link.Unlock()) return;
  double v = 0;
  if (link.ReadValue("P0022", v, 10)) r = numtext::Format("%.3f", 2 * v);
  if (link.ReadValue("P0023", v, 10)) l = numtext::Format("%.2f", 2 * v);
}

}  // namespace rlident
