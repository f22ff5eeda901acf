#pragma once
#include <string>
#include <string_view>

// The factory password (factory permission switch) and the factory access
// code (factory-password parameters) are settings of config.ini, section
// "Factory", keys "Password" and "AccessCode"; the shipped file holds those of
// the delivered drives, and nothing is built into the programs. A secret that
// is not set is "" and no entry matches it. Neither value is ever logged or
// shown.
namespace factory {

std::string FactoryPassword();
std::string FactoryAccessCode();

// Exact, case-sensitive comparison in time independent of where the texts
// differ.
bool SecretEquals(std::string_view entered, std::string_view secret);

}  // namespace factory
