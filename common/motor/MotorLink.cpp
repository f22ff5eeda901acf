#include "MotorLink.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "CInterfaceModbusRtu.h"
#include "CParamTarget.h"
#include "CThread.h"

bool MotorLink::Connected() const { return catalogue && catalogue->IsConnected(); }
int MotorLink::WordOrder() const { return catalogue ? catalogue->GetWordOrder() : 0; }

bool MotorLink::Find(const std::string& code, CDBPARAMETER& out) const {
  return catalogue && catalogue->FindParameter(code, out) != 0;
}

bool MotorLink::Unlock() const { return Write16(0x0500, unlockValue, 10); }

void MotorLink::Sleep(int ms) const {
  if (ms <= 0) return;
  if (sleep) sleep(ms);
  else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool MotorLink::Read16(uint16_t reg, uint32_t& value, int tries) const {
  uint32_t v = value;
  if (!access || !access->ReadRegister16(reg, v, tries)) return false;
  value = v & 0xFFFF;
  return true;
}

bool MotorLink::Write16(uint16_t reg, uint32_t value, int tries) const {
  return access && access->WriteRegister16(reg, value & 0xFFFF, tries) != 0;
}

bool MotorLink::ReadRaw(const CDBPARAMETER& p, int64_t& raw, int tries) const {
  if (!access) return false;
  const uint16_t reg = static_cast<uint16_t>(p.Address);
  uint32_t v = 0;
  if (p.Width == 16) {
    if (!access->ReadRegister16(reg, v, tries)) return false;
    raw = p.Sign ? static_cast<int64_t>(static_cast<int16_t>(v & 0xFFFF)) : static_cast<int64_t>(v & 0xFFFF);
    return true;
  }
  if (p.Width == 32) {
    if (!access->ReadRegister32(reg, v, WordOrder(), tries)) return false;
    raw = p.Sign ? static_cast<int64_t>(static_cast<int32_t>(v)) : static_cast<int64_t>(v);
    return true;
  }
  return false;
}

bool MotorLink::WriteRaw(const CDBPARAMETER& p, int64_t raw, int tries) const {
  if (!access) return false;
  const uint16_t reg = static_cast<uint16_t>(p.Address);
  if (p.Width == 16) return access->WriteRegister16(reg, static_cast<uint32_t>(raw) & 0xFFFF, tries) != 0;
  if (p.Width == 32) return access->WriteRegister32(reg, static_cast<uint32_t>(raw), WordOrder(), tries) != 0;
  return false;
}

bool MotorLink::ReadValue(const std::string& code, double& value, int tries) const {
  CDBPARAMETER p;
  int64_t raw = 0;
  if (!Find(code, p) || !ReadRaw(p, raw, tries)) return false;
  value = p.RawToValue(raw);
  return true;
}

bool MotorLink::ReadText(const std::string& code, std::string& text, int tries) const {
  CDBPARAMETER p;
  int64_t raw = 0;
  if (!Find(code, p) || !ReadRaw(p, raw, tries)) return false;
  text = p.FormatValue(p.RawToValue(raw));
  return true;
}

bool MotorLink::WriteValue(const std::string& code, double value) const {
  CDBPARAMETER p;
  return Find(code, p) && WriteRaw(p, p.ValueToRaw(value), 10);
}

namespace motor {

std::string RangeMessage(const CDBPARAMETER& p) {
  return p.Name + "超出设定范围[" + p.FormatValue(p.RawToValue(p.Min)) + ", " + p.FormatValue(p.RawToValue(p.Max)) +
         "]";
}

bool RawFits(const CDBPARAMETER& p, int64_t raw) {
  if (raw < p.Min || raw > p.Max) return false;
  if (p.Width == 16) return p.Sign ? raw >= INT16_MIN && raw <= INT16_MAX : raw >= 0 && raw <= UINT16_MAX;
  if (p.Width == 32) return p.Sign ? raw >= INT32_MIN && raw <= INT32_MAX : raw >= 0 && raw <= UINT32_MAX;
  return false;
}

bool CheckRange(const MotorLink& link, const std::string& code, double value, std::string& message) {
  message.clear();
  CDBPARAMETER p;
  if (!link.Find(code, p)) return true;
  const double min = p.RawToValue(p.Min), max = p.RawToValue(p.Max);
  if (!std::isfinite(value) || value < min || value > max || !RawFits(p, p.ValueToRaw(value))) {
    message = RangeMessage(p);
    return false;
  }
  return true;
}

std::string RangeText(const MotorLink& link, const std::string& code) {
  CDBPARAMETER p;
  return link.Find(code, p) ? p.GetRangeText() : std::string();
}

int WaitDriveReady(const MotorLink& link, CThread* worker) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(link.readyLimitMs);
  for (;;) {
    if (worker && worker->IsQuit()) return -2;
    uint32_t v = 0;
    if (!link.Read16(0x303D, v, 10)) return 0;
    if (v == 1) return 1;
    if (std::chrono::steady_clock::now() >= until) return -1;
    if (worker) {
      if (!worker->WaitQuit(100)) return -2;
    } else {
      link.Sleep(100);
    }
  }
}

}  // namespace motor
