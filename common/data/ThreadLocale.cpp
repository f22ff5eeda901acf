#include "ThreadLocale.h"

#include <atomic>

namespace {
std::atomic<int> g_lcid{2052};
}

int GetThreadLocaleId() { return g_lcid.load(); }
void SetThreadLocaleId(int lcid) { g_lcid.store(lcid); }
