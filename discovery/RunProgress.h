#pragma once
// The messages a run posts to the window: a progress step (its percentage of a complete run)
// and "interfaces ready".
#include "platform/MessageTarget.h"

#include <cstdint>

class TRunProgress {
public:
    // Messages go to target; it must outlive this object.
    explicit TRunProgress(vt::TMessageTarget& target) : FTarget(target) {}

    void Step();
    void InterfacesReady();
    int32_t Count() const { return FCount; }
    void Reset() { FCount = 0; }

private:
    vt::TMessageTarget& FTarget;
    int32_t FCount = 0;
};
