#pragma once
#include "MotorWindowContext.h"

class CSysParam;

namespace motorqt {

// The motor windows on the serial drive: the program's drive access and
// catalogue, its motor-kind choice, the store through 0x2006 with the
// progress window and the restart question, the language file and the
// MotorParameter folder beside the program.
MotorWindowContext SerialMotorContext(CSysParam& sys);

}  // namespace motorqt
