// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "graphics_fixture.h"
#include "pcx_files.h"
#include "platform/bios/mouse_driver.h"
#include "platform/hardware/vga_dac.h"

using namespace vesa256;

namespace {

// The default cursor is square, and its size is also the distance at which a move stops being one
// combined redraw and becomes two.
constexpr int kCursor = 16;

// Picture checks compare the whole screen with a model: paint_background stores the screen, and
// expected_with_cursor lays the cursor over a copy of it. A test must paint after open and before
// it shows the cursor, otherwise the cursor's own pixels become part of the stored background. The
// hand is moved at the driver, and PollMouse then brings the cursor along.
class MouseTest : public GraphicsTest {
protected:
    // A background where every pixel differs from its neighbours.
    static void paint_background() {
        // One step right changes the sum by 7 and one step down by 13, neither a multiple of 90,
        // so a patch put back one pixel off shows up in the comparison. The colours run from 100
        // to 189.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint8_t>(100 + (x * 7 + y * 13) % 90));
        background_ = screen();
    }

    // The background with the cursor's ink at image position (x, y).
    static std::vector<uint8_t> expected_with_cursor(int x, int y, int w = kCursor, int h = kCursor) {
        // Work on a copy: background_ must stay as painted for the next comparison and for the
        // check after HideCursor.
        std::vector<uint8_t> s = background_;
        const auto ink = test_pcx::cursor_pixels(w, h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const int sx = x + i, sy = y + j;
                const uint8_t c = ink[static_cast<std::size_t>(j * w + i)];
                // Ink 0 is transparent and leaves the background. The bounds are tested per axis
                // because the index alone would wrap: x = 640 in row 0 is index 640, which is
                // pixel (0, 1).
                if (c && sx >= 0 && sy >= 0 && sx < 640 && sy < 480) s[static_cast<std::size_t>(sy * 640 + sx)] = c;
            }
        return s;
    }

    static void hand_moves(int dx, int dy) { platform::mouse_driver().move(dx, dy); }

    // After SetMousePos the first driver event only sets the handler's
    // base; send it, so that later moves count in full.
    static void settle() {
        // The handler takes this one pixel as its base, so the cursor stays where it was.
        hand_moves(1, 0);
        PollMouse();
    }

    // Static, so that the static helpers can reach it. It outlives a single test, so each test
    // that compares pictures paints its own first.
    static inline std::vector<uint8_t> background_;
};

}  // namespace

TEST_F(MouseTest, InstallingInGraphicsLoadsTheDefaultShapesAndCentres) {
    open(0);
    const MouseState& ms = mouse_state();
    EXPECT_TRUE(ms.MouseInstalled);
    ASSERT_NE(ms.CursorImage, nullptr);
    EXPECT_EQ(ms.CursorImage->Width, kCursor);
    // The middle of 0 to 639 and 0 to 479 in whole numbers: 639 / 2 = 319 and 479 / 2 = 239.
    EXPECT_EQ(ms.CursorX, 319);
    EXPECT_EQ(ms.CursorY, 239);
    EXPECT_EQ(ms.LimitMaxX, 639);
    EXPECT_EQ(ms.LimitMaxY, 479);
    EXPECT_FALSE(ms.CursorDrawn);
}

TEST_F(MouseTest, MovesKeepTheScreenWholeAndPickTheRedrawByDistance) {
    open(0);
    settle();
    paint_background();
    ShowCursor();
    EXPECT_TRUE(screen() == expected_with_cursor(319, 239));

    struct Move {
        int dx, dy;
        bool combined;
    };
    // Less than the cursor's size on both axes overlaps: one union redraw.
    const Move moves[] = {{15, 0, true}, {16, 0, false}, {-15, 15, true}, {0, -16, false},
                          {3, -2, true}, {-40, 30, false}, {0, 0, true}};
    // The expected position is a plain running sum. That holds because the path stays inside the
    // limits: x runs between 298 and 350, y between 236 and 266. A new row in the table must keep
    // it there.
    int x = 319, y = 239;
    for (const Move& m : moves) {
        SCOPED_TRACE("move " + std::to_string(m.dx) + "," + std::to_string(m.dy));
        // The counters keep running across moves, so each move is judged by the difference from
        // these values.
        const uint32_t combined = mouse_state().CombinedRedraws, separate = mouse_state().SeparateRedraws;
        hand_moves(m.dx, m.dy);
        PollMouse();
        x += m.dx;
        y += m.dy;
        EXPECT_EQ(mouse_state().CursorX, x);
        EXPECT_EQ(mouse_state().CursorY, y);
        // A move by (0, 0) need not cause a redraw of either kind, so its counters are not
        // checked, only the position and the screen.
        if (m.dx || m.dy) {
            EXPECT_EQ(mouse_state().CombinedRedraws - combined, m.combined ? 1u : 0u);
            EXPECT_EQ(mouse_state().SeparateRedraws - separate, m.combined ? 0u : 1u);
        }
        // Stops at the first wrong picture, as a leftover pixel would show up again in the
        // comparisons after it.
        ASSERT_TRUE(screen() == expected_with_cursor(x, y));
    }
    HideCursor();
    EXPECT_TRUE(screen() == background_);
}

TEST_F(MouseTest, SaveUnderIsExactAtTheScreenEdges) {
    open(0);
    paint_background();
    // A hotspot in the middle puts the image partly off the screen near
    // the edges: the position stays, the image moves.
    SetCursorShapes(8, 8, "NORMAL.PCX", "BUSY.PCX", "QUESTION.PCX");
    // With the hotspot at (8, 8) the image starts at (-8, -8), so only its lower right 8 x 8
    // pixels are on the screen.
    SetMousePos(0, 0);
    ShowCursor();
    EXPECT_TRUE(screen() == expected_with_cursor(-8, -8));
    // The steps visit both corners and overshoot them; (-700, -700) ends at the limits. The first
    // step only sets the base after SetMousePos. A running sum would therefore be wrong, and the
    // loop reads the position from the state instead.
    const int steps[][2] = {{5, 3}, {-5, -3}, {639, 479}, {-3, -7}, {10, 10}, {-700, -700}, {2, 9}};
    for (const auto& s : steps) {
        hand_moves(s[0], s[1]);
        PollMouse();
        const MouseState& ms = mouse_state();
        ASSERT_TRUE(screen() == expected_with_cursor(ms.CursorX - 8, ms.CursorY - 8))
            << "at " << ms.CursorX << "," << ms.CursorY;
    }
    EXPECT_EQ(mouse_state().HotX, 8);
    HideCursor();
    EXPECT_TRUE(screen() == background_);
}

TEST_F(MouseTest, LimitsClampWithoutRememberingTheExcess) {
    open(0);
    // The corners are given in reverse order, and each axis is sorted: 100 and 20 become 20 to
    // 100. The second call below shows that limits outside the screen are cut to it.
    SetMouseLimits(100, 50, 20, 10);
    const MouseState& ms = mouse_state();
    EXPECT_EQ(ms.LimitMinX, 20);
    EXPECT_EQ(ms.LimitMaxX, 100);
    EXPECT_EQ(ms.LimitMinY, 10);
    EXPECT_EQ(ms.LimitMaxY, 50);
    SetMouseLimits(-5, -5, 5000, 5000);
    EXPECT_EQ(ms.LimitMinX, 0);
    EXPECT_EQ(ms.LimitMaxX, 639);
    EXPECT_EQ(ms.LimitMaxY, 479);

    SetMouseLimits(20, 10, 100, 50);
    SetMousePos(30, 30);
    hand_moves(1, 0);  // only sets the new raw base
    PollMouse();
    // 30 - 50 = -20 lies 40 pixels beyond the left limit of 20, so the cursor stops at 20.
    hand_moves(-50, 0);
    PollMouse();
    EXPECT_EQ(ms.CursorX, 20);
    // The host pointer is told, so that the hand comes back with the cursor.
    auto& host = dynamic_cast<platform::host::HeadlessBackend&>(platform::host::backend());
    EXPECT_EQ(host.pointer_x(), 20);
    EXPECT_EQ(host.pointer_y(), 30);
    // If the excess were remembered, -20 + 5 = -15 would still clamp to 20, and the cursor would
    // seem stuck until the hand had come all the way back.
    hand_moves(5, 0);
    PollMouse();
    EXPECT_EQ(ms.CursorX, 25);  // the 40 pixels beyond the limit are gone
}

TEST_F(MouseTest, TheFirstEventAfterSetMousePosOnlySetsTheBase) {
    open(0);
    SetMousePos(200, 100);
    hand_moves(7, 7);
    PollMouse();
    EXPECT_EQ(mouse_state().CursorX, 200);
    // Counted from the base, this gives 203 and 96. Had the first event counted too, it would be
    // 210 and 103.
    hand_moves(3, -4);
    PollMouse();
    EXPECT_EQ(mouse_state().CursorX, 203);
    EXPECT_EQ(mouse_state().CursorY, 96);
}

TEST_F(MouseTest, MotionWhileTheProgramIsBusyCountsOnce) {
    open(0);
    SetMousePos(300, 200);
    hand_moves(0, 0);
    hand_moves(1, 0);  // the base event, if the zero move raised none
    PollMouse();
    // Read only now, because x may be 300 or 301, depending on which of the two events above
    // became the base.
    const int16_t x0 = mouse_state().CursorX, y0 = mouse_state().CursorY;
    for (int i = 0; i < 10; ++i) hand_moves(2, 1);
    // Ten reports of (2, 1) wait for this poll and must arrive as (20, 10). The second poll has
    // nothing new and must not add them again.
    PollMouse();
    PollMouse();
    EXPECT_EQ(mouse_state().CursorX, x0 + 20);
    EXPECT_EQ(mouse_state().CursorY, y0 + 10);

    // Motion that arrives while interrupts are off is delivered after.
    platform::disable_interrupts();
    hand_moves(4, 4);
    // The handler has not run yet, so nothing is pending. Enabling interrupts lets it run, and the
    // next poll adds the 4 to the earlier 20.
    EXPECT_FALSE(mouse_state().MotionPending);
    platform::enable_interrupts();
    PollMouse();
    EXPECT_EQ(mouse_state().CursorX, x0 + 24);
}

TEST_F(MouseTest, ShapesReloadOnlyForNewNamesOrAPaletteChange) {
    open(0);
    // Index 17 is pixel (1, 1) of a 16-pixel-wide image. The image is looked up on each call
    // because a reload may replace it. The index no longer means that pixel once the 8-pixel-wide
    // shape is loaded.
    auto body_colour = [] { return mouse_state().CursorImage->Pixels()[kCursor + 1]; };
    EXPECT_EQ(body_colour(), 15);
    // The new colour, 12 instead of 15, tells whether the file has been read again.
    write_cursor("NORMAL.PCX", kCursor, kCursor, 12);  // the file changes on disk
    SetDefaultCursorShapes();
    EXPECT_EQ(body_colour(), 15);  // same names: nothing was read

    ShowCursor();
    HideCursor();
    EXPECT_EQ(body_colour(), 15);

    // The red of entry 16 goes from 0 to 255, far beyond what ApplyPalette tolerates, so the DAC
    // is really written. That only marks the shapes as outdated; the next ShowCursor reloads them.
    PaletteBuffer()[3 * 16] = 255;  // a visible change reaches the DAC
    ApplyPalette();
    EXPECT_TRUE(mouse_state().CursorReloadPending);
    ShowCursor();
    EXPECT_FALSE(mouse_state().CursorReloadPending);
    EXPECT_EQ(body_colour(), 12);
    HideCursor();

    SetCursorShapes(0, 0, "BUSY.PCX", "BUSY.PCX", "BUSY.PCX");
    EXPECT_EQ(mouse_state().CursorImage->Width, 8);
}

TEST_F(MouseTest, OversizedAndMissingShapes) {
    write_cursor("BIG.PCX", 128, 128, 15);
    write_cursor("LARGEST.PCX", 127, 127, 15);
    open(0);
    // 127 x 127 is still accepted. An empty name and a 128 x 128 picture both leave their slot
    // null without stopping the program.
    SetCursorShapes(0, 0, "LARGEST.PCX", "", "BIG.PCX");
    const MouseState& ms = mouse_state();
    ASSERT_NE(ms.ShapeSlot[0], nullptr);
    EXPECT_EQ(ms.ShapeSlot[1], nullptr);
    EXPECT_EQ(ms.ShapeSlot[2], nullptr);
    EXPECT_EQ(ms.CursorImage, ms.ShapeSlot[0]);

    // Empty slots everywhere: no cursor, but the position is tracked.
    SetCursorShapes(0, 0, "", "", "BIG.PCX");
    EXPECT_EQ(ms.CursorImage, nullptr);
    ShowCursor();
    hand_moves(5, 5);
    PollMouse();
    HideCursor();

    // A shape file that is missing stops the program with error 2.
    platform::console::begin_capture();
    EXPECT_EQ(platform::run_program([] { SetCursorShapes(0, 0, "NONE.PCX", "", ""); }), 2);
    platform::console::end_capture();
}

TEST_F(MouseTest, PositionCarriesAcrossModeChanges) {
    platform::mouse_driver().reset(true);
    InstallMouse();  // start-up, text mode
    EXPECT_EQ(platform::mouse_driver().x(), 320);
    EXPECT_EQ(platform::mouse_driver().y(), 100);
    open(0);
    SetMousePos(319, 239);
    CloseGraphics();
    // Closing keeps the position as a fraction of the graphics range. In text mode 239 / 479 of
    // 199 is 99.3, hence y = 99, while x has the same range and stays 319.
    EXPECT_DOUBLE_EQ(mouse_state().MouseRelX, 319.0 / 639.0);
    EXPECT_DOUBLE_EQ(mouse_state().MouseRelY, 239.0 / 479.0);
    EXPECT_TRUE(mouse_state().MouseInstalled);
    EXPECT_EQ(platform::mouse_driver().x(), 319);
    EXPECT_EQ(platform::mouse_driver().y(), 99);
    int16_t x = 0, y = 0;
    GetMousePos(x, y);
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 99);
    ResetMouseLimits();
    platform::Registers regs;
    // Function 4 of the mouse interrupt sets the position from CX and DX. 1000 is clamped to the
    // start of the last text cell: 79 * 8 = 632 and 24 * 8 = 192.
    regs.ax = 4;
    regs.cx = 1000;
    regs.dx = 1000;
    platform::intr(0x33, regs);
    GetMousePos(x, y);
    EXPECT_EQ(x, 632);
    EXPECT_EQ(y, 192);
}

TEST_F(MouseTest, WithoutADriverNothingHappens) {
    platform::MachineConfig config;
    config.mouse_present = false;
    // Must come before open, which installs the mouse if it finds a driver.
    reset(config);
    open(0);
    EXPECT_FALSE(mouse_state().MouseInstalled);
    EXPECT_FALSE(MouseButtons());
    const auto before = screen();
    ShowCursor();
    EXPECT_TRUE(screen() == before);
    // Preset values, because without a driver GetMousePos must leave its arguments alone.
    int16_t x = 5, y = 6;
    GetMousePos(x, y);
    EXPECT_EQ(x, 5);
    SetCursorShapes(0, 0, "NORMAL.PCX", "", "");
    EXPECT_FALSE(mouse_state().MouseInstalled);
}

TEST_F(MouseTest, ButtonsComeFromTheDriver) {
    open(0);
    EXPECT_FALSE(MouseButtons());
    // No PollMouse is needed in between: a button change shows at the next query.
    platform::mouse_driver().set_buttons(platform::kButtonLeft);
    EXPECT_TRUE(MouseButtons());
    EXPECT_TRUE(ButtonPressed(3));
    EXPECT_FALSE(ButtonPressed(2));
    platform::mouse_driver().set_buttons(0);
    EXPECT_FALSE(MouseButtons());
}
