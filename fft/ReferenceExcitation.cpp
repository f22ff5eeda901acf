#include "ReferenceExcitation.h"

namespace orvane {

namespace {

// The excitations as constant data, written at build time by
// make-reference-tables (fft/tools).
#include "ReferenceTables.inc"

} // namespace

const ReferenceExcitation* FindReferenceExcitation(int sampleRate)
{
    for (const ReferenceExcitation& e : kExcitations)
        if (e.sampleRate == sampleRate)
            return &e;
    return nullptr;
}

} // namespace orvane
