#include "AnalysisState.h"

#include <algorithm>
#include <iterator>
#include <cstring>

namespace orvane {

namespace {

AnalysisState g_state;

struct StateInit {
    StateInit() { ResetAnalysisState(); }
} g_stateInit;

} // namespace

AnalysisState& analysisState()
{
    return g_state;
}

void ResetAnalysisState()
{
    AnalysisState& s = g_state;
    s.amplitude = 0.0;
    s.openLoopRate = 0.0;
    s.amplitudeArmed = 0;
    s.samplesPerChannel = 0;
    s.channelsState = 0;
    for (auto& c : s.channel)
        c = nullptr;
    std::fill(std::begin(s.cosTable), std::end(s.cosTable), 0.0);
    std::fill(std::begin(s.negSinTable), std::end(s.negSinTable), 0.0);
    std::memset(s.dumpPath, 0, sizeof s.dumpPath);
    s.window = 1;
    s.twiddleSize = 0;
    s.bitReverseSize = 0;
    s.weightSize = 0;
    s.weightWindow = 0;
    s.frequencySize = 0;
    s.frequencyRate = 0.0;
}

void ClearChannel(int channel, int upTo)
{
    const int n = std::clamp(upTo, 0, kSpectrumSize - 1) + 1;
    std::fill_n(g_state.re(channel), n, 0.0);
    std::fill_n(g_state.im(channel), n, 0.0);
}

} // namespace orvane
