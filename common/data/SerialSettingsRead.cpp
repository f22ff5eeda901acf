#include "SerialSettingsRead.h"

#include <cstdint>

#include "CNumberText.h"
#include "IniHelpers.h"
#include "common/ini/IniProfile.h"

namespace {

void Refuse(const std::string& path, const char* key, const std::string& text, const std::string& range, int fallback,
            std::vector<std::string>& warnings) {
  warnings.push_back(numtext::Format("%s 中 [SerialPort] 的 %s 值“%s”无效（应为%s），已使用默认值 %d。", path.c_str(), key,
                                     text.c_str(), range.c_str(), fallback));
}

int ReadNumber(const std::string& path, const char* key, int64_t low, int64_t high, int fallback,
               std::vector<std::string>& warnings) {
  const std::string text = ReadIniString(path, "SerialPort", key, "");
  if (text.empty()) return fallback;
  int64_t value = 0;
  if (numtext::ParseDecimalInteger(text, low, high, &value)) return static_cast<int>(value);
  Refuse(path, key, text,
         numtext::Format(" %lld 到 %lld 的整数", static_cast<long long>(low), static_cast<long long>(high)), fallback,
         warnings);
  return fallback;
}

// COM1-COM255 are the system's ports; a higher number is taken only when the
// same section names its device (DeviceN=/dev/...), as pseudo-terminals do.
int ReadPortNumber(const std::string& path, int fallback, std::vector<std::string>& warnings) {
  const std::string text = ReadIniString(path, "SerialPort", "ComNum", "");
  if (text.empty()) return fallback;
  int64_t value = 0;
  if (numtext::ParseDecimalInteger(text, 1, 255, &value)) return static_cast<int>(value);
  if (numtext::ParseDecimalInteger(text, 256, INT32_MAX, &value) &&
      !ReadIniString(path, "SerialPort", numtext::Format("Device%lld", static_cast<long long>(value)), "").empty())
    return static_cast<int>(value);
  Refuse(path, "ComNum", text, " 1 到 255 的整数，或本节中 DeviceN 所给设备的编号 N", fallback, warnings);
  return fallback;
}

}  // namespace

SerialSettings ReadSerialSettingsFile(const std::string& configPath, std::vector<std::string>& warnings) {
  SerialSettings s;
  const std::string unread = tw::IniReadFailure(configPath);
  if (!unread.empty()) {
    // Nothing of it is taken, and the save at the end leaves it as it is.
    warnings.push_back(unread + "。所有设置使用默认值，退出时不写入此文件。");
    return s;
  }
  s.port = ReadPortNumber(configPath, s.port, warnings);
  s.baud = ReadNumber(configPath, "ComBaud", 1, 4000000, s.baud, warnings);
  s.station = ReadNumber(configPath, "ModAddr", 1, 247, s.station, warnings);
  s.format = ReadIniString(configPath, "SerialPort", "Protocol", s.format);
  return s;
}
