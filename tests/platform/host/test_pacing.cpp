#include "platform/host/pacing.h"

#include <gtest/gtest.h>

#include <cstdint>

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

// After a delivery the program has kPollsAfterMotion polls to answer it;
// a frame with no motion waiting, or a reset, ends the pacing.
TEST(MotionPacing, AnsweredAfterItsPollsUntilAFrameWithoutMotion) {
    MotionPacing pacing;
    EXPECT_FALSE(pacing.answered());
    pacing.delivered();
    for (int i = 0; i < MotionPacing::kPollsAfterMotion; ++i) ASSERT_FALSE(pacing.answered()) << i;
    EXPECT_TRUE(pacing.answered());
    pacing.frame(true);
    EXPECT_TRUE(pacing.answered());
    pacing.frame(false);
    EXPECT_FALSE(pacing.answered());
    pacing.delivered();
    pacing.reset();
    EXPECT_FALSE(pacing.answered());
}

}  // namespace
}  // namespace platform::host
