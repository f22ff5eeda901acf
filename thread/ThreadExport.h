#pragma once

// The Thread library is compiled with hidden visibility; only what carries
// TW_THREAD_API (the CThread class with its virtual table) is exported.
#define TW_THREAD_API __attribute__((visibility("default")))
