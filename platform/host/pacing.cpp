// SPDX-License-Identifier: MIT
#include "platform/host/pacing.h"

#include <algorithm>

namespace platform::host {

// Reads the retrace from the clock modulo the frame period, and schedules frames by one deadline
// that each due frame moves on.
bool real_time_retrace() {
    static const HostClock::time_point epoch = HostClock::now();
    return (HostClock::now() - epoch) % kFramePeriod < kRetraceLength;
}

int whole_ms_until(HostClock::time_point now, HostClock::time_point then) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(then - now).count();
    return static_cast<int>(std::clamp<long long>(left, 1, 17));
}

bool FrameClock::due(HostClock::time_point now) {
    if (now < next_) return false;
    next_ += kFramePeriod;
    // If the call comes 40 ms late, one period more is still past, so the schedule restarts from
    // now.
    if (next_ <= now) next_ = now + kFramePeriod;
    return true;
}

}  // namespace platform::host
