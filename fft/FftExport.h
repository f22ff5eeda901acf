#pragma once

// The FFT library is compiled with hidden visibility; only what carries
// TW_FFT_API (the orvane routines and the two probes) is exported.
#define TW_FFT_API __attribute__((visibility("default")))
