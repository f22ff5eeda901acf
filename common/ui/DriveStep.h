#pragma once
#include <QString>
#include <functional>

// One control's share of a window's drive work, made on the window's thread
// from copies: it runs on the window's command queue, touches no widget and
// no control, and keeps what it read where its maker applies it afterwards.
// False on a failed transfer, with the text naming what failed (or none).
using DriveStep = std::function<bool(QString* error)>;
