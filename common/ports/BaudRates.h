#pragma once
#include <termios.h>

// The line rates serial ports here are opened with, as termios speeds.
// BaudToSpeed gives B0 for a rate without a speed constant; SpeedToBaud gives
// 0 for a speed that is not one of these rates.
speed_t BaudToSpeed(int baud);
int SpeedToBaud(speed_t speed);
