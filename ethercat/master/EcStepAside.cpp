#include "EcStepAside.h"

namespace ecat {

namespace {
thread_local int t_depth = 0;
}  // namespace

EcStepAside::EcStepAside() { ++t_depth; }

EcStepAside::~EcStepAside() { --t_depth; }

bool EcStepAside::Active() { return t_depth > 0; }

}  // namespace ecat
