#include "EcTexts.h"

#include <cstdio>

#include "EcMailbox.h"
#include "LanguageTexts.h"

namespace ecat {

std::string MasterText(std::string_view key, std::string_view english) {
  std::string text = GetLangString(key);
  return text == kLangNotFound || text.empty() ? std::string(english) : text;
}

std::string MasterText(int n, std::string_view english) {
  return MasterText("IDS_EcatMaster_" + std::to_string(n), english);
}

std::string FillText(std::string_view text, std::initializer_list<std::string> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      if (next != args.end()) out += *next++;
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string MasterFill(int n, std::string_view english, std::initializer_list<std::string> args) {
  return FillText(MasterText(n, english), args);
}

std::string Dec(long v) { return std::to_string(v); }

std::string Hex(uint32_t v, int digits) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%0*X", digits, v);
  return b;
}

std::string ObjectText(uint16_t index, uint8_t subindex) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%04X:%02X", index, subindex);
  return b;
}

namespace {
std::string CodeKey(const char* prefix, uint32_t code, int digits) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*X", digits, code);
  return std::string(prefix) + b;
}
}  // namespace

namespace {
// The language file's meaning of a listed code; a code no table lists is
// an unknown code in the user's language.
std::string Meaning(const std::string& key, const std::string& english) {
  return english == kUnknownCodeText ? MasterText(40, english) : MasterText(key, english);
}
}  // namespace

std::string AbortMeaning(uint32_t code) { return Meaning(CodeKey("IDS_EcatAbort_", code, 8), SdoAbortText(code)); }
std::string AlCodeMeaning(uint16_t code) { return Meaning(CodeKey("IDS_EcatAlCode_", code, 4), AlStatusCodeText(code)); }
std::string MailboxErrorMeaning(uint16_t detail) {
  return Meaning(CodeKey("IDS_EcatMbxError_", detail, 4), MailboxErrorText(detail));
}

std::string EmergencyMeaning(uint16_t code) {
  // Keyed by its class: 0000, FF00 (device specific), F000, or the first digit.
  uint32_t cls = code == 0 ? 0 : (code & 0xFF00) == 0xFF00 ? 0xFF00 : (code & 0xFF00) == 0xF000 ? 0xF000 : code & 0xF000;
  return Meaning(CodeKey("IDS_EcatEmergency_", cls, 4), EmergencyText(code));
}

std::string EmergencyDescription(uint16_t code, uint8_t errorRegister) {
  return MasterFill(18, "error code %s (%s), error register %s",
                    {Hex(code, 4), EmergencyMeaning(code), Hex(errorRegister, 2)});
}

std::string AlCodeDescription(uint16_t code) {
  return MasterFill(8, "AL status code %s (%s)", {Hex(code, 4), AlCodeMeaning(code)});
}

std::string RegisterText(uint8_t station, uint16_t address, const std::string& why) {
  return MasterFill(23, "register %s of station %s: %s", {Hex(address, 4), Dec(station), why});
}

std::string NotSentTimedOutText(uint8_t station, uint16_t address, int timeoutMs) {
  return RegisterText(station, address,
                      MasterFill(38, "not sent: slave %s has just let another transfer time out (%s)",
                                 {Dec(station), MasterFill(39, "%s ms without an answer", {Dec(timeoutMs)})}));
}

std::string NotSentGoneText(uint8_t station, uint16_t address) {
  return RegisterText(station, address, MasterFill(41, "not sent: slave %s is not present on the segment", {Dec(station)}));
}

}  // namespace ecat
