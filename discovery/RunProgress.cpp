#include "discovery/RunProgress.h"

#include <cmath>

namespace {
// Steps of a complete run; the percentage is taken against this.
constexpr int RunSteps = 21;
} // namespace

void TRunProgress::Step() {
    ++FCount;
    const auto percent = std::lround(FCount * 100.0 / RunSteps);
    FTarget.PostMessage(vt::WM_DISCOVERY_PROGRESS, static_cast<intptr_t>(percent), 0);
}

void TRunProgress::InterfacesReady() {
    FTarget.PostMessage(vt::WM_INTERFACES_READY, 0, 0);
}
