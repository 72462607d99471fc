// SPDX-License-Identifier: MIT
#include "platform/host/pacing.h"

#include <gtest/gtest.h>


namespace platform::host {
namespace {

using namespace std::chrono_literals;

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

}  // namespace
}  // namespace platform::host
