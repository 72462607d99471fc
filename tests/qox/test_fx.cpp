// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "gui_fixture.h"
#include "qox/fx.h"

using namespace qox::fx;

namespace {

// An expected picture of the top-left 300 x 100 pixels, drawn with the
// simplest possible rules so that it checks the routines' order of steps.
struct Picture {
    // The picture covers x 0 to 299 and y 0 to 99, and only these pixels are compared. A figure
    // under test has to fit in here to be checked whole.
    static constexpr int W = 300, H = 100;
    // Value-initialised to 0, so a pixel no step sets is expected to still hold the 0 of the empty
    // screen.
    std::array<uint8_t, W * H> px{};

    // Points outside the picture are dropped, and a colour keeps its low 8 bits through the cast.
    void set(int x, int y, int c) {
        if (x >= 0 && y >= 0 && x < W && y < H) px[static_cast<std::size_t>(y * W + x)] = static_cast<uint8_t>(c);
    }
    // Both ends are drawn and may come in either order. Ends that differ in x and in y fill the
    // whole rectangle between them, which box relies on.
    void line(int c, int x1, int y1, int x2, int y2) {  // horizontal or vertical only
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
            for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) set(x, y, c);
    }
    void box(int c, int x1, int y1, int x2, int y2) { line(c, x1, y1, x2, y2); }
    // Cell (0, 0) lands on (x + 1, y + 1), so callers pass a point one up and left of the corner.
    // Cells of 0 leave the earlier pixel standing.
    void mask(int x, int y, const Mask& m) {
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i)
                if (m[static_cast<std::size_t>(j * 5 + i)]) set(x + 1 + i, y + 1 + j, m[static_cast<std::size_t>(j * 5 + i)]);
    }
};

class FxTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        open(0);
    }
    // ASSERT_EQ leaves this helper at the first wrong pixel, which keeps a bad picture from
    // printing 30000 failures; the calling test still goes on.
    void expect_screen(const Picture& p) {
        for (int y = 0; y < Picture::H; ++y)
            for (int x = 0; x < Picture::W; ++x)
                ASSERT_EQ(pixel(x, y), p.px[static_cast<std::size_t>(y * Picture::W + x)]) << "at " << x << "," << y;
    }
};

}  // namespace

TEST_F(FxTest, TitleBarFollowsItsElevenSteps) {
    const int x1 = 20, y1 = 10, x2 = 200, y2 = y1 + 25, face = 32;
    DrawTitleBar(x1, y1, x2, y2);

    Picture p;
    p.box(face, x1 + 3, y1 + 6, x2 - 1, y2);
    p.line(45, x1 + 5, y1, x2 - 5, y1);
    p.line(face, x1 + 3, y1 + 3, x2 - 3, y1 + 3);
    p.line(face, x1 + 2, y1 + 4, x2 - 2, y1 + 4);
    p.line(face, x1 + 1, y1 + 5, x2 - 1, y1 + 5);
    p.line(232, x2, y1 + 5, x2, y2);
    p.line(232, x1 + 1, y2, x2 - 1, y2);
    p.line(24, x1 + 1, y2 - 1, x2 - 1, y2 - 1);
    // Order matters from here on: this column takes (199, 35) from the 232 of the bottom line, and
    // the rows of 25 and 26 below then take (199, 31) to (199, 33) from it.
    p.line(24, x2 - 1, y1 + 5, x2 - 1, y2);
    p.line(25, x1 + 1, y2 - 2, x2 - 1, y2 - 2);
    p.line(25, x2 - 2, y1 + 5, x2 - 2, y2 - 2);
    p.line(26, x1 + 1, y2 - 3, x2 - 1, y2 - 3);
    p.line(26, x1 + 1, y2 - 4, x2 - 1, y2 - 4);
    // Recolours the column of 25 down to row 32, so at x = 198 the 25 survives in row 33 alone.
    p.line(26, x2 - 2, y1 + 5, x2 - 2, y2 - 3);
    p.line(45, x1, y1 + 5, x1, y2);
    p.line(39, x1 + 5, y1 + 1, x2 - 5, y1 + 1);
    p.line(39, x1 + 1, y1 + 4, x1 + 1, y2 - 1);
    p.line(33, x1 + 3, y1 + 2, x2 - 3, y1 + 2);
    p.line(33, x1 + 2, y1 + 4, x1 + 2, y2 - 2);
    // The masks come last, over the ends of all lines. They cover x 20 to 24 and x 196 to 200, in
    // rows 10 to 14.
    p.mask(x1 - 1, y1 - 1, TitleTopLeft);
    p.mask(x2 - 5, y1 - 1, TitleTopRight);
    expect_screen(p);

    // The rounded corners leave the screen as it was.
    EXPECT_EQ(pixel(x1, y1), 0);
    EXPECT_EQ(pixel(x1 + 4, y1), 0);
    EXPECT_EQ(pixel(x1 + 5, y1), 45);
    EXPECT_EQ(pixel(x2, y1 + 4), 0);
    EXPECT_EQ(pixel(x2, y1 + 5), 232);
}

TEST_F(FxTest, BevelCornersAreDark) {
    // The first colour goes to the top and left edges, the second to the right and bottom; where
    // the two meet, the second wins.
    DrawBevel(10, 10, 20, 20, 7, 8);
    EXPECT_EQ(pixel(10, 10), 7);
    EXPECT_EQ(pixel(20, 10), 8);
    EXPECT_EQ(pixel(10, 20), 8);
    EXPECT_EQ(pixel(20, 20), 8);
    EXPECT_EQ(pixel(15, 10), 7);
    EXPECT_EQ(pixel(10, 15), 7);
    EXPECT_EQ(pixel(15, 15), 0);
}

TEST_F(FxTest, RoundFrameEdgesAndCornerCodes) {
    vesa256::SetFillStyle(99, 0, 0);
    vesa256::Bar(0, 0, 299, 99);  // so that code 3 shows as "untouched"
    const int x1 = 50, y1 = 20, x2 = 120, y2 = 60;
    DrawRoundFrame(x1, y1, x2, y2, 15, 8);

    Picture p;
    p.box(99, 0, 0, 299, 99);
    p.line(15, x1 + 5, y1, x2 - 5, y1);
    p.line(15, x1, y1 + 5, x1, y2 - 5);
    // Turns the corner codes into colours: 0 is 7, 1 is 15, 3 keeps the background and the rest
    // are 8.
    auto corner = [&](int ax, int ay, const Mask& m) {
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i) {
                const int code = m[static_cast<std::size_t>(j * 5 + i)];
                if (code != 3) p.set(ax + 1 + i, ay + 1 + j, code == 0 ? 7 : code == 1 ? 15 : 8);
            }
    };
    corner(x1 - 1, y1 - 1, CornerTopLeft);
    corner(x2 - 5, y1 - 1, CornerTopRight);
    corner(x1 - 1, y2 - 5, CornerBottomLeft);
    corner(x2 - 5, y2 - 5, CornerBottomRight);
    p.line(8, x2, y1 + 5, x2, y2 - 5);
    p.line(8, x1 + 5, y2, x2 - 5, y2);
    expect_screen(p);
}

TEST_F(FxTest, CrossDoubleLineAndColoursOutsideAByte) {
    DrawCross(100, 50, 115, 65, 0x10F);  // low 8 bits: 15
    // The diagonals keep 4 pixels off the box given, running over x 104 to 111 and y 54 to 61.
    for (int i = 0; i <= 7; ++i) {
        EXPECT_EQ(pixel(104 + i, 54 + i), 15);
        EXPECT_EQ(pixel(104 + i, 61 - i), 15);
    }
    EXPECT_EQ(pixel(103, 53), 0);
    // The third argument is a length: 10 + 20 = 30 is the last column drawn, and the second line
    // lies one row lower.
    DrawDoubleLine(10, 80, 20, 8, 15);
    EXPECT_EQ(pixel(10, 80), 8);
    EXPECT_EQ(pixel(30, 80), 8);
    EXPECT_EQ(pixel(30, 81), 15);
    EXPECT_EQ(pixel(31, 81), 0);
}

TEST_F(FxTest, ShadowTextLandsUnderTheText) {
    DrawShadowText(50, 60, "A", 17, 15);
    // Shadow origin (52, 60), text origin (50, 58): the ink block of the
    // text covers part of the shadow's.
    EXPECT_EQ(pixel(52 + kInkColumn + 1, 60 + kInkRow + 1), 17);
    EXPECT_EQ(pixel(50 + kInkColumn, 58 + kInkRow), 15);
    EXPECT_EQ(qox::video::CurrentTextColor(), 15);
    EXPECT_EQ(vesa256::raster_state().DrawColor, 15);
    EXPECT_EQ(vesa256::raster_state().WriteMode, 0);
}

TEST_F(FxTest, MasksPlotOnlyWhatTheyName) {
    Mask m{};
    m[0] = 9;
    // Cell 24 is row 4, column 4, so it lands on (10 + 1 + 4, 10 + 1 + 4).
    m[24] = 300;  // low 8 bits: 44
    DrawMask(10, 10, m);
    EXPECT_EQ(pixel(11, 11), 9);
    EXPECT_EQ(pixel(15, 15), 44);
    EXPECT_EQ(pixel(12, 11), 0);
}
