#pragma once
#include <functional>

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, kill, Ctrl+C in the
// terminal, the terminal closed) end the program the way closing its main
// window does, not at once: the handler only writes a byte to a pipe, and
// the application's thread, woken by it, runs end() in its event loop.
// end() closes the windows (every held hold-to-run button tells its release,
// every window posts its close writes) and quits; the writes go out on the
// windows' queues while the program exits, within their bound.
//
// Call once the application object exists; a second call replaces end().
// Further signals while ending change nothing.
void EndOnSignals(std::function<void()> end);

// The program's ordinary end for EndOnSignals: every top-level window
// closed (the main window first, which closes its own), then the event
// loops quit.
void CloseWindowsAndQuit();
