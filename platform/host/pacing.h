// SPDX-License-Identifier: MIT
#pragma once
// What the windowed backends (the desktop's SDL window and the browser's
// canvas) share of their timing, with no host library type in it: the
// display's 60 Hz frames and the retrace in each, and when the program
// counts as idle. Their input goes through hand_over.h; each backend keeps
// its own events, waits and drawing.

#include <chrono>

namespace platform::host {

using HostClock = std::chrono::steady_clock;

// The display refreshes at 60 Hz; its vertical blanking, which port 3DAh
// reports as retrace, takes about 1.4 ms of each frame.
inline constexpr HostClock::duration kFramePeriod = std::chrono::nanoseconds(16'666'667);
inline constexpr HostClock::duration kRetraceLength = std::chrono::microseconds(1400);
// The program counts as idle, and its polls wait for host events, when
// nothing changed for kIdleAfter and it polls again within kBusyGap of its
// last poll (a program that works between polls is never held up).
inline constexpr HostClock::duration kIdleAfter = std::chrono::milliseconds(50);
inline constexpr HostClock::duration kBusyGap = std::chrono::milliseconds(1);

// The DAC's retrace clock in real time: true in the first kRetraceLength of
// every kFramePeriod.
bool real_time_retrace();

// Whole milliseconds from now until then, rounded up, from 1 to 17.
int whole_ms_until(HostClock::time_point now, HostClock::time_point then);

// The display's frames: one due every kFramePeriod from a start; a host too
// busy to draw one in time skips ahead rather than catching up.
class FrameClock {
public:
    void restart(HostClock::time_point now) { next_ = now; }
    // True when a frame is due at now; the next one is then scheduled.
    bool due(HostClock::time_point now);
    HostClock::time_point next() const { return next_; }

private:
    HostClock::time_point next_{};
};

}  // namespace platform::host
