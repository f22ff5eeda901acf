#include "ThreadLocale.h"

namespace tw {
namespace {
thread_local int t_locale = 0;  // 0: not set on this thread
}

int GetThreadLocale() { return t_locale != 0 ? t_locale : kDefaultThreadLocale; }

void SetThreadLocale(int localeId) { t_locale = localeId; }

}  // namespace tw
