// SPDX-License-Identifier: MIT
#include "platform/host/pacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/hardware/machine.h"
#include "platform/power_on.h"
#include "power_on.h"

namespace platform::host {
namespace {

using namespace std::chrono_literals;

KeyStroke key(std::size_t i) { return {static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>(i % 200)}; }

// Type-ahead past the BIOS buffer and past the host's limit: the buffer
// fills, the rest waits in order, keys beyond the limit are dropped, and
// each read makes room for the next waiting key.
TEST(HostKeys, WaitBehindTheBiosBufferInOrderUpToTheLimit) {
    qox_test::power_on();
    HostKeys keys;
    const std::size_t offered = HostKeys::kHostKeyLimit + 5;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < offered; ++i) taken += keys.queue(key(i)) ? 1 : 0;
    EXPECT_EQ(taken, HostKeys::kHostKeyLimit);

    keys.feed();
    Keyboard& kb = keyboard();
    EXPECT_EQ(kb.size(), Keyboard::kCapacity);
    std::size_t read = 0;
    for (KeyStroke k; kb.pop(k); ++read) {
        ASSERT_EQ(k.ascii, key(read).ascii) << read;
        ASSERT_EQ(k.scan, key(read).scan) << read;
        keys.feed();
    }
    EXPECT_EQ(read, HostKeys::kHostKeyLimit);
    EXPECT_TRUE(keys.queue(key(0)));  // room again
    qox_test::power_on();
}

// One frame per period; a host late by several periods draws one frame and
// goes on from there rather than drawing the missed ones.
TEST(FrameClock, DueOncePerPeriodAndSkipsAheadWhenLate) {
    const HostClock::time_point t0{};
    FrameClock frames;
    frames.restart(t0);
    EXPECT_TRUE(frames.due(t0));
    EXPECT_EQ(frames.next(), t0 + kFramePeriod);
    EXPECT_FALSE(frames.due(t0 + kFramePeriod - 1ns));
    EXPECT_TRUE(frames.due(t0 + kFramePeriod + 1ms));
    EXPECT_EQ(frames.next(), t0 + 2 * kFramePeriod);  // on the grid while on time
    const HostClock::time_point late = t0 + 10 * kFramePeriod + 3ms;
    EXPECT_TRUE(frames.due(late));
    EXPECT_EQ(frames.next(), late + kFramePeriod);
    EXPECT_FALSE(frames.due(late + 1ms));

    EXPECT_EQ(whole_ms_until(t0, t0 + 2500us), 3);
    EXPECT_EQ(whole_ms_until(t0, t0), 1);
    EXPECT_EQ(whole_ms_until(t0, t0 + 1s), 17);
}

// Every sample comes out, in order, each once the program has polled
// kPollsAfterMotion times since the last, or at a frame; the program's
// polls may wait only once none waits and the last is answered, and a
// frame with none waiting, or a clear, ends the pacing.
TEST(MotionQueue, HandsOverEverySampleInOrderEachAfterItsPolls) {
    const HostClock::time_point t0{};
    MotionQueue motion;
    EXPECT_EQ(motion.due(t0, false), nullptr);
    for (int i = 0; i < 3; ++i) motion.add(10 * i, i, t0);
    EXPECT_FALSE(motion.answered());
    const auto take = [&](bool at_frame) {
        const MotionQueue::Sample* s = motion.due(t0, at_frame);
        if (!s) return -1;
        const int x = s->x;
        motion.pop();
        motion.delivered();
        return x;
    };
    EXPECT_EQ(take(false), 0) << "unpaced, the first goes at once";
    for (int i = 0; i < MotionQueue::kPollsAfterMotion; ++i) {
        ASSERT_EQ(motion.due(t0, false), nullptr) << i;
        motion.polled();
    }
    EXPECT_FALSE(motion.answered()) << "samples wait";
    EXPECT_EQ(take(false), 10);
    EXPECT_EQ(take(true), 20) << "a frame hands one over at once";
    EXPECT_EQ(take(true), -1);
    for (int i = 0; i < MotionQueue::kPollsAfterMotion; ++i) {
        ASSERT_FALSE(motion.answered()) << i;
        motion.polled();
    }
    EXPECT_TRUE(motion.answered());
    motion.frame();
    EXPECT_FALSE(motion.answered()) << "a frame without motion ends the pacing";

    motion.add(1, 1, t0);
    EXPECT_EQ(take(false), 1);
    motion.add(2, 2, t0);
    motion.frame();
    EXPECT_EQ(motion.due(t0, false), nullptr) << "still paced: a sample waited at the frame";
    motion.clear();
    EXPECT_FALSE(motion.waiting());
    motion.add(3, 3, t0);
    EXPECT_EQ(take(false), 3) << "a clear ends the pacing";
}

// A program too slow for the hand skips what lies more than kMaxLag behind
// it, and no more than kLimit samples wait.
TEST(MotionQueue, SkipsSamplesFarBehindTheHandAndKeepsAtMostItsLimit) {
    const HostClock::time_point t0{};
    MotionQueue motion;
    for (int i = 0; i < 10; ++i) motion.add(i, 0, t0 + i * 20ms);
    const HostClock::time_point now = t0 + 9 * 20ms;
    // The hand left samples 0 to 2, for the next ones, over 100 ms before.
    std::vector<int> seen;
    for (const MotionQueue::Sample* s; (s = motion.due(now, true)) != nullptr; motion.pop()) seen.push_back(s->x);
    EXPECT_EQ(seen, (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));

    for (std::size_t i = 0; i < MotionQueue::kLimit + 5; ++i) motion.add(static_cast<int>(i), 0, t0);
    std::size_t left = 0;
    const MotionQueue::Sample* first = motion.due(t0, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, 5) << "the oldest make room";
    for (; motion.due(t0, true) != nullptr; motion.pop()) ++left;
    EXPECT_EQ(left, MotionQueue::kLimit);
}

}  // namespace
}  // namespace platform::host
