// SPDX-License-Identifier: MIT
#pragma once
// What the windowed backends (the desktop's SDL window and the browser's
// canvas) share of their timing and input, with no host library type in
// it: the display's 60 Hz frames and the retrace in each, the host's key
// queue behind the BIOS buffer, and pointer motion, every sample in turn.
// Each backend keeps its own events, waits and drawing.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/bios/keyboard.h"
#include "platform/bios/mouse_driver.h"
#include "platform/machine.h"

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

// Pointer motion reaches the program sample by sample: every position the
// host reported, in order, so that a loop reading the position sees each
// place the hand passed through (a quick stroke paints every cell it
// crosses). A sample is handed over once the program has polled
// kPollsAfterMotion times since the last one (room for a main loop over
// its windows and widgets to answer it, as the headless backend gives each
// step), and at a frame at the latest, so that a program too slow for that
// still follows the hand at the display's pace. While samples wait the
// program's polls never wait; once it has answered the last one they may
// wait for the next frame, and what came meanwhile follows from there one
// by one: a hand that never stops costs about kPollsAfterMotion polls a
// sample and one wake-up a frame. A sample the hand left (for the next
// one) more than kMaxLag ago is skipped, so the cursor never trails far
// behind the hand, and at most kLimit wait.
class MotionQueue {
public:
    static constexpr int kPollsAfterMotion = 256;
    static constexpr HostClock::duration kMaxLag = std::chrono::milliseconds(100);
    static constexpr std::size_t kLimit = 1024;

    struct Sample {
        int x = 0, y = 0;  // where the host saw the hand, in its own pixels
        HostClock::time_point at{};
    };

    // A sample of the host, taken at now.
    void add(int x, int y, HostClock::time_point now);
    // Every waiting sample dropped and the pacing ended: a placement or a
    // new mode makes them meaningless.
    void clear();
    bool waiting() const { return !samples_.empty(); }
    // At each poll (a wait counts as one).
    void polled() { ++polls_; }
    // Whether the next sample may go to the program now: one waits and the
    // program has had its polls since the last one, or at_frame.
    bool ready(bool at_frame) const {
        return !samples_.empty() && (at_frame || !paced_ || polls_ >= kPollsAfterMotion);
    }
    // That sample when ready, else null; it stays first until pop.
    const Sample* due(HostClock::time_point now, bool at_frame);
    void pop() { samples_.pop_front(); }
    // A sample reached the driver: its polls to answer it start.
    void delivered() {
        paced_ = true;
        polls_ = 0;
    }
    // At a frame: a frame with no motion waiting ends the pacing, and the
    // program's own drawing runs unhindered again.
    void frame() {
        if (samples_.empty()) paced_ = false;
    }
    // True when motion is paced, none waits and the program has had its
    // polls to answer the last sample: its polls may wait for the frame.
    bool answered() const { return paced_ && samples_.empty() && polls_ >= kPollsAfterMotion; }

private:
    std::deque<Sample> samples_;
    bool paced_ = false;
    uint64_t polls_ = kPollsAfterMotion;
};

// Hands the mouse driver the next sample of queue that is due, turned into
// a movement in mode pixels by to_move(x, y) (anything with x and y), and
// tells moved(dx, dy); true when one moved the pointer. A sample that moves
// it by no mode pixel is passed over; while interrupts are off after a
// placement, the motion waits.
template <class ToMove, class Moved>
bool deliver_motion(MotionQueue& queue, bool at_frame, ToMove to_move, Moved moved) {
    if (!queue.ready(at_frame)) return false;  // a poll's cost while none is due
    while (const MotionQueue::Sample* sample = queue.due(HostClock::now(), at_frame)) {
        if (!mouse_driver().sync_before_motion()) return false;
        const auto motion = to_move(sample->x, sample->y);
        queue.pop();
        if (motion.x == 0 && motion.y == 0) continue;
        mouse_driver().move(motion.x, motion.y);
        moved(motion.x, motion.y);
        queue.delivered();
        return true;
    }
    return false;
}

}  // namespace platform::host
