// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graphics_fixture.h"

using namespace vesa256;

namespace {

struct Rect {
    int16_t x1, y1, x2, y2;
};

void set_view(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip = true) { SetViewport(x1, y1, x2, y2, clip); }

}  // namespace

TEST_F(GraphicsTest, SetViewportSortsAndLimitsTheCorners) {
    open(0);
    struct Case {
        Rect in;
        Rect out;
        int16_t height;
    };
    const Case cases[] = {
        {{300, 200, 100, 50}, {100, 50, 300, 200}, 151},
        {{-10, -10, 999, 999}, {0, 0, 639, 479}, 480},
        {{700, 10, 800, 20}, {700, 10, 639, 20}, 11},
    };
    for (const Case& c : cases) {
        set_view(c.in.x1, c.in.y1, c.in.x2, c.in.y2);
        const RasterState& rs = raster_state();
        EXPECT_EQ(rs.ViewLeft, c.out.x1);
        EXPECT_EQ(rs.ViewTop, c.out.y1);
        EXPECT_EQ(rs.ViewRight, c.out.x2);
        EXPECT_EQ(rs.ViewBottom, c.out.y2);
        EXPECT_EQ(rs.ViewHeight, c.height);
    }
    // A viewport beyond the screen accepts nothing.
    set_view(700, 10, 800, 20);
    int16_t x1 = 0, y1 = 0, x2 = 5, y2 = 5;
    EXPECT_FALSE(ClipRect(x1, y1, x2, y2));
    x1 = 0, y1 = 0, x2 = 5, y2 = 5;
    EXPECT_FALSE(ClipLine(x1, y1, x2, y2));
    PutPixel(0, 0, 5);
    EXPECT_EQ(pixel(700 % 640, 10), 0);
}

TEST_F(GraphicsTest, ClipLineMovesEndPointsOntoTheEdges) {
    open(0);
    struct Case {
        Rect in;
        bool visible;
        Rect out;
    };
    const Case cases[] = {
        {{-10, 0, 10, 5}, true, {0, 3, 10, 5}},          // 2.5 rounds away from zero
        {{120, 120, -30, -40}, true, {99, 98, 7, 0}},    // caller's order kept
        {{-10, 5, -1, 50}, false, {-10, 5, -1, 50}},     // both left: unchanged
        {{10, 10, 20, 20}, true, {10, 10, 20, 20}},
        {{50, -20, 50, 200}, true, {50, 0, 50, 99}},
    };
    set_view(0, 0, 99, 99);
    for (const Case& c : cases) {
        Rect r = c.in;
        EXPECT_EQ(ClipLine(r.x1, r.y1, r.x2, r.y2), c.visible);
        EXPECT_EQ(r.x1, c.out.x1);
        EXPECT_EQ(r.y1, c.out.y1);
        EXPECT_EQ(r.x2, c.out.x2);
        EXPECT_EQ(r.y2, c.out.y2);
    }
    // Without clipping only the origin is added.
    set_view(10, 20, 99, 99, false);
    Rect r{-50, -50, 500, 500};
    EXPECT_TRUE(ClipLine(r.x1, r.y1, r.x2, r.y2));
    EXPECT_EQ(r.x1, -40);
    EXPECT_EQ(r.y1, -30);
    EXPECT_EQ(r.x2, 510);
    EXPECT_EQ(r.y2, 520);
}

TEST_F(GraphicsTest, ClipRectAndNormalizeRect) {
    open(0);
    set_view(10, 10, 109, 109);
    Rect r{120, 50, -5, 20};
    EXPECT_TRUE(ClipRect(r.x1, r.y1, r.x2, r.y2));
    EXPECT_EQ(r.x1, 10);
    EXPECT_EQ(r.y1, 30);
    EXPECT_EQ(r.x2, 109);
    EXPECT_EQ(r.y2, 60);
    Rect outside{100, 0, 120, 5};
    EXPECT_FALSE(ClipRect(outside.x1, outside.y1, outside.x2, outside.y2));
    EXPECT_EQ(outside.x1, 100);

    int16_t x = 10, y = 10, w = -4, h = 0;
    NormalizeRect(x, y, w, h);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(h, 0);
}

TEST_F(GraphicsTest, PixelsAreViewportRelativeAndClipped) {
    open(0);
    set_view(100, 50, 199, 149);
    PutPixel(0, 0, 3);
    EXPECT_EQ(pixel(100, 50), 3);
    EXPECT_EQ(GetPixel(0, 0), 3);
    PutPixel(-1, 0, 4);
    PutPixel(100, 0, 4);
    EXPECT_EQ(pixel(99, 50), 0);
    EXPECT_EQ(pixel(200, 50), 0);
    PutPixelClip(-1, 0, 4, false);
    EXPECT_EQ(pixel(99, 50), 4);
    EXPECT_EQ(GetPixel(-1, 0), 0);  // outside the clipping viewport reads as 0
    EXPECT_EQ(PixelOffset(-1, 2), 2 * 640 - 1);
}

// PutPixel works its edge tests out ahead, when the viewport or the screen
// changes; PutPixelClip tests the edges at every call. Drawn in XOR, each
// pair of calls must touch the same pixel or none, leaving memory clear.
TEST_F(GraphicsTest, PutPixelKeepsTheEdgesOfEveryViewportAndScreen) {
    const int16_t coords[] = {-32768, -32767, -701, -700, -699, -101, -100, -1, 0,   1,
                              98,     99,     100,  538,  539,  540,  639,  640, 799, 800,
                              32066,  32067,  32667, 32668, 32767};
    auto check_pairs = [&](const char* where) {
        SetRasterWriteMode(ModeXor);
        const RasterState& rs = raster_state();
        int n = 0;
        for (int16_t y : coords)
            for (int16_t x : coords) {
                const auto color = static_cast<uint8_t>(n++ % 255 + 1);
                PutPixelClip(x, y, color, rs.ViewClip);
                PutPixel(x, y, color);
            }
        const auto m = memory();
        const auto left = std::find_if(m.begin(), m.end(), [](uint8_t b) { return b != 0; });
        EXPECT_EQ(left, m.end()) << where << " viewport " << rs.ViewLeft << "," << rs.ViewTop << " to "
                                 << rs.ViewRight << "," << rs.ViewBottom << ": byte " << (left - m.begin());
    };
    const Rect views[] = {
        {0, 0, 639, 479}, {100, 50, 199, 149}, {700, 10, 800, 20}, {630, 470, 639, 479}, {0, 0, 0, 0},
    };
    for (const int8_t mode : {int8_t{0}, int8_t{1}}) {
        open(mode);
        for (const Rect& v : views)
            for (bool clip : {true, false}) {
                set_view(v.x1, v.y1, v.x2, v.y2, clip);
                check_pairs(clip ? "clipped" : "unclipped");
            }
    }
    // The pair does draw: a pixel at the viewport's corner and one beyond it
    // without clipping.
    set_view(100, 50, 199, 149, false);
    SetRasterWriteMode(ModeCopy);
    PutPixel(0, 0, 3);
    PutPixel(-100, -50, 4);
    EXPECT_EQ(pixel(100, 50), 3);
    EXPECT_EQ(pixel(0, 0), 4);
    // With no mode open nothing is drawn, however the viewport was left.
    CloseGraphics();
    const std::vector<uint8_t> before(memory().begin(), memory().end());
    PutPixel(0, 0, 9);
    PutPixel(100, 50, 9);
    EXPECT_TRUE(std::ranges::equal(memory(), before));
}

TEST_F(GraphicsTest, WriteModesCombineWithTheScreen) {
    open(0);
    struct Case {
        uint8_t mode;
        uint8_t old_pixel;
        uint8_t color;
        uint8_t back;
        int plot;   // PlotPixel result
        int hspan;  // solid HSpan result
        int vspan;  // solid VSpan result
    };
    // -1: the pixel keeps its old value.
    // Modes 9 to 255 take BaseMode = mode AND 0Bh: 0 copy, 1 XOR, 2 OR, 8
    // transparent copy, anything else AND; bit 2 complements the colour.
    const Case rules[] = {
        {ModeCopy, 0x0F, 0x35, 0, 0x35, 0x35, 0x35},
        {ModeXor, 0x0F, 0x35, 0, 0x3A, 0x3A, 0x3A},
        {ModeOr, 0x0F, 0x35, 0, 0x3F, 0x3F, 0x3F},
        {ModeAnd, 0x0F, 0x35, 0, 0x05, 0x05, 0x05},
        {ModeNot, 0x0F, 0x35, 0, 0xCA, 0xCA, 0xCA},
        {ModeXorNot, 0x0F, 0x35, 0, 0xC5, 0xC5, 0xC5},
        {ModeOrNot, 0x0F, 0x35, 0, 0xCF, 0xCF, 0xCF},
        {ModeAndNot, 0x0F, 0x35, 0, 0x0A, 0x0A, 0x0A},
        {ModeTransparent, 0x0F, 0x35, 0, 0x35, 0x35, 0x35},
        {ModeTransparent, 0x0F, 0x00, 0, -1, -1, 0x00},
        {ModeTransparent, 0x0F, 0x22, 0x22, -1, 0x22, 0x22},
        {9, 0x0F, 0x35, 0, 0x05, -1, 0x05},     // base 9: AND
        {10, 0x0F, 0x35, 0, 0x05, -1, 0x05},    // base 10: AND
        {11, 0x0F, 0x35, 0, 0x05, -1, 0x05},    // base 11: AND
        {12, 0x0F, 0x35, 0xCA, -1, -1, 0xCA},   // base 8 inverted: NOT colour equals BackColor
        {12, 0x0F, 0x35, 0, 0xCA, -1, 0xCA},
        {13, 0x0F, 0x35, 0, 0x0A, -1, 0x0A},    // base 9 inverted: AND NOT colour
        {16, 0x0F, 0x35, 0, 0x35, -1, 0x35},    // base 0: copy
        {17, 0x0F, 0x35, 0, 0x3A, -1, 0x3A},    // base 1: XOR
        {255, 0x0F, 0x35, 0, 0x0A, -1, 0x0A},   // base 0Bh inverted: AND NOT colour
    };
    for (const Case& c : rules) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " colour " + std::to_string(c.color));
        SetRasterWriteMode(0);
        SetPatternWord(kSolidPattern);
        SetRasterColors(c.old_pixel, 0);
        HSpan(0, 30, 10);
        SetRasterWriteMode(c.mode);
        SetRasterColors(c.color, c.back);
        PlotPixel(5, 10, c.color);
        HSpan(10, 12, 10);
        VSpan(20, 10, 10);
        EXPECT_EQ(pixel(5, 10), c.plot < 0 ? c.old_pixel : c.plot);
        EXPECT_EQ(pixel(11, 10), c.hspan < 0 ? c.old_pixel : c.hspan);
        EXPECT_EQ(pixel(20, 10), c.vspan < 0 ? c.old_pixel : c.vspan);
    }
}

TEST_F(GraphicsTest, PatternedRunsTakeOneBitPerPixel) {
    open(0);
    SetRasterColors(9, 2);
    struct Case {
        uint8_t mode;
        uint8_t old_pixel;
        uint8_t on_one;   // pixel under a 1-bit
        uint8_t on_zero;  // pixel under a 0-bit
    };
    const Case cases[] = {
        {0, 0x40, 9, 2},
        {1, 0x40, 0x49, 0x42},
        {ModeNot, 0x40, 0xF6, 0xFD},
        {ModeTransparent, 0x40, 9, 0x40},  // 0-bits leave the screen alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        SetRasterWriteMode(0);
        SetPatternWord(kSolidPattern);
        SetRasterColors(c.old_pixel, 0);
        HSpan(0, 40, 20);
        SetRasterWriteMode(c.mode);
        SetRasterColors(9, 2);
        SetPatternWord(0xC000);  // two 1-bits, then fourteen 0-bits
        HSpan(0, 19, 20);
        for (int x = 0; x < 20; ++x) {
            const bool one = (x % 16) < 2;
            EXPECT_EQ(pixel(x, 20), one ? c.on_one : c.on_zero) << "x " << x;
        }
        EXPECT_EQ(pixel(20, 20), c.old_pixel);
        EXPECT_EQ(raster_state().PatternWord, 0x000C);  // rotated left by 20
    }
}

TEST_F(GraphicsTest, PatternContinuesAcrossBanksAndRuns) {
    open(0);
    SetRasterWriteMode(0);
    SetRasterColors(1, 0);
    // Row 102 starts at 65280: pixels 200..255 in bank 0, 256..300 in bank 1.
    platform::adapter().set_window_logging(true);
    SetPatternWord(0x8421);
    HSpan(200, 300, 102);
    HSpan(301, 330, 102);
    const auto& log = platform::adapter().window_log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2].position, 0);
    EXPECT_EQ(log.back().position, 1);
    for (int x = 200; x <= 330; ++x) {
        const int bit = 15 - (x - 200) % 16;
        EXPECT_EQ(pixel(x, 102), (0x8421 >> bit) & 1) << "x " << x;
    }
    // A vertical run starts from PatternWord every time and leaves it alone.
    const uint16_t before = raster_state().PatternWord;
    VSpan(5, 100, 104);
    VSpan(6, 100, 104);
    EXPECT_EQ(raster_state().PatternWord, before);
    for (int y = 100; y <= 104; ++y) EXPECT_EQ(pixel(5, y), pixel(6, y));
}

TEST_F(GraphicsTest, VerticalRunsCrossBanks) {
    open(0);
    SetRasterWriteMode(0);
    SetRasterColors(6, 0);
    SetPatternWord(kSolidPattern);
    VSpan(639, 0, 479);
    for (int y = 0; y < 480; ++y) ASSERT_EQ(pixel(639, y), 6) << "y " << y;
    EXPECT_EQ(pixel(638, 479), 0);
}

TEST_F(GraphicsTest, PatternedVerticalRunsKeepTheirPatternAcrossBanks) {
    open(0);
    SetRasterWriteMode(0);
    SetRasterColors(7, 3);
    SetPatternWord(0x8421);
    VSpan(639, 0, 479);  // five banks, each boundary at another phase of the pattern
    for (int y = 0; y < 480; ++y) ASSERT_EQ(pixel(639, y), (0x8421 >> (15 - y % 16)) & 1 ? 7 : 3) << "y " << y;
    SetRasterWriteMode(1);  // exclusive or: the same rows again give 0
    VSpan(639, 0, 479);
    for (int y = 0; y < 480; ++y) ASSERT_EQ(pixel(639, y), 0) << "y " << y;
}

TEST_F(GraphicsTest, RasterWritersStayOnTheScreen) {
    open(0);
    SetRasterWriteMode(0);
    SetRasterColors(5, 0);
    SetPatternWord(kSolidPattern);
    HSpan(-100, 10000, 479);  // cut to the row
    HSpan(50, 10, 3);         // x1 > x2: nothing
    HSpan(0, 639, 480);       // below the screen
    HSpan(-32768, 32767, -1);
    VSpan(700, 0, 479);
    VSpan(3, -20, 32767);
    VSpan(4, 10, 5);
    PlotPixel(-1, -1, 5);
    PlotPixel(640, 0, 5);
    PlotPixel(32767, 32767, 5);
    const auto s = screen();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool drawn = y == 479 || x == 3;
            ASSERT_EQ(s[y * 640 + x], drawn ? 5 : 0) << x << "," << y;
        }
    // Bytes beyond the mode area are untouched too.
    auto m = memory();
    for (std::size_t i = 640 * 480; i < m.size(); ++i) ASSERT_EQ(m[i], 0) << i;

    // Pixels cut away still use up their pattern bits.
    SetPatternWord(0x8000);
    HSpan(-3, 20, 100);
    EXPECT_EQ(pixel(0, 100), 0);
    EXPECT_EQ(pixel(13, 100), 5);
    EXPECT_EQ(raster_state().PatternWord, 0x0080);
}

TEST_F(GraphicsTest, AWindowPastTheEndOfVideoMemoryReadsFixedAndDropsWrites) {
    reset({}, false);
    open(0);
    SelectBank(200);  // far beyond 2 MB
    platform::video_window().write[10] = 77;
    EXPECT_EQ(platform::video_window().read[10], platform::VbeAdapter::kOpenBus);
    for (uint8_t b : memory()) ASSERT_EQ(b, 0);
}
