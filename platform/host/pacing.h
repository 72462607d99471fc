#pragma once
// What the windowed backends (the desktop's SDL window and the browser's
// canvas) share of their timing and input, with no host library type in
// it: the display's 60 Hz frames and the retrace in each, the host's key
// queue behind the BIOS buffer, and pointer motion paced to once a frame.
// Each backend keeps its own events, waits and drawing.

#include <chrono>
#include <cstddef>
#include <deque>

#include "platform/bios/keyboard.h"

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

// Type-ahead beyond the BIOS buffer's 15 keys waits here until the program
// reads keys; past kHostKeyLimit, new keys are dropped as a full BIOS buffer
// drops them.
class HostKeys {
public:
    static constexpr std::size_t kHostKeyLimit = 1024;

    // False, the key dropped, when kHostKeyLimit keys wait already.
    bool queue(KeyStroke key);
    // Into the BIOS buffer, oldest first, as far as it has room.
    void feed();

private:
    std::deque<KeyStroke> keys_;
};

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

// Pointer motion reaches the program once a frame, just before the frame is
// drawn: the cursor is drawn as often as it can be seen, and a hand moving
// all the time costs no more than the display's pace. After each delivery
// the program's polls run on unhindered kPollsAfterMotion times (room for a
// main loop over its windows and widgets to answer it, as the headless
// backend gives each step), then may wait for the next frame.
class MotionPacing {
public:
    static constexpr int kPollsAfterMotion = 256;

    // Motion was delivered to the mouse driver.
    void delivered() {
        paced_ = true;
        polls_ = 0;
    }
    // At a frame: a frame with no motion waiting ends the pacing, and the
    // program's own drawing runs unhindered again.
    void frame(bool motion_waiting) {
        if (!motion_waiting) paced_ = false;
    }
    void reset() { paced_ = false; }
    // At each poll: true when motion is paced and the program has had its
    // polls to answer the last of it.
    bool answered() { return paced_ && ++polls_ > kPollsAfterMotion; }

private:
    bool paced_ = false;
    int polls_ = 0;
};

}  // namespace platform::host
