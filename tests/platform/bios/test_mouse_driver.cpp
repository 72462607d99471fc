// SPDX-License-Identifier: MIT
#include "platform/bios/mouse_driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/hardware/host_link.h"
#include "platform/hardware/machine.h"
#include "platform/host/headless/headless_backend.h"
#include "platform/power_on.h"
#include "power_on.h"

namespace platform {
namespace {

// What the event handler was called with, in order.
std::vector<Registers> g_calls;
// Set by a test that wants its handler to cause motion from inside itself.
int g_moves_from_handler = 0;
int g_depth = 0, g_max_depth = 0;

void recording_handler(Registers& regs) {
    ++g_depth;
    g_max_depth = std::max(g_max_depth, g_depth);
    g_calls.push_back(regs);
    if (g_moves_from_handler > 0) {
        --g_moves_from_handler;
        mouse_driver().move(1, 0);
    }
    --g_depth;
}

class MouseDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        qox_test::power_on();
        g_calls.clear();
        g_moves_from_handler = 0;
        g_depth = g_max_depth = 0;
        handler_ = register_far_proc(recording_handler);
    }
    void TearDown() override { qox_test::power_on(); }

    static Registers call(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
        Registers regs;
        regs.ax = ax;
        regs.cx = cx;
        regs.dx = dx;
        regs.es = es;
        mouse_driver().int33(regs);
        return regs;
    }
    static Registers status() { return call(0x03); }

    void install(uint16_t mask) { call(0x14, mask, handler_.offset, handler_.segment); }

    FarPtr handler_;
};

TEST_F(MouseDriverTest, ResetFunctionsReportTheDriverAndRestoreDefaults) {
    for (const uint16_t function : {uint16_t{0x00}, uint16_t{0x21}}) {
        SCOPED_TRACE(function);
        call(0x07, 10, 20);
        call(0x08, 30, 40);
        call(0x04, 15, 35);
        call(0x01);
        install(0x1F);

        const Registers out = call(function);
        EXPECT_EQ(out.ax, 0xFFFF);
        EXPECT_EQ(out.bx, 2);
        const Registers pos = status();
        EXPECT_EQ(pos.cx, 320);
        EXPECT_EQ(pos.dx, 100);
        EXPECT_FALSE(mouse_driver().cursor_visible());
        EXPECT_EQ(mouse_driver().event_mask(), 0);
        EXPECT_TRUE(mouse_driver().event_handler().is_null());
        // Limits back to the whole virtual screen.
        call(0x04, 0xFFFF, 0xFFFF);
        EXPECT_EQ(status().cx, 0);
        EXPECT_EQ(status().dx, 0);
        call(0x04, 5000, 5000);
        EXPECT_EQ(status().cx, 639);
        EXPECT_EQ(status().dx, 199);
        // And nothing is called any more.
        mouse_driver().move(3, 3);
        EXPECT_TRUE(g_calls.empty());
    }
}

TEST_F(MouseDriverTest, PositionIsClampedToLimitsGivenEitherWayRound) {
    struct Case {
        int min_x, max_x, min_y, max_y;  // as passed to functions 7 and 8
        int set_x, set_y;                // function 4
        int want_x, want_y;
    };
    const Case cases[] = {
        {0, 639, 0, 199, 100, 50, 100, 50},
        {100, 20, 50, 10, 0, 0, 20, 10},          // swapped: 20..100, 10..50
        {100, 20, 50, 10, 500, 500, 100, 50},
        {-50, 50, -10, 10, -30, -20, -30, -10},   // registers are signed
        {0, 639, 0, 199, -1, 300, 0, 199},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min_x << ".." << c.max_x << " " << c.set_x << "," << c.set_y);
        call(0x00);
        call(0x07, static_cast<uint16_t>(c.min_x), static_cast<uint16_t>(c.max_x));
        call(0x08, static_cast<uint16_t>(c.min_y), static_cast<uint16_t>(c.max_y));
        call(0x04, static_cast<uint16_t>(c.set_x), static_cast<uint16_t>(c.set_y));
        const Registers out = status();
        EXPECT_EQ(static_cast<int16_t>(out.cx), c.want_x);
        EXPECT_EQ(static_cast<int16_t>(out.dx), c.want_y);
    }
}

TEST_F(MouseDriverTest, NewLimitsPullThePositionInAndMotionStopsAtThem) {
    call(0x07, 400, 500);  // centre 320 lies outside
    call(0x08, 0, 90);
    EXPECT_EQ(status().cx, 400);
    EXPECT_EQ(status().dx, 90);
    mouse_driver().move(1000, -1000);
    EXPECT_EQ(status().cx, 500);
    EXPECT_EQ(status().dx, 0);
    // The excess is not remembered, but the raw counters saw all of it.
    mouse_driver().move(-1, 1);
    EXPECT_EQ(status().cx, 499);
    EXPECT_EQ(status().dx, 1);
    EXPECT_EQ(mouse_driver().raw_x(), 999);
    EXPECT_EQ(mouse_driver().raw_y(), static_cast<uint16_t>(-999));
}

TEST_F(MouseDriverTest, ShowHideIsACounterThatNeverRisesAboveShown) {
    struct Step {
        uint16_t function;
        bool visible_after;
    };
    const Step steps[] = {
        {0x01, true},  {0x01, true},  {0x02, false},  // the second show was not counted
        {0x02, false}, {0x01, false}, {0x01, true},   // two hides need two shows
        {0x00, false},                                // reset hides
    };
    for (const Step& s : steps) {
        call(s.function);
        EXPECT_EQ(mouse_driver().cursor_visible(), s.visible_after) << &s - steps;
    }
}

TEST_F(MouseDriverTest, ExchangeHandsBackThePreviousMaskAndHandler) {
    const Registers first = call(0x14, 0x0001, handler_.offset, handler_.segment);
    EXPECT_EQ(first.cx, 0);
    EXPECT_EQ(first.es, 0);
    EXPECT_EQ(first.dx, 0);

    const Registers second = call(0x14, 0x0006, 0x1234, 0x5678);
    EXPECT_EQ(second.cx, 1);
    EXPECT_EQ(second.es, handler_.segment);
    EXPECT_EQ(second.dx, handler_.offset);
    EXPECT_EQ(mouse_driver().event_mask(), 6);
    EXPECT_EQ(mouse_driver().event_handler(), (FarPtr{0x5678, 0x1234}));

    // Putting the saved pair back restores the original state exactly.
    call(0x14, second.cx, second.dx, second.es);
    EXPECT_EQ(mouse_driver().event_mask(), 1);
    EXPECT_EQ(mouse_driver().event_handler(), handler_);
}

TEST_F(MouseDriverTest, HandlerGetsRunningRawCountersAndThePosition) {
    install(0x01);
    mouse_driver().set_buttons(kButtonRight);
    struct Move {
        int dx, dy;
        uint16_t want_si, want_di;
        uint16_t want_cx, want_dx;
    };
    const Move moves[] = {
        {5, -3, 5, 0xFFFD, 325, 97},
        {2, 1, 7, 0xFFFE, 327, 98},
        {-10, 0, 0xFFFD, 0xFFFE, 317, 98},  // the counters wrap at 16 bits
        {0x10000, 0, 0xFFFD, 0xFFFE, 639, 98},
    };
    for (const Move& m : moves) {
        mouse_driver().move(m.dx, m.dy);
        ASSERT_FALSE(g_calls.empty());
        const Registers& r = g_calls.back();
        SCOPED_TRACE(&m - moves);
        EXPECT_EQ(r.ax, kMouseEventMoved);
        EXPECT_EQ(r.bx, kButtonRight);
        EXPECT_EQ(r.cx, m.want_cx);
        EXPECT_EQ(r.dx, m.want_dx);
        EXPECT_EQ(r.si, m.want_si);
        EXPECT_EQ(r.di, m.want_di);
    }
    EXPECT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(mouse_driver().handler_calls(), 4u);
    // No motion, no event; button changes are not in the mask.
    mouse_driver().move(0, 0);
    mouse_driver().set_buttons(0);
    EXPECT_EQ(mouse_driver().handler_calls(), 4u);
}

TEST_F(MouseDriverTest, ButtonConditionsFollowTheMask) {
    struct Case {
        uint16_t mask;
        uint8_t from, to;
        uint16_t want_ax;  // 0: no call
    };
    const Case cases[] = {
        {0x1E, 0, kButtonLeft, 0x02},
        {0x1E, kButtonLeft, 0, 0x04},
        {0x1E, 0, kButtonRight, 0x08},
        {0x1E, kButtonRight, 0, 0x10},
        {0x1E, kButtonLeft, kButtonRight, 0x0C},  // one released, the other pressed
        {0x7F, 0, kButtonMiddle, 0x20},
        {0x02, kButtonLeft, 0, 0},                // only presses hooked
        {0x01, 0, kButtonLeft, 0},                // motion only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        mouse_driver().set_buttons(c.from);
        install(c.mask);
        g_calls.clear();
        mouse_driver().set_buttons(c.to);
        if (c.want_ax == 0) {
            EXPECT_TRUE(g_calls.empty());
            continue;
        }
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].ax, c.want_ax);
        EXPECT_EQ(g_calls[0].bx, c.to);
    }
}

TEST_F(MouseDriverTest, MotionWhileInterruptsAreDisabledArrivesOnceAfterEnable) {
    install(0x1F);
    disable_interrupts();
    mouse_driver().move(4, 0);
    mouse_driver().move(0, 6);
    mouse_driver().set_buttons(kButtonLeft);
    EXPECT_TRUE(g_calls.empty());

    enable_interrupts();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].ax, kMouseEventMoved | 0x02);
    EXPECT_EQ(g_calls[0].bx, kButtonLeft);
    EXPECT_EQ(g_calls[0].si, 4);
    EXPECT_EQ(g_calls[0].di, 6);
    EXPECT_EQ(g_calls[0].cx, 324);
    EXPECT_EQ(g_calls[0].dx, 106);

    // Nothing was left behind to be delivered twice.
    disable_interrupts();
    enable_interrupts();
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(MouseDriverTest, HandlerIsNotReenteredByMotionItCauses) {
    install(0x01);
    g_moves_from_handler = 2;
    mouse_driver().move(1, 0);
    // Each event it caused arrived after it returned, with the new counters.
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_max_depth, 1);
    for (std::size_t i = 0; i < g_calls.size(); ++i) EXPECT_EQ(g_calls[i].si, i + 1);
}

TEST_F(MouseDriverTest, PressesAreLatchedUntilTheNextStatusCall) {
    struct Case {
        std::vector<uint8_t> changes;  // button states between two status calls
        uint16_t first, second;        // BX of the next two function 3 calls
    };
    const Case cases[] = {
        {{kButtonLeft, 0}, kButtonLeft, 0},                  // a click between polls is seen once
        {{kButtonLeft}, kButtonLeft, kButtonLeft},           // held: down every time
        {{kButtonRight, 0, kButtonLeft}, 3, kButtonLeft},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        mouse_driver().set_buttons(0);
        status();
        for (const uint8_t state : c.changes) mouse_driver().set_buttons(state);
        EXPECT_EQ(status().bx, c.first);
        EXPECT_EQ(status().bx, c.second);
    }
}

TEST_F(MouseDriverTest, WithoutADriverNothingAnswers) {
    MachineConfig no_mouse;
    no_mouse.mouse_present = false;
    reset_machine(no_mouse);
    Registers detect;
    detect.ax = 0x00;
    detect.bx = 0x1234;
    intr(0x33, detect);
    EXPECT_EQ(detect.ax, 0);

    install(0x1F);
    call(0x07, 0, 10);
    call(0x01);
    mouse_driver().move(5, 5);
    mouse_driver().set_buttons(kButtonLeft);
    const Registers out = call(0x03, 0xAAAA, 0xBBBB);
    EXPECT_EQ(out.ax, 3);
    EXPECT_EQ(out.bx, 0);
    EXPECT_EQ(out.cx, 0xAAAA);
    EXPECT_EQ(out.dx, 0xBBBB);
    EXPECT_EQ(call(0x21).ax, 0x21);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(mouse_driver().event_mask(), 0);
    EXPECT_FALSE(mouse_driver().cursor_visible());
}

// The program's placement reaches the host through the driver, and the
// motion after it is preceded by one event without motion, held while
// interrupts are off unless the host cannot wait.
TEST_F(MouseDriverTest, PlacementTellsTheHostAndResyncsBeforeTheNextMotion) {
    struct PlacementProbe : host::HeadlessBackend {
        int placed_x = -1, placed_y = -1;
        void pointer_placed(int x, int y) override {
            placed_x = x;
            placed_y = y;
        }
    };
    auto owned = std::make_unique<PlacementProbe>();
    PlacementProbe& probe = *owned;
    host::set_backend(std::move(owned));
    install(kMouseEventMoved);

    const Registers out = call(kFollowPointer, 700, static_cast<uint16_t>(-5));
    EXPECT_EQ(probe.placed_x, 700);  // mode pixels, neither clamped nor scaled
    EXPECT_EQ(probe.placed_y, -5);
    EXPECT_EQ(out.ax, kFollowPointer);
    EXPECT_EQ(status().cx, 320);  // the driver's own position stays
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(mouse_driver().placement_pending());

    disable_interrupts();
    EXPECT_FALSE(mouse_driver().sync_before_motion());
    EXPECT_TRUE(mouse_driver().placement_pending());
    enable_interrupts();
    EXPECT_TRUE(g_calls.empty());

    EXPECT_TRUE(mouse_driver().sync_before_motion());
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].si, 0);  // no motion in it
    EXPECT_TRUE(mouse_driver().sync_before_motion());  // once per placement
    EXPECT_EQ(g_calls.size(), 1u);

    call(kFollowPointer, 10, 10);
    disable_interrupts();
    EXPECT_TRUE(mouse_driver().sync_before_motion(false));  // a host that cannot wait
    enable_interrupts();
    EXPECT_EQ(g_calls.size(), 2u);  // delivered once interrupts are on again
    EXPECT_FALSE(mouse_driver().placement_pending());

    mouse_driver().reset(false);
    call(kFollowPointer, 1, 1);
    EXPECT_EQ(probe.placed_x, 10);  // no driver: nothing reaches the host
}

}  // namespace
}  // namespace platform
