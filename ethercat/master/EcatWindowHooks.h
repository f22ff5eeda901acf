#pragma once
#include <cstdint>
#include <functional>
#include <string>

// What the EtherCAT core asks of the program's windows besides message
// boxes (those go through dataprompt, common/prompt/DataPrompts.h, as the
// data services' do): the register-polling progress window and the
// pole-identification screen. The program installs them; without them the
// progress wait polls the drive headless and no screen opens.
namespace ecat {

struct EcatWindowHooks {
  // The register-polling progress dialog: polls the register every 100 ms
  // until it reads 0 or limitMs passed; true when it ended with OK. Null
  // uses the headless poll.
  std::function<bool(const std::string& text, uint16_t reg, int limitMs)> pollRegister;
  // Opens the pole-identification screen of the main frame.
  std::function<void()> openPoleIdentification;
};

EcatWindowHooks& WindowHooks();
void SetWindowHooks(EcatWindowHooks hooks);

}  // namespace ecat
