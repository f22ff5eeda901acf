#pragma once

// Four doubles at a time for the inner loops. The operations are
// element-wise IEEE ones, so every lane gives exactly what the scalar
// expression gives (the library is built without contraction into fused
// multiply-adds).

#include <cstring>

namespace orvane {

typedef double V4 __attribute__((vector_size(32), aligned(8)));
typedef long long V4i __attribute__((vector_size(32)));

inline V4 Load(const double* p)
{
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store(double* p, V4 v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace orvane
