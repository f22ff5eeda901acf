#pragma once
#include <cstdint>
#include <functional>
#include <string>

// What the EtherCAT core asks of the program's windows besides message
// boxes (those go through dataprompt, common/prompt/DataPrompts.h, as the
// data services' do): the pole-identification screen. The program installs
// it; without it no screen opens.
namespace ecat {

struct EcatWindowHooks {
  // Opens the pole-identification screen of the main frame.
  std::function<void()> openPoleIdentification;
};

EcatWindowHooks& WindowHooks();
void SetWindowHooks(EcatWindowHooks hooks);

}  // namespace ecat
