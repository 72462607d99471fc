// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host/pointer.h"
#include "platform/host/sdl/window_scale.h"

namespace platform::host {
namespace {

TEST(Pointer, ScaleIsTheLargestWholeNumberThatFitsTheDesktop) {
    struct Case {
        int mode_w, mode_h, desk_w, desk_h, want;
    };
    const Case cases[] = {
        {640, 480, 1920, 1080, 2},   {640, 480, 2560, 1600, 3}, {640, 480, 2560, 1503, 2},
        {800, 600, 1920, 1080, 1},   {1600, 1200, 1920, 1080, 1}, {320, 200, 3840, 2160, 10},
        {640, 480, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdl::initial_scale(c.mode_w, c.mode_h, c.desk_w, c.desk_h), c.want)
            << c.mode_w << "x" << c.mode_h << " on " << c.desk_w << "x" << c.desk_h;
}

TEST(Pointer, PictureIsAWholeMultipleCentredOrShrunkWithItsAspect) {
    struct Case {
        int mode_w, mode_h, win_w, win_h;
        PictureRect want;
    };
    const Case cases[] = {
        {640, 480, 1280, 960, {0, 0, 1280, 960}},
        {640, 480, 1400, 1000, {60, 20, 1280, 960}},  // between 2x and 3x: 2x, bars all round
        {640, 480, 2000, 960, {360, 0, 1280, 960}},   // wider: bars left and right
        {640, 480, 640, 1000, {0, 260, 640, 480}},    // taller: bars above and below
        {1600, 1200, 800, 700, {0, 50, 800, 600}},    // smaller than the mode: shrunk
        {1600, 1200, 1000, 600, {100, 0, 800, 600}},
        {640, 480, 0, 0, {0, 0, 1, 1}},               // minimised
    };
    for (const Case& c : cases)
        EXPECT_EQ(fit_picture(c.mode_w, c.mode_h, c.win_w, c.win_h), c.want) << c.win_w << "x" << c.win_h;
}

TEST(Pointer, WindowPointsMapToTheModePixelShownThereClamped) {
    const PictureRect twice{60, 20, 1280, 960};  // 640 x 480 at 2x with bars
    struct Case {
        Point window, want;
    };
    const Case cases[] = {
        {{60, 20}, {0, 0}},     {{61, 21}, {0, 0}},     {{62, 22}, {1, 1}},     {{699, 499}, {319, 239}},
        {{700, 500}, {320, 240}}, {{1339, 979}, {639, 479}}, {{59, 19}, {0, 0}},     {{0, 0}, {0, 0}},
        {{-500, 300}, {0, 140}}, {{5000, 5000}, {639, 479}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window_to_mode(twice, 640, 480, c.window), c.want) << c.window.x << "," << c.window.y;
    }
    const PictureRect once{0, 0, 640, 480};
    EXPECT_EQ(window_to_mode(once, 640, 480, {17, 33}), (Point{17, 33}));
}

TEST(Pointer, EveryModePixelWarpsToAWindowPixelShowingIt) {
    struct Case {
        int mode_w, mode_h;
        PictureRect picture;
        int tolerance;  // a shrunk picture does not show every pixel
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}, 0},    {640, 480, {60, 20, 1280, 960}, 0}, {320, 200, {7, 3, 960, 600}, 0},
        {800, 600, {0, 50, 600, 450}, 1},   {1600, 1200, {100, 0, 800, 600}, 1},
    };
    for (const Case& c : cases) {
        int worst = 0;
        for (int x = 0; x < c.mode_w; ++x) {
            const Point w = mode_to_window(c.picture, c.mode_w, c.mode_h, {x, x % c.mode_h});
            EXPECT_GE(w.x, c.picture.x);
            EXPECT_LT(w.x, c.picture.x + c.picture.width);
            const Point back = window_to_mode(c.picture, c.mode_w, c.mode_h, w);
            worst = std::max({worst, std::abs(back.x - x), std::abs(back.y - x % c.mode_h)});
        }
        EXPECT_LE(worst, c.tolerance) << c.mode_w << "x" << c.mode_h << " in " << c.picture.width;
    }
}

TEST(Pointer, MotionFollowsAbsolutePositionsWithoutLosingFractions) {
    struct Case {
        PictureRect picture;
    };
    const Case cases[] = {{{0, 0, 640, 480}}, {{60, 20, 1280, 960}}, {{0, 0, 1920, 1440}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.width);
        PointerTracker tracker;
        tracker.start(640, 480, c.picture);
        EXPECT_EQ(tracker.position(), (Point{320, 240}));

        // The program places its cursor; the warp's own event moves nothing.
        const Point warp = tracker.placed({100, 200});
        EXPECT_EQ(tracker.moved_to(warp), (Point{0, 0}));

        // Single window pixels at a time: at 2x every other step moves a
        // mickey, and the sum always equals where the hand is.
        int sum_x = 0, sum_y = 0;
        Point hand = warp;
        for (int i = 0; i < 25; ++i) {
            hand = {hand.x + 1, hand.y - 1};
            const Point m = tracker.moved_to(hand);
            sum_x += m.x;
            sum_y += m.y;
            const Point under = window_to_mode(c.picture, 640, 480, hand);
            EXPECT_EQ(100 + sum_x, under.x);
            EXPECT_EQ(200 + sum_y, under.y);
        }
        // Out of the window and back in elsewhere: the cursor pins at the
        // edge, then jumps to where the hand comes back.
        const Point out = tracker.moved_to({-300, hand.y});
        EXPECT_EQ(tracker.position().x, 0);
        EXPECT_EQ(out.x, -(100 + sum_x));
        const Point back_in{c.picture.x + c.picture.width / 2, c.picture.y + c.picture.height / 4};
        tracker.moved_to(back_in);
        EXPECT_EQ(tracker.position(), (Point{320, 120}));
    }
}

TEST(Pointer, AResizedWindowKeepsTheCursorUnderTheHand) {
    PointerTracker tracker;
    tracker.start(640, 480, {0, 0, 640, 480});
    tracker.placed({320, 240});
    EXPECT_EQ(tracker.moved_to({320, 240}), (Point{0, 0}));
    // Full screen at 2x: the hand is over the same mode pixel at its new place.
    tracker.set_picture({320, 60, 1280, 960});
    EXPECT_EQ(tracker.moved_to({320 + 640, 60 + 480}), (Point{0, 0}));
    EXPECT_EQ(tracker.moved_to({320 + 660, 60 + 480}), (Point{10, 0}));
}

}  // namespace
}  // namespace platform::host
