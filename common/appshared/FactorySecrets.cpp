#include "FactorySecrets.h"

#include "common/ini/DataFolder.h"
#include "common/ini/IniProfile.h"

namespace factory {
namespace {
std::string ReadSecret(const char* key) {
  return tw::GetPrivateProfileString("Factory", key, "", tw::DataFolder() + "config.ini");
}
}  // namespace

std::string FactoryPassword() { return ReadSecret("Password"); }
std::string FactoryAccessCode() { return ReadSecret("AccessCode"); }

bool SecretEquals(std::string_view entered, std::string_view secret) {
  unsigned char diff = entered.size() == secret.size() ? 0 : 1;
  const size_t n = entered.size() > secret.size() ? entered.size() : secret.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char a = i < entered.size() ? static_cast<unsigned char>(entered[i]) : 0;
    const unsigned char b = i < secret.size() ? static_cast<unsigned char>(secret[i]) : 0;
    diff |= static_cast<unsigned char>(a ^ b);
  }
  return diff == 0;
}

}  // namespace factory
