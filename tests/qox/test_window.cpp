// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "platform/bios/mouse_driver.h"
#include "qox/window.h"
#include "vtable_slot.h"

using platform::InputStep;
using qox::Window;

namespace {

// The example window: right edge 420, bottom edge 310.
constexpr int kX = 200, kY = 200, kW = 220, kH = 110;
// Below the example's size both ways: a resize can take off 70 columns and 10 rows before the
// minimum holds.
constexpr int kMinW = 150, kMinH = 100;
// Painted on a pixel to learn whether it gets drawn over. It must differ from the colours the
// window, the desktop and the pointer pictures leave there.
constexpr uint8_t kMark = 99;

class WindowTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The two pictures have different body colours, 12 for resize and 11 for move, so a single
        // pixel tells which one is drawn.
        write_cursor("resize.pcx", 16, 16, 12);
        write_cursor("move.pcx", 16, 16, 11);
        // A loop that waits for a release the script never gives is ended
        // (ProgramExit) instead of hanging the test.
        auto probe = std::make_unique<ProbeBackend>(
            platform::InputSequence{}, platform::host::HeadlessOptions{.polls_per_step = 2, .polls_after_end = 5000});
        // The backend takes ownership of the probe in the next line. The raw pointer is good only
        // as long as that backend stays installed, so a test must not replace it and go on using
        // probe_.
        probe_ = probe.get();
        platform::host::set_backend(std::move(probe));
        open(0);
        qox::mousei::SetGuiCursors();
        // Init does not draw: the window counts as open only from its first Draw, which each test
        // calls when it needs it.
        window_.Init(kX, kY, kW, kH, "Test", kMinW, kMinH);
    }

    // Polls, not time, move the script forward. A test therefore queues its steps before it calls
    // an operation that waits in a loop, because nothing else can feed that loop once it runs.
    void script(const platform::InputSequence& steps) { probe_->add_steps(steps); }
    // Hands over whatever the script still holds, as a program that goes
    // on polling would see it.
    void finish_script() {
        while (!probe_->steps_done()) qox::mousei::MouseDown();
    }
    // Init puts back the place and size a pass may have changed, PaintDesktop wipes what it left
    // on the screen, and Draw comes last so that the desktop does not cover the window.
    void redraw_at_home() {
        window_.Init(kX, kY, kW, kH, "Test", kMinW, kMinH);
        qox::video::PaintDesktop();
        window_.Draw();
    }
    static std::string cursor_name() { return vesa256::mouse_state().ShapeName[0].data(); }
    // (5, 5) is far from the window's home place, so there only a desktop repaint removes the
    // mark. A test that drags the window over this corner has to ask before it does so.
    static void mark_desktop() { vesa256::PutPixel(5, 5, kMark); }
    static bool desktop_repainted() { return pixel(5, 5) != kMark; }
    // The values a pixel took, one entry per change, as the polls saw them.
    void watch_pixel(int x, int y) {
        // Equal values in a row are folded into one entry, so the list does not depend on how many
        // polls a step lasts. A change that comes and goes between two polls is not seen.
        // Recording goes on until on_poll is set to null.
        seen_.clear();
        probe_->on_poll = [this, x, y] {
            const int v = pixel(x, y);
            if (seen_.empty() || seen_.back() != v) seen_.push_back(v);
        };
    }

    ProbeBackend* probe_ = nullptr;
    Window window_;
    std::vector<int> seen_;
};

// A pointer position and whether the zone under test is expected to answer there.
struct Point {
    int x, y;
    bool inside;
};

}  // namespace

TEST_F(WindowTest, DrawPaintsFrameClientTitleAndCloseBox) {
    // Parks the pointer away from the window, so that its picture does not cover pixels checked
    // below.
    point_at(600, 450);
    window_.Draw();
    // Both edges belong to the window: with width 220 and height 110 it covers 221 columns and 111
    // rows.
    const int r = kX + kW, b = kY + kH;
    EXPECT_TRUE(window_.IsOpen());
    // The close box hangs on the right edge, at X + Width - 20 and Y + 5, so it has to follow when
    // the width changes.
    EXPECT_EQ(window_.CloseX, 400);
    EXPECT_EQ(window_.CloseY, 205);

    EXPECT_EQ(pixel(kX + 5, kY), 45);  // title bar, top line
    EXPECT_EQ(pixel(kX + 4, kY), 0);   // its rounded corner keeps the desktop
    // The light edges give way to the dark ones at the corners they share: (420, 226) and (200,
    // 310) are 8, not 15.
    for (int x = kX; x < r; ++x) ASSERT_EQ(pixel(x, kY + 26), 15) << x;
    EXPECT_EQ(pixel(r, kY + 26), 8);
    for (int y = kY + 26; y < b; ++y) ASSERT_EQ(pixel(kX, y), 15) << y;
    for (int y = kY + 26; y <= b; ++y) ASSERT_EQ(pixel(r, y), 8) << y;
    for (int x = kX; x <= r; ++x) ASSERT_EQ(pixel(x, b), 8) << x;
    for (int y = kY + 27; y < b; ++y)
        for (int x = kX + 1; x < r; ++x) ASSERT_EQ(pixel(x, y), 7) << x << "," << y;

    // "Test" and its blank: text origin (X + 6, Y + 5), shadow (X + 8, Y + 7).
    for (int k = 0; k < 5; ++k) {
        // Five cells of 8 pixels: the four letters and the blank that Init adds, which this test
        // font inks as well.
        const int ink_x = kX + 6 + 8 * k + kInkColumn;
        EXPECT_EQ(pixel(ink_x, kY + 5 + kInkRow), 15) << k;
        EXPECT_EQ(pixel(ink_x + 2, kY + 7 + kInkRow + 1), 17) << k;
    }
    // A sixth cell would start here; finding the bar's own colour shows that just one blank was
    // added.
    EXPECT_EQ(pixel(kX + 6 + 8 * 5 + kInkColumn, kY + 5 + kInkRow), 32);

    // Close box, raised: outer bevel 39 / 0, inner 33 / 19, face, cross.
    const int cx = 400, cy = 205;
    // The box is 16 pixels square, 400 to 415 by 205 to 220. Its cross fills the 8 x 8 square from
    // (404, 209) to (411, 216).
    EXPECT_EQ(pixel(cx, cy), 39);
    EXPECT_EQ(pixel(cx + 15, cy), 0);
    EXPECT_EQ(pixel(cx, cy + 15), 0);
    EXPECT_EQ(pixel(cx + 1, cy + 1), 33);
    EXPECT_EQ(pixel(cx + 14, cy + 1), 19);
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(pixel(cx + 4 + d, cy + 4 + d), 15);
        EXPECT_EQ(pixel(cx + 4 + d, cy + 11 - d), 15);
    }
    EXPECT_EQ(pixel(cx + 8, cy + 4), 32);

    // Lines drawn next, as the sine wave's, come out in the cross's colour.
    EXPECT_EQ(vesa256::raster_state().DrawColor, 15);
    EXPECT_TRUE(qox::mousei::MouseShownFlag());
}

TEST_F(WindowTest, CloseZoneIsStrictlyInsideTheBox) {
    // The border of the box does not count: x runs from 401 to 414 and y from 206 to 219.
    const Point points[] = {{401, 206, true},  {414, 219, true},  {408, 212, true}, {400, 210, false},
                            {415, 210, false}, {408, 205, false}, {408, 220, false}};
    for (const Point& p : points) {
        redraw_at_home();
        press_at(p.x, p.y);
        script({InputStep::button_up()});
        const bool closed = window_.PollClose();
        // A press outside the zone leaves the release in the script. It is played out here, or the
        // next pass would begin with a leftover step.
        finish_script();
        EXPECT_EQ(closed, p.inside) << p.x << "," << p.y;
        EXPECT_EQ(window_.IsOpen(), !p.inside) << p.x << "," << p.y;
    }
}

TEST_F(WindowTest, MoveZoneIsTheTitleBarWithoutTheCloseBox) {
    // A press at each point, a drag by (5, 5) and a release.
    const Point points[] = {{201, 201, true},  {419, 221, true},  {400, 210, true},  {200, 210, false},
                            {420, 210, false}, {300, 200, false}, {300, 222, false}, {405, 210, false}};
    // The zone is x 201 to 419 and y 201 to 221. On the close box's left border, at (400, 210), a
    // press still drags the window; inside the box, at (405, 210), it does not.
    for (const Point& p : points) {
        redraw_at_home();
        press_at(p.x, p.y);
        script({InputStep::move_by(5, 5), InputStep::button_up()});
        const bool moved = window_.PollMove();
        finish_script();
        EXPECT_EQ(moved, p.inside) << p.x << "," << p.y;
        EXPECT_EQ(window_.X, p.inside ? kX + 5 : kX) << p.x << "," << p.y;
        EXPECT_EQ(window_.Y, p.inside ? kY + 5 : kY) << p.x << "," << p.y;
    }
}

TEST_F(WindowTest, ResizeZoneReachesOnePixelOutsideTheCorner) {
    window_.Draw();
    // The zone runs from 5 pixels before the corner (420, 310) to 1 past it: x 415 to 421, y 305
    // to 311. No button is down, so PollResize returns false at each point and the cursor flag
    // alone tells whether the pointer is in the zone.
    const Point points[] = {{415, 305, true},  {421, 311, true},  {418, 308, true},  {414, 308, false},
                            {422, 308, false}, {418, 304, false}, {418, 312, false}, {421, 305, true}};
    for (const Point& p : points) {
        point_at(p.x, p.y);
        EXPECT_FALSE(window_.PollResize()) << p.x << "," << p.y;
        EXPECT_EQ(window_.ResizeCursorOn, p.inside) << p.x << "," << p.y;
    }
}

TEST_F(WindowTest, ClickIsAHeldButtonInsideTheFrame) {
    window_.Draw();
    const Point points[] = {{201, 201, true},  {419, 309, true},  {300, 250, true},
                            {200, 250, false}, {420, 250, false}, {300, 310, false}};
    for (const Point& p : points) {
        press_at(p.x, p.y);
        EXPECT_EQ(window_.PollClick(), p.inside) << p.x << "," << p.y;
        // Asking does not use the press up: the answer stays the same until the button is
        // released.
        EXPECT_EQ(window_.PollClick(), p.inside) << "again at " << p.x << "," << p.y;
        release();
        EXPECT_FALSE(window_.PollClick()) << "released at " << p.x << "," << p.y;
    }
}

TEST_F(WindowTest, CloseBoxPressedLeftAndReturnedTo) {
    struct Case {
        const char* what;
        platform::InputSequence steps;
        bool closes;
        std::vector<int> looks;  // the close box's corner: raised 39, pressed 0
    };
    // Both cases begin with a press at (408, 212). Leaving with the button held raises the box
    // again and returning presses it again, so where the button is released decides, not where it
    // went down.
    const std::vector<Case> cases = {
        {"released outside", {InputStep::move_to(408, 240), InputStep::button_up()}, false, {39, 0, 39}},
        {"back in before the release",
         {InputStep::move_to(408, 240), InputStep::move_to(410, 214), InputStep::button_up()},
         true,
         {39, 0, 39, 0}},
    };
    for (const Case& c : cases) {
        redraw_at_home();
        mark_desktop();
        press_at(408, 212);
        script(c.steps);
        watch_pixel(400, 205);
        EXPECT_EQ(window_.PollClose(), c.closes) << c.what;
        probe_->on_poll = nullptr;
        EXPECT_EQ(seen_, c.looks) << c.what;
        EXPECT_EQ(window_.IsOpen(), !c.closes) << c.what;
        EXPECT_EQ(desktop_repainted(), c.closes) << c.what;
        if (!c.closes) {
            EXPECT_EQ(pixel(400, 205), 39) << c.what;
            EXPECT_EQ(pixel(401, 206), 33) << c.what;
        }
    }
}

TEST_F(WindowTest, TitleBarPressWithoutMotionMovesNothing) {
    window_.Draw();
    mark_desktop();
    // The pointer is put in place before the screen is copied, so that its own picture is the same
    // in both copies.
    point_at(300, 210);
    const std::vector<uint8_t> before = screen();
    std::vector<std::string> cursors;
    // The callback refers to the local list, so it has to be taken off before the test returns.
    probe_->on_poll = [&cursors] { cursors.push_back(cursor_name()); };
    press_at(300, 210);
    // The button stays down for a while without motion, so the drag loop runs and has a band to
    // take away at the end.
    script({InputStep::wait(4), InputStep::button_up()});
    EXPECT_FALSE(window_.PollMove());
    probe_->on_poll = nullptr;

    EXPECT_FALSE(desktop_repainted());
    EXPECT_TRUE(screen() == before) << "the band was not taken away again";
    EXPECT_EQ(window_.X, kX);
    ASSERT_FALSE(cursors.empty());
    EXPECT_EQ(cursors.back(), ".\\move.pcx");
    // The normal picture is back only after the loop: its last poll still saw the move picture.
    EXPECT_EQ(cursor_name(), ".\\normal.pcx");
}

TEST_F(WindowTest, DragMovesWindowAtReleaseAndRepaintsTheDesktop) {
    window_.Draw();
    mark_desktop();
    press_at(300, 210);
    // The window keeps its offset from the pointer. From (300, 210) to (350, 260) is 50 each way,
    // so X and Y go from 200 to 250, and the stop at (320, 230) leaves no trace.
    script({InputStep::move_to(320, 230), InputStep::move_to(350, 260), InputStep::button_up()});
    // The dotted band (colour 255, exclusive or, first pixel set) at its
    // final place, over the old client area, until the release.
    watch_pixel(250, 250);
    EXPECT_TRUE(window_.PollMove());
    probe_->on_poll = nullptr;
    // 7 ^ 255 is 248. The first band, with its corner at (220, 220), does not touch this pixel, so
    // the client colour changes just once.
    EXPECT_EQ(seen_, (std::vector<int>{7, 7 ^ 255}));
    EXPECT_EQ(pixel(250, 250), 0);  // now a cut corner of the title bar

    EXPECT_EQ(window_.X, 250);
    EXPECT_EQ(window_.Y, 250);
    EXPECT_TRUE(desktop_repainted());
    EXPECT_EQ(pixel(300, 210), 0);  // the old title bar
    EXPECT_EQ(pixel(255, 250), 45);
    EXPECT_EQ(window_.CloseX, 450);
    EXPECT_EQ(cursor_name(), ".\\normal.pcx");

    // No limit: up and left past the screen's corner.
    press_at(260, 260);
    script({InputStep::move_to(0, 0), InputStep::button_up()});
    EXPECT_TRUE(window_.PollMove());
    EXPECT_EQ(window_.X, -10);
    EXPECT_EQ(window_.Y, -10);
    // Gripped 10 pixels in from its corner, the window lands at (-10, -10). The close box is then
    // at x = -10 + 220 - 20 = 190 and y = -5, so screen row 0 shows its sixth row.
    EXPECT_EQ(pixel(190, 0), 39);  // the close box's left bevel, its top cut off
}

TEST_F(WindowTest, ResizeHoldsTheMinimumAndPutsThePointerBack) {
    window_.Draw();
    mark_desktop();
    press_at(418, 308);
    // Width 200, then 200 - 98 and height 110 - 58 fall below 150 x 100.
    script({InputStep::move_to(398, 308), InputStep::move_to(300, 250), InputStep::button_up()});
    // The dashed band in mode 5 inverts its third pixel (a cut title corner).
    watch_pixel(kX + 2, kY);
    EXPECT_TRUE(window_.PollResize());
    probe_->on_poll = nullptr;
    // The desktop shows through the cut corner, so the band turns 0 into 255. The test asks only
    // that 255 turns up, not how often.
    EXPECT_EQ(seen_.front(), 0);
    EXPECT_NE(std::find(seen_.begin(), seen_.end(), 255), seen_.end());
    EXPECT_EQ(pixel(kX + 2, kY), 0);

    EXPECT_EQ(window_.Width, kMinW);
    EXPECT_EQ(window_.Height, kMinH);
    // The last step would have made the window 102 x 52. Both sides are held at the minimum, and
    // the pointer goes back to where it was before that step, not to the new corner at (350, 300).
    EXPECT_EQ(qox::mousei::MouseX(), 398);
    EXPECT_EQ(qox::mousei::MouseY(), 308);
    EXPECT_TRUE(desktop_repainted());
    EXPECT_EQ(pixel(kX + 100, kY + kMinH), 8);  // the new bottom edge
    EXPECT_EQ(pixel(kX + 100, kY + kH), 0);     // the old one is desktop again
    EXPECT_EQ(pixel(kX + kMinW, kY + 50), 8);
    EXPECT_EQ(window_.CloseX, kX + kMinW - 20);
}

TEST_F(WindowTest, ResizeGrowsWithThePointer) {
    window_.Draw();
    press_at(418, 308);
    // 30 right and 20 down make 250 x 130. The pointer at (448, 328) then still lies in the zone
    // of the new corner (450, 330), so the resize cursor stays on.
    script({InputStep::move_to(448, 328), InputStep::button_up()});
    EXPECT_TRUE(window_.PollResize());
    EXPECT_EQ(window_.Width, kW + 30);
    EXPECT_EQ(window_.Height, kH + 20);
    EXPECT_EQ(pixel(kX + kW + 30, kY + 100), 8);
    EXPECT_TRUE(window_.ResizeCursorOn);  // until the pointer leaves the zone
}

TEST_F(WindowTest, PointerImageSwitchesOnceOnEnteringAndOnceOnLeaving) {
    window_.Draw();
    point_at(418, 308);
    EXPECT_FALSE(window_.PollResize());
    EXPECT_EQ(cursor_name(), ".\\resize.pcx");
    EXPECT_EQ(pixel(419, 309), 12);  // the resize picture's body

    // Paint over the drawn pointer: a poll that hid and showed it, or
    // loaded its picture again, would draw it back.
    vesa256::PutPixel(418, 308, kMark);
    EXPECT_FALSE(window_.PollResize());
    EXPECT_FALSE(window_.PollResize());
    EXPECT_EQ(pixel(418, 308), kMark);

    // The first poll outside the zone loads the normal picture; the polls after it must leave the
    // screen alone again.
    point_at(300, 250);
    EXPECT_FALSE(window_.PollResize());
    EXPECT_EQ(cursor_name(), ".\\normal.pcx");
    EXPECT_FALSE(window_.ResizeCursorOn);
    vesa256::PutPixel(300, 250, kMark);
    EXPECT_FALSE(window_.PollResize());
    EXPECT_EQ(pixel(300, 250), kMark);
}

TEST_F(WindowTest, ClosedWindowIgnoresTheMouseExceptAtItsCloseBox) {
    window_.Draw();
    window_.Done();
    EXPECT_FALSE(window_.IsOpen());
    // The three presses below fall on the title bar, the resize corner and the client area, where
    // an open window would answer.
    const uint64_t polls = probe_->polls();
    press_at(300, 210);
    EXPECT_FALSE(window_.PollMove());
    press_at(418, 308);
    EXPECT_FALSE(window_.PollResize());
    EXPECT_FALSE(window_.ResizeCursorOn);
    press_at(300, 250);
    EXPECT_FALSE(window_.PollClick());
    EXPECT_EQ(probe_->polls(), polls) << "a closed window read the buttons";
    release();

    // The box of the last Draw is pressed there again and the desktop
    // repainted once more.
    mark_desktop();
    press_at(408, 212);
    script({InputStep::button_up()});
    // The inner bevel is watched because the box's corner is 0 when pressed, just like the
    // desktop. Here the pressed look is 19, and the raised 33 does not appear: the box goes
    // straight to pressed.
    watch_pixel(401, 206);
    EXPECT_TRUE(window_.PollClose());
    probe_->on_poll = nullptr;
    EXPECT_EQ(seen_, (std::vector<int>{0, 19}));  // desktop, then the pressed inner bevel
    EXPECT_TRUE(desktop_repainted());
    EXPECT_FALSE(window_.IsOpen());
}

TEST_F(WindowTest, NeverDrawnWindowHasNoCloseBoxToPress) {
    // Where a zeroed close box would answer, and the screen's corner.
    const Point points[] = {{1, 6, false}, {8, 12, false}, {14, 19, false}, {0, 0, false}};
    // The button is held and no release is scripted, so PollClose has to return without waiting
    // for one.
    for (const Point& p : points) {
        press_at(p.x, p.y);
        EXPECT_FALSE(window_.PollClose()) << p.x << "," << p.y;
    }
    EXPECT_FALSE(window_.IsOpen());
}

TEST_F(WindowTest, MoveWindowToTheSamePlaceStillErasesAndRedraws) {
    window_.Draw();
    mark_desktop();
    // The mark shows that the desktop was repainted, and the title bar pixel that the window was
    // drawn after it.
    window_.MoveWindow(kX, kY);
    EXPECT_TRUE(desktop_repainted());
    EXPECT_TRUE(window_.IsOpen());
    EXPECT_EQ(pixel(kX + 5, kY), 45);
}

TEST_F(WindowTest, TitleGainsABlankAndIsCutAtFifty) {
    struct Case {
        std::string title, stored;
    };
    // The blank is added first and the cut at 50 comes after: 49 letters keep their blank, 50 lose
    // it.
    const Case cases[] = {
        {"Sine Wave", "Sine Wave "},
        {"", " "},
        {std::string(49, 'a'), std::string(49, 'a') + " "},
        {std::string(50, 'b'), std::string(50, 'b')},
        {std::string(300, 'c'), std::string(50, 'c')},
    };
    for (const Case& c : cases) {
        Window w;
        w.Init(1, 2, 3, 4, c.title, 5, 6);
        EXPECT_EQ(w.Title.view(), c.stored) << c.title.size();
    }

    window_.Draw();
    Window copy;
    // The title goes through the same rule again, so the stored "Test " gets a second blank. The
    // copy starts closed although its source is open.
    copy.CopyFrom(window_);
    EXPECT_EQ(copy.Title.view(), "Test  ");
    EXPECT_EQ(copy.X, kX);
    EXPECT_EQ(copy.Height, kH);
    EXPECT_EQ(copy.MinWidth, kMinW);
    EXPECT_FALSE(copy.IsOpen());
    // Copying a window onto itself must not lose the title while it is being read; it gains one
    // more blank.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.Title.view(), "Test   ");
}

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// Overrides that a window's own polls must not reach.
struct Overriding : Window {
    // Counts the calls that arrive through the virtual table. The overrides do nothing else, so a
    // poll that reached one would also leave the window unmoved or undrawn.
    int draws = 0, moves = 0, resizes = 0;
    void Draw() override { ++draws; }
    void MoveWindow(int16_t, int16_t) override { ++moves; }
    void DragResize() override { ++resizes; }
};
#pragma GCC diagnostic pop

}  // namespace

TEST_F(WindowTest, PollsCallTheWindowsOwnOperations) {
    Overriding w;
    w.Init(kX, kY, kW, kH, "Test", kMinW, kMinH);
    // The qualified name calls Window's own Draw, so the counter stays at 0.
    w.Window::Draw();
    Window& base = w;

    press_at(300, 210);
    script({InputStep::move_by(10, 10), InputStep::button_up()});
    EXPECT_TRUE(base.PollMove());
    EXPECT_EQ(w.X, kX + 10);
    EXPECT_EQ(pixel(kX + 15, kY + 10), 45) << "the window itself was drawn at its new place";

    // Two pixels in from the corner is within the resize zone, wherever the move has left the
    // window.
    press_at(w.X + kW - 2, w.Y + kH - 2);
    script({InputStep::move_by(20, 20), InputStep::button_up()});
    EXPECT_TRUE(base.PollResize());
    EXPECT_EQ(w.Width, kW + 20);

    press_at(w.CloseX + 5, w.CloseY + 5);
    script({InputStep::button_up()});
    EXPECT_TRUE(base.PollClose());
    EXPECT_EQ(w.draws + w.moves + w.resizes, 0);
}

#if defined(__x86_64__)
// The tests pin the table layout: a virtual member added before or between these eight would shift
// the slots after it.
TEST(WindowSlots, EightOperationsInTheirOrder) {
    EXPECT_EQ(slot_of(&Window::Draw), 0);
    EXPECT_EQ(slot_of(&Window::MoveWindow), 1);
    EXPECT_EQ(slot_of(&Window::DragResize), 2);
    EXPECT_EQ(slot_of(&Window::IsOpen), 3);
    EXPECT_EQ(slot_of(&Window::PollMove), 4);
    EXPECT_EQ(slot_of(&Window::PollResize), 5);
    EXPECT_EQ(slot_of(&Window::PollClick), 6);
    EXPECT_EQ(slot_of(&Window::PollClose), 7);
}
#endif
