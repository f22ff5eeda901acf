#include "EcatWindowHooks.h"

namespace ecat {

namespace {
EcatWindowHooks& Storage() {
  static EcatWindowHooks h;
  return h;
}
}  // namespace

EcatWindowHooks& WindowHooks() { return Storage(); }
void SetWindowHooks(EcatWindowHooks hooks) { Storage() = std::move(hooks); }

}  // namespace ecat
