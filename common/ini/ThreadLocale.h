// The calling thread's locale identifier (2052 simplified Chinese, 1028
// traditional Chinese, 1033 US English). The language choice at start-up
// sets it on the main thread; settings pick their per-language sections by
// it. A thread that never set one reads the process default, 2052.
#pragma once

namespace tw {

constexpr int kDefaultThreadLocale = 2052;

int GetThreadLocale();
void SetThreadLocale(int localeId);

}  // namespace tw
