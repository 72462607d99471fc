// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics_fixture.h"

using namespace vesa256;

namespace {

using Grid = std::vector<std::string>;

// The screen rectangle at (x, y), w x h, one character per pixel: '.' for 0,
// digits for 1 to 9, '#' for anything else.
Grid area(int x, int y, int w, int h) {
    Grid rows;
    for (int r = 0; r < h; ++r) {
        std::string row;
        for (int c = 0; c < w; ++c) {
            const uint8_t v = platform::adapter().video_memory()[static_cast<std::size_t>(y + r) * video_mode_state().BytesPerLine + x + c];
            row += v == 0 ? '.' : v <= 9 ? static_cast<char>('0' + v) : '#';
        }
        rows.push_back(row);
    }
    return rows;
}

struct Rect {
    int16_t x1, y1, x2, y2;
};

}  // namespace

TEST_F(GraphicsTest, SolidLinesFollowBresenham) {
    open(0);
    struct Case {
        const char* name;
        Rect line;
        int x, y;       // top-left corner of the area checked
        Grid expected;
    };
    const Case cases[] = {
        {"shallow", {0, 0, 10, 1}, 0, 0, {"111111......", "......11111.", "............"}},
        // Drawn from the first point: the tie at the middle goes the other way.
        {"shallow reversed", {10, 1, 0, 0}, 0, 0, {"11111.......", ".....111111.", "............"}},
        {"steep", {0, 0, 1, 5}, 0, 0, {"1...", "1...", "1...", ".1..", ".1..", ".1..", "...."}},
        {"diagonal up", {0, 4, 4, 0}, 0, 0, {"....1", "...1.", "..1..", ".1...", "1...."}},
        {"one point", {7, 7, 7, 7}, 6, 6, {"...", ".1.", "..."}},
        {"vertical upwards", {2, 3, 2, 1}, 1, 0, {"...", ".1.", ".1.", ".1.", "..."}},
        {"horizontal leftwards", {5, 2, 1, 2}, 0, 1, {".......", ".11111.", "......."}},
    };
    for (const Case& c : cases) {
        ClearScreen(0);
        SetLineStyle(1, 0, 1, 0);
        Line(c.line.x1, c.line.y1, c.line.x2, c.line.y2);
        EXPECT_EQ(area(c.x, c.y, static_cast<int>(c.expected[0].size()), static_cast<int>(c.expected.size())), c.expected)
            << c.name;
    }
}

TEST_F(GraphicsTest, LineSetsTheCurrentPositionToItsFirstPoint) {
    open(0);
    SetLineStyle(1, 0, 1, 0);
    Line(5, 6, 100, 200);
    EXPECT_EQ(GetX(), 5);
    EXPECT_EQ(GetY(), 6);
    MoveTo(-3, 400);
    EXPECT_EQ(GetX(), -3);
    EXPECT_EQ(GetY(), 400);
    SetLineStyle(1, 3, 3, 0);
    Line(30, 20, 10, 20);
    EXPECT_EQ(GetX(), 30);
    EXPECT_EQ(GetY(), 20);
}

// Styled lines on a background of 5 with DrawColor 1 and BackColor 0.
TEST_F(GraphicsTest, StyledLinesTakeTheirPatternAlongTheLine) {
    struct Case {
        uint8_t style, mode;
        std::string row;  // 20 pixels of Line (0, 0)-(19, 0)
    };
    const Case cases[] = {
        {1, 0, "1.1.1.1.1.1.1.1.1.1."},
        {1, 8, "15151515151515151515"},  // 0-bits leave the screen alone
        {1, 1, "45454545454545454545"},  // XOR with 1, and with 0
        {2, 0, "1...1...1...1...1..."},
        {3, 0, "1.......1.......1..."},
        {4, 0, "11..11..11..11..11.."},
        {5, 8, "11555555115555551155"},
        {6, 0, "1..11..1..1..1..1..1"},
        {7, 0, "1....11....1....1..."},
        {7, 8, "15555115555155551555"},
        {9, 0, "1.1.1.1.1.1.1.1.1.1."},   // beyond the table: modulo 8, style 1
        {255, 0, "1....11....1....1..."}, // style 7
    };
    for (const Case& c : cases) {
        open(0, 5);
        SetLineStyle(1, c.style, 1, c.mode);
        Line(0, 0, 19, 0);
        EXPECT_EQ(area(0, 0, 20, 1)[0], c.row) << int(c.style) << " mode " << int(c.mode);
    }
    // A one-point styled line is one DrawColor pixel (the first bit is 1).
    open(0, 5);
    SetLineStyle(1, 3, 1, 0);
    Line(7, 7, 7, 7);
    EXPECT_EQ(area(6, 7, 3, 1)[0], "515");
    // Down a steep line the pattern follows the pixels, not the rows.
    SetLineStyle(2, 4, 1, 8);
    Line(30, 0, 31, 7);
    EXPECT_EQ(area(30, 0, 2, 8), (Grid{"25", "25", "55", "55", "52", "52", "55", "55"}));
}

TEST_F(GraphicsTest, ThickLinesAreThreeShiftedLines) {
    open(0);
    SetLineStyle(1, 0, 3, 0);
    Line(10, 10, 20, 10);
    EXPECT_EQ(area(9, 8, 13, 5), (Grid{".............", ".11111111111.", ".11111111111.", ".11111111111.",
                                       "............."}));
    ClearScreen(0);
    Line(10, 10, 13, 13);  // steep or diagonal: shifted sideways
    EXPECT_EQ(area(8, 9, 7, 6), (Grid{".......", ".111...", "..111..", "...111.", "....111", "......."}));
    // Thickness 0 and 1 are one pixel.
    for (uint8_t thickness : {uint8_t{0}, uint8_t{1}}) {
        ClearScreen(0);
        SetLineStyle(1, 0, thickness, 0);
        Line(10, 10, 20, 10);
        EXPECT_EQ(area(9, 9, 13, 3), (Grid{".............", ".11111111111.", "............."}));
    }
    // Each of the three starts its style afresh.
    ClearScreen(0);
    SetLineStyle(1, 2, 2, 0);
    Line(0, 5, 9, 5);
    EXPECT_EQ(area(0, 4, 10, 3), (Grid{"1...1...1.", "1...1...1.", "1...1...1."}));
    // XOR twice restores: the three lines never share a pixel.
    open(0, 5);
    const std::vector<uint8_t> before = screen();
    SetLineStyle(3, 0, 3, 1);
    for (int pass = 0; pass < 2; ++pass) {
        Line(10, 10, 50, 17);
        Line(10, 10, 17, 50);
        Line(100, 100, 60, 60);
    }
    EXPECT_EQ(screen(), before);
}

TEST_F(GraphicsTest, HorizontalAndVerticalLinesAreCutAtTheViewportEvenWithoutClipping) {
    open(0);
    SetViewport(10, 10, 50, 50, false);
    SetLineStyle(1, 0, 1, 0);
    Line(-5, 0, 100, 0);    // absolute 5..110 on row 10
    Line(0, -5, 0, 100);    // absolute column 10
    Line(0, 0, 60, 60);     // slanted: not cut
    EXPECT_EQ(pixel(9, 10), 0);
    EXPECT_EQ(pixel(10, 10), 1);
    EXPECT_EQ(pixel(50, 10), 1);
    EXPECT_EQ(pixel(51, 10), 0);
    EXPECT_EQ(pixel(10, 9), 0);
    EXPECT_EQ(pixel(10, 50), 1);
    EXPECT_EQ(pixel(10, 51), 0);
    EXPECT_EQ(pixel(70, 70), 1);
    // With clipping on the slanted line is cut as well.
    ClearScreen(0);
    SetViewport(10, 10, 50, 50, true);
    Line(0, 0, 60, 60);
    EXPECT_EQ(pixel(50, 50), 1);
    EXPECT_EQ(pixel(51, 51), 0);
    // A patterned edge cut on the left keeps the pattern where the uncut
    // line would have put it.
    ClearScreen(0);
    SetViewport(10, 0, 100, 50, true);
    SetLineStyle(1, 7, 1, 0);
    Bar(-3, 5, 30, 20);  // top edge from absolute x = 7
    const std::string style7 = "1....11....1....";
    std::string expected;
    for (int x = 10; x < 40; ++x) expected += style7[(x - 7) % 16];
    EXPECT_EQ(area(10, 5, 30, 1)[0], expected);
}

TEST_F(GraphicsTest, OffScreenLinesWithClippingOffKeepTheirPattern) {
    open(0, 5);
    SetViewport(0, 0, 639, 479, false);
    SetLineStyle(1, 1, 1, 0);
    Line(-5, 0, 10, 0);  // the five pixels off the screen still take their bits
    EXPECT_EQ(area(0, 0, 11, 1)[0], ".1.1.1.1.1.");
    SetLineStyle(1, 0, 1, 0);
    Line(630, 470, 700, 540);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(pixel(630 + i, 470 + i), 1);
    EXPECT_EQ(area(630, 479, 10, 1)[0], "5555555551");
    const auto m = memory();
    // Nothing was written past the screen.
    for (std::size_t i = 640 * 480; i < m.size(); ++i) ASSERT_EQ(m[i], 0) << i;
}

TEST_F(GraphicsTest, SlantedLinesCrossBankBoundaries) {
    for (const auto& layout : {platform::AdapterConfig{}, platform::AdapterConfig::split()}) {
        platform::MachineConfig config;
        config.adapter = layout;
        reset(config);
        open(0, 5);
        const std::vector<uint8_t> before = screen();
        // Row 102 starts at 65280: the line leaves bank 0 between (212, 102)
        // and (213, 103).
        SetLineStyle(3, 0, 1, 1);
        Line(200, 90, 230, 120);
        for (int i = 0; i <= 30; ++i) ASSERT_EQ(pixel(200 + i, 90 + i), 5 ^ 3) << i;
        EXPECT_EQ(pixel(201, 90), 5);
        Line(200, 90, 230, 120);
        EXPECT_EQ(screen(), before);
    }
}

TEST_F(GraphicsTest, BarOutlinesDrawEachPixelOnce) {
    open(0);
    struct Case {
        const char* name;
        Rect bar;
        uint8_t thickness;
        Grid expected;  // the area from (8, 8)
    };
    const Grid thin = {"..............", "..............", "..11111111111.", "..1.........1.", "..11111111111.", ".............."};
    const Grid thick = {"...........", ".111111111.", ".111111111.", ".111111111.", ".111...111.", ".111...111.",
                        ".111...111.", ".111111111.", ".111111111.", ".111111111.", "..........."};
    const Case cases[] = {
        {"thin", {10, 10, 20, 12}, 1, thin},
        {"corners swapped", {20, 12, 10, 10}, 1, thin},
        {"two rows", {10, 10, 20, 11}, 1, {"..............", "..............", "..11111111111.", "..............", ".............."}},
        {"two columns", {10, 10, 11, 13}, 1, {".....", ".....", "..11.", "...1.", "...1.", "...1.", "....."}},
        {"thick", {10, 10, 16, 16}, 3, thick},
        {"thickness 0 is thick", {10, 10, 16, 16}, 0, thick},
        {"thick, low", {10, 10, 16, 14}, 3,
         {"...........", ".111111111.", ".111111111.", ".111111111.", "...........", "...........", "...........", "..........."}},
        {"thick, narrow", {10, 10, 13, 16}, 3,
         {"........", ".111111.", ".111111.", ".111111.", "....111.", "....111.", "....111.", "........"}},
    };
    for (const Case& c : cases) {
        ClearScreen(0);
        SetLineStyle(1, 0, c.thickness, 0);
        Bar(c.bar.x1, c.bar.y1, c.bar.x2, c.bar.y2);
        EXPECT_EQ(area(8, 8, static_cast<int>(c.expected[0].size()), static_cast<int>(c.expected.size())), c.expected)
            << c.name;
    }
    // Drawn twice in XOR mode, every shape leaves the screen as it was.
    const Rect shapes[] = {{10, 10, 10, 10}, {10, 10, 11, 11}, {10, 10, 12, 12}, {10, 10, 30, 11}, {10, 10, 11, 30},
                           {0, 0, 639, 479}, {10, 10, 14, 14}, {10, 10, 15, 15}, {10, 10, 40, 13}, {-5, -5, 700, 600}};
    open(0, 5);
    const std::vector<uint8_t> before = screen();
    for (uint8_t thickness : {uint8_t{1}, uint8_t{3}}) {
        for (uint8_t style : {uint8_t{0}, uint8_t{6}}) {
            for (const Rect& r : shapes) {
                SetLineStyle(7, style, thickness, 1);
                Bar(r.x1, r.y1, r.x2, r.y2);
                Bar(r.x1, r.y1, r.x2, r.y2);
                ASSERT_EQ(screen(), before) << r.x1 << "," << r.y1 << "-" << r.x2 << "," << r.y2 << " t"
                                            << int(thickness) << " s" << int(style);
            }
        }
    }
}

TEST_F(GraphicsTest, ThinOutlinesContinueThePatternAroundTheBar) {
    open(0, 5);
    SetLineStyle(1, 1, 1, 0);
    // Top "1.1.1" leaves the pattern at a 0-bit; each side starts from there
    // and the bottom continues from there too.
    Bar(0, 0, 4, 3);
    EXPECT_EQ(area(0, 0, 5, 4), (Grid{"1.1.1", ".555.", "15551", ".1.1."}));
    // The three-pixel form starts every line afresh.
    ClearScreen(5);
    SetLineStyle(1, 2, 3, 0);
    Bar(1, 1, 9, 9);
    EXPECT_EQ(area(0, 0, 11, 11), (Grid{"1...1...1..", "1...1...1..", "1...1...1..", "11155555111", "...55555...",
                                        "...55555...", "...55555...", "11155555111", "1...1...1..", "1...1...1..",
                                        "1...1...1.."}));
}

TEST_F(GraphicsTest, FillPatternsAreAnchoredToScreenRowsAndTheClippedLeftEdge) {
    open(0);
    SetFillStyle(1, 3, 0);
    Bar(5, 0, 20, 7);
    EXPECT_EQ(area(5, 0, 16, 8), (Grid{".......1.......1", "......1.......1.", ".....1.......1..", "....1.......1...",
                                       "...1.......1....", "..1.......1.....", ".1.......1......", "1.......1......."}));
    EXPECT_EQ(pixel(4, 7), 0);
    EXPECT_EQ(pixel(21, 7), 0);
    // The viewport moves the rows but not the anchoring: relative row 1 of a
    // viewport at row 2 is screen row 3, which takes pattern row 3. Columns
    // start at the bar's left edge after clipping (screen x 10).
    ClearScreen(0);
    SetViewport(10, 2, 100, 100, true);
    SetFillStyle(2, 3, 0);
    Bar(-4, 1, 11, 2);
    EXPECT_EQ(area(10, 3, 12, 2), (Grid{"....2.......", "...2.......2"}));
    EXPECT_EQ(pixel(9, 3), 0);
    ResetViewport();

    // Pattern 1 is all BackColor: 0 in copy mode, nothing in mode 8.
    ClearScreen(5);
    SetFillStyle(1, 1, 0);
    Bar(0, 0, 3, 0);
    SetFillStyle(1, 1, 8);
    Bar(0, 1, 3, 1);
    EXPECT_EQ(area(0, 0, 5, 2), (Grid{"....5", "55555"}));
    // Beyond the table: modulo 14.
    struct Case {
        uint8_t pattern, same_as;
    };
    for (const Case& c : {Case{14, 0}, Case{17, 3}, Case{255, 3}}) {
        ClearScreen(0);
        SetFillStyle(1, c.same_as, 0);
        Bar(0, 0, 15, 7);
        const Grid want = area(0, 0, 16, 8);
        SetFillStyle(1, c.pattern, 0);
        Bar(20, 0, 35, 7);
        EXPECT_EQ(area(20, 0, 16, 8), want) << int(c.pattern);
    }
}

TEST_F(GraphicsTest, FillsCombineByWriteMode) {
    open(0, 5);
    const std::vector<uint8_t> before = screen();
    for (uint8_t pattern : {uint8_t{0}, uint8_t{6}, uint8_t{12}}) {
        SetFillStyle(3, pattern, 1);
        Bar(-10, -10, 700, 500);
        Bar(-10, -10, 700, 500);
        ASSERT_EQ(screen(), before) << int(pattern);
    }
    SetFillStyle(3, 0, 1);
    Bar(100, 100, 300, 300);  // crosses banks 1 to 4
    EXPECT_EQ(pixel(100, 100), 6);
    EXPECT_EQ(pixel(300, 300), 6);
    EXPECT_EQ(pixel(301, 300), 5);
    EXPECT_EQ(pixel(300, 301), 5);
    // Modes 4 to 7 complement the colour.
    SetFillStyle(0xF0, 0, 4);
    Bar(0, 0, 1, 0);
    EXPECT_EQ(pixel(0, 0), 0x0F);
}

TEST_F(GraphicsTest, ClearScreenFillsTheWholeModeAndKeepsTheDrawState) {
    open(1);
    EXPECT_EQ(raster_state().ViewBottom, 591);
    SetViewport(100, 100, 200, 200, true);
    SetLineStyle(9, 3, 3, 6);
    DrawState before;
    SaveDrawState(before);
    ClearScreen(4);
    for (uint8_t v : screen()) ASSERT_EQ(v, 4);
    EXPECT_EQ(pixel(799, 599), 4);
    DrawState after;
    SaveDrawState(after);
    EXPECT_EQ(after.kind, before.kind);
    EXPECT_EQ(after.color, before.color);
    EXPECT_EQ(after.backColor, before.backColor);
    EXPECT_EQ(after.style, before.style);
    EXPECT_EQ(after.thickness, before.thickness);
    EXPECT_EQ(after.writeMode, before.writeMode);
    EXPECT_EQ(raster_state().PatternWord, kSolidPattern);
}

namespace {

struct FillCase {
    uint8_t color, pattern, mode;
    Rect bar;
};

// Bars that cross bank boundaries inside rows and between rows, partly off
// the screen, in every kind of write mode.
const FillCase kFills[] = {
    {7, 0, 0, {100, 90, 300, 300}},   {0x5A, 0, 1, {0, 0, 799, 599}},  {3, 7, 2, {250, 70, 420, 95}},
    {0x0F, 9, 3, {-20, 75, 90, 200}}, {9, 4, 5, {300, 160, 900, 170}}, {6, 11, 8, {60, 0, 700, 120}},
    {0, 0, 8, {10, 10, 50, 50}},      {2, 12, 6, {700, 500, 820, 640}}, {0xC3, 13, 7, {1, 1, 798, 598}},
    {4, 0, 9, {0, 0, 799, 599}},
};

}  // namespace

// A fill is one HSpan per row with that row's pattern byte: the same pixels
// and the same PatternWord afterwards as that loop, under every window layout.
TEST_F(GraphicsTest, FillsMatchOneHSpanPerRowUnderEveryLayout) {
    open(1, 5);
    std::vector<uint16_t> patterns_after;
    for (const FillCase& f : kFills) {
        SetFillStyle(f.color, f.pattern, f.mode);
        int16_t x1 = f.bar.x1, y1 = f.bar.y1, x2 = f.bar.x2, y2 = f.bar.y2;
        ASSERT_TRUE(ClipRect(x1, y1, x2, y2));
        for (int y = y1; y <= y2; ++y) {
            SetPatternWord(static_cast<uint16_t>(FillPatterns[f.pattern][y & 7] * 0x0101));
            HSpan(x1, x2, static_cast<int16_t>(y));
        }
        patterns_after.push_back(raster_state().PatternWord);
    }
    const std::vector<uint8_t> reference = screen();

    const platform::AdapterConfig layouts[] = {{}, platform::AdapterConfig::split(), platform::AdapterConfig::half(),
                                               platform::AdapterConfig::single(true, 4)};
    for (const auto& layout : layouts) {
        platform::MachineConfig config;
        config.adapter = layout;
        reset(config);
        open(1, 5);
        std::size_t i = 0;
        for (const FillCase& f : kFills) {
            SetFillStyle(f.color, f.pattern, f.mode);
            Bar(f.bar.x1, f.bar.y1, f.bar.x2, f.bar.y2);
            EXPECT_EQ(raster_state().PatternWord, patterns_after[i++]) << int(f.pattern) << " mode " << int(f.mode);
        }
        ASSERT_EQ(screen(), reference) << "granularity " << layout.granularity_kb;
    }
}
