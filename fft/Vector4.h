#pragma once

// Four doubles at a time for the inner loops. The operations are
// element-wise IEEE ones, so every lane gives exactly what the scalar
// expression gives (the library is built without contraction into fused
// multiply-adds).
//
// Memory is reached through At(p).v, an unaligned access to four
// consecutive doubles; vectors are never passed to or returned from a
// function by value, so the code is the same whether or not a function is
// built for AVX.

// The inner loops are built twice on x86-64, for AVX2 and for the baseline,
// and the loader picks the version the processor runs.
#if defined(__x86_64__)
#define TW_FFT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TW_FFT_CLONES
#endif

namespace orvane {

typedef double V4 __attribute__((vector_size(32)));

struct __attribute__((packed, may_alias)) Unaligned4 {
    V4 v;
};

inline const Unaligned4& At(const double* p)
{
    return *reinterpret_cast<const Unaligned4*>(p);
}

inline Unaligned4& At(double* p)
{
    return *reinterpret_cast<Unaligned4*>(p);
}

} // namespace orvane
