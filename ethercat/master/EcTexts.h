#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// The master's texts in the user's language: each text has a key in
// section String of the language files ("IDS_EcatMaster_<n>", and the
// meanings of the codes a slave reports under "IDS_EcatAbort_<code>",
// "IDS_EcatAlCode_<code>", "IDS_EcatMbxError_<code>" and
// "IDS_EcatEmergency_<class>"); where the language file has no such key
// (or no language is chosen) the English text given here is used.
namespace ecat {

std::string MasterText(std::string_view key, std::string_view english);
// MasterText of "IDS_EcatMaster_<n>".
std::string MasterText(int n, std::string_view english);
// Each "%s" of text filled in turn with the next argument; a "%s" without
// an argument is left empty. Nothing else in the text is read as a format.
std::string FillText(std::string_view text, std::initializer_list<std::string> args);
// MasterText(n, english) filled with args.
std::string MasterFill(int n, std::string_view english, std::initializer_list<std::string> args);

std::string Dec(long v);
std::string Hex(uint32_t v, int digits);  // "0x" and that many upper-case digits
std::string ObjectText(uint16_t index, uint8_t subindex);  // "0x2002:01"

// The meaning of a code in the user's language.
std::string AbortMeaning(uint32_t code);
std::string AlCodeMeaning(uint16_t code);
std::string MailboxErrorMeaning(uint16_t detail);
std::string EmergencyMeaning(uint16_t code);
// "error code 0x2310 (current), error register 0x81"
std::string EmergencyDescription(uint16_t code, uint8_t errorRegister);
// ": AL status code 0x001B (sync manager watchdog)" style tail of the
// state texts: "AL status code 0x001B (sync manager watchdog)".
std::string AlCodeDescription(uint16_t code);

// "register 0x000D of station 2: why".
std::string RegisterText(uint8_t station, uint16_t address, const std::string& why);
// A register transfer that was not sent because the slave has just let
// another transfer time out after timeoutMs, or is not present on the
// segment; it names its own register only.
std::string NotSentTimedOutText(uint8_t station, uint16_t address, int timeoutMs);
std::string NotSentGoneText(uint8_t station, uint16_t address);

}  // namespace ecat
