// SPDX-License-Identifier: MIT
#include "platform/host/pacing.h"

#include <algorithm>

#include "platform/machine.h"

namespace platform::host {

bool real_time_retrace() {
    static const HostClock::time_point epoch = HostClock::now();
    return (HostClock::now() - epoch) % kFramePeriod < kRetraceLength;
}

int whole_ms_until(HostClock::time_point now, HostClock::time_point then) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(then - now).count();
    return static_cast<int>(std::clamp<long long>(left, 1, 17));
}

bool HostKeys::queue(KeyStroke key) {
    if (keys_.size() >= kHostKeyLimit) return false;
    keys_.push_back(key);
    return true;
}

void HostKeys::feed() {
    Keyboard& kb = keyboard();
    while (!keys_.empty() && kb.push(keys_.front())) keys_.pop_front();
}

bool FrameClock::due(HostClock::time_point now) {
    if (now < next_) return false;
    next_ += kFramePeriod;
    if (next_ <= now) next_ = now + kFramePeriod;
    return true;
}

void MotionQueue::add(int x, int y, HostClock::time_point now) {
    if (samples_.size() >= kLimit) samples_.pop_front();
    samples_.push_back({x, y, now});
}

void MotionQueue::clear() {
    samples_.clear();
    paced_ = false;
}

const MotionQueue::Sample* MotionQueue::due(HostClock::time_point now, bool at_frame) {
    if (!ready(at_frame)) return nullptr;
    // The hand left it, for the next sample, more than kMaxLag ago.
    while (samples_.size() > 1 && now - samples_[1].at > kMaxLag) samples_.pop_front();
    return &samples_.front();
}

}  // namespace platform::host
