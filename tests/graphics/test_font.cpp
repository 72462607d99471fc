// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "graphics_fixture.h"
#include "platform/dos/files.h"

using namespace vesa256;

namespace {

constexpr std::size_t kRecord = 5126;

// One font record as the file holds it. Bytes the reader must ignore (the
// header's bytes 0 to 3 and 5, the room after the glyphs) carry junk.
struct Record {
    uint8_t height = 0;
    std::vector<uint8_t> glyphs;  // height * 256 bytes

    uint8_t row(int ch, int r) const { return glyphs[static_cast<std::size_t>(ch * height + r)]; }
    void set(int ch, std::initializer_list<uint8_t> rows) {
        int r = 0;
        for (uint8_t b : rows) glyphs[static_cast<std::size_t>(ch * height + r++)] = b;
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out(kRecord, 0xEE);
        out[0] = 0xA1, out[1] = 0xA2, out[2] = 0xA3, out[3] = 0xA4, out[5] = 0xA5;
        out[4] = height;
        std::copy_n(glyphs.begin(), std::min(glyphs.size(), kRecord - 6), out.begin() + 6);
        return out;
    }
};

// Glyphs of every shape and width, from a fixed seed: each keeps its ink
// between a left and a right column of its own. The space stays empty and
// glyph 0xDB full, as in a real font.
Record pattern_font(uint8_t height, uint32_t seed = 1) {
    Record f{height, std::vector<uint8_t>(std::size_t{height} * 256)};
    uint32_t s = seed;
    const auto next = [&s] {
        s = s * 1103515245u + 12345u;
        return s >> 16;
    };
    for (int ch = 0; ch < 256; ++ch) {
        const unsigned left = next() % 5, right = next() % 5;
        const auto columns = static_cast<uint8_t>((0xFFu >> left) & (0xFFu << right));
        for (int r = 0; r < height; ++r)
            f.glyphs[static_cast<std::size_t>(ch * height + r)] = static_cast<uint8_t>(next() & columns);
    }
    for (int r = 0; r < height; ++r) {
        f.glyphs[static_cast<std::size_t>(' ' * height + r)] = 0;
        f.glyphs[static_cast<std::size_t>(0xDB * height + r)] = 0xFF;
    }
    return f;
}

Record blank_font(uint8_t height) { return {height, std::vector<uint8_t>(std::size_t{height} * 256)}; }

std::vector<uint8_t> file_of(const std::vector<Record>& records) {
    std::vector<uint8_t> out;
    for (const Record& r : records) {
        const auto b = r.bytes();
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_font(const std::vector<Record>& records) { write_file("BITMAPS.FNT", file_of(records)); }

// The exit code of a program stopped by f, 0 if it went on.
template <class F>
int stop_code(F f) {
    try {
        f();
    } catch (const platform::ProgramExit& e) {
        return e.code;
    }
    return 0;
}

struct View {
    int16_t left, top, right, bottom;
};

// The screen a text should leave, worked out pixel by pixel from the glyph
// bits: characters side by side (8 columns each, or proportionally from the
// first inked column to one blank column after the last), after the leading
// cut of whole 8-pixel cells, combined with the old pixel by mode and kept
// only inside the viewport.
std::vector<uint8_t> expected_screen(std::vector<uint8_t> screen, int pitch, const Record& font, View view, int x,
                                     int y, std::string text, bool proportional, uint8_t fg, uint8_t bg,
                                     ImageMode mode) {
    text = text.substr(0, 191);
    const int n = static_cast<int>(text.size());
    const int h = font.height;
    if (-y >= h || y > view.bottom - view.top || n == 0 || -x >= 8 * n || x > view.right - view.left)
        return screen;
    std::size_t first = 0;
    if (x < -7) {
        first = static_cast<std::size_t>(-x / 8);
        x += 8 * static_cast<int>(first);
    }
    for (std::size_t i = first; i < text.size(); ++i) {
        const auto ch = static_cast<uint8_t>(text[i]);
        int from = 0, to = 7;
        if (proportional) {
            uint8_t bits = 0;
            for (int r = 0; r < h; ++r) bits |= font.row(ch, r);
            from = 1;
            while (bits && !(bits & (0x80 >> (from - 1)))) ++from;
            if (bits) --from;
            int last = 7;
            while (bits && !(bits & (0x80 >> last))) --last;
            to = bits ? std::min(last + 1, 7) : 7;
        }
        for (int r = 0; r < h; ++r)
            for (int c = from; c <= to; ++c) {
                const int sx = view.left + x + (c - from), sy = view.top + y + r;
                if (sx < view.left || sx > view.right || sy < view.top || sy > view.bottom) continue;
                const uint8_t s = (font.row(ch, r) & (0x80 >> c)) ? fg : bg;
                uint8_t& d = screen[static_cast<std::size_t>(sy * pitch + sx)];
                switch (mode) {
                    case ModeCopy: d = s; break;
                    case ModeXor: d ^= s; break;
                    case ModeTransparent: d = s ? s : d; break;
                    default: ADD_FAILURE() << "mode not modelled"; break;
                }
            }
        x += to - from + 1;
    }
    return screen;
}

// The fixture runs each test in a directory of its own, where the test
// puts its BITMAPS.FNT.
class FontTest : public GraphicsTest {
protected:
    // Paints something under the text, so that transparency shows.
    void paint_background() {
        const auto& vm = video_mode_state();
        for (int y = 0; y <= vm.LastRow; y += 3)
            for (int x = (y * 7) % 5; x <= vm.LastColumn; x += 5)
                PlotPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint8_t>(x + y) | 1);
    }
};

}  // namespace

TEST_F(FontTest, GlyphRowGivesTheFileBytesOnlyForTheHandledHeights) {
    open(0);
    for (int height = 0; height <= 24; ++height) {
        SCOPED_TRACE(height);
        const Record font = pattern_font(static_cast<uint8_t>(height), static_cast<uint32_t>(height) + 7);
        write_font({font});
        LoadFont(1);
        ASSERT_TRUE(font_state().FontLoaded);
        EXPECT_EQ(font_state().GlyphHeight, height);
        const bool handled = (height >= 6 && height <= 14) || height == 16;
        EXPECT_EQ(GlyphHeightHandled(static_cast<uint16_t>(height)), handled);
        for (int ch : {0, 1, 0x41, 0x7F, 0x80, 0xDB, 0xFF})
            for (int r = 0; r < height; ++r)
                ASSERT_EQ(GlyphRow(static_cast<uint8_t>(ch), static_cast<uint16_t>(r)), handled ? font.row(ch, r) : 0)
                    << "glyph " << ch << " row " << r;
        EXPECT_EQ(GlyphRow(0xDB, static_cast<uint16_t>(height)), 0) << "row past the glyph";

        // Only fonts with defined glyphs draw anything.
        const auto before = screen();
        DrawText(0, 0, "\xDB\xDB\xDB", false, 1, 15, 1, ModeCopy);
        EXPECT_EQ(screen() != before, handled);
        ClearScreen(0);
        FreeFont();
    }
    EXPECT_EQ(GlyphRow('A', 0), 0) << "no font loaded";
}

TEST_F(FontTest, RecordsTallerThanTheirRoomReadNothingOfTheNextRecord) {
    open(0);
    Record tall = blank_font(0);
    tall.height = 200;
    const Record next = pattern_font(8);
    write_font({tall, next});
    LoadFont(1);
    EXPECT_EQ(font_state().GlyphHeight, 200);
    EXPECT_EQ(GlyphRow(0xDB, 0), 0);
    const auto before = screen();
    DrawText(0, 0, "\xDB", true, 1, 15, 1, ModeCopy);
    EXPECT_EQ(screen(), before);
    LoadFont(2);
    EXPECT_EQ(GlyphRow(0x41, 3), next.row(0x41, 3));
    // A tall record needs only its header in the file.
    write_file("BITMAPS.FNT", std::vector<uint8_t>{0, 0, 0, 0, 255, 0});
    LoadFont(1);
    EXPECT_EQ(font_state().GlyphHeight, 255);
}

TEST_F(FontTest, SpacingTableKeepsTheInkedColumnsAndOneBlankColumn) {
    open(0);
    Record font = blank_font(9);
    struct Case {
        uint8_t ch;
        std::initializer_list<uint8_t> rows;  // from row 0
        uint8_t entry;
    };
    const Case cases[] = {
        {'a', {0x80}, 0x02},                          // ink in column 0 only
        {'b', {0x01}, 0x71},                          // ink in column 7 only
        {'c', {0xFF}, 0x08},                          // full width
        {' ', {}, 0x17},                              // empty: columns 1 to 7
        {'d', {0x81}, 0x08},                          // both edges
        {'e', {0x40}, 0x12},
        {'f', {0x3C}, 0x25},
        {'g', {0, 0, 0, 0, 0, 0, 0, 0, 0x02}, 0x62},  // the last row counts
        {'h', {0x10, 0, 0, 0x08}, 0x33},              // rows are ORed
        {'i', {0x20, 0x04}, 0x25},
    };
    for (const Case& c : cases) font.set(c.ch, c.rows);
    write_font({font});
    BuildSpacingTable(1);
    EXPECT_EQ(font_state().SpacingFont, 1);
    for (const Case& c : cases) EXPECT_EQ(font_state().SpacingTable[c.ch], c.entry) << c.ch;
    EXPECT_EQ(font_state().SpacingTable[0x01], 0x17) << "every empty glyph";
}

TEST_F(FontTest, FixedCellsAdvanceEightAndProportionalTextItsColumns) {
    open(0);
    Record font = blank_font(8);
    font.set('|', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10});  // column 3: two columns wide
    font.set('#', {0xFF});
    write_font({font});
    const auto ink_columns = [&](int y) {
        std::vector<int> xs;
        for (int x = 0; x < 64; ++x)
            if (pixel(x, y) == 15) xs.push_back(x);
        return xs;
    };
    DrawText(0, 0, "|||", false, 1, 15, 0, ModeTransparent);
    EXPECT_EQ(ink_columns(0), (std::vector<int>{3, 11, 19}));
    ClearScreen(0);
    DrawText(0, 0, "|||", true, 1, 15, 0, ModeTransparent);
    EXPECT_EQ(ink_columns(0), (std::vector<int>{0, 2, 4}));
    ClearScreen(0);
    // An empty space advances 7 pixels.
    DrawText(0, 0, " #", true, 1, 15, 0, ModeTransparent);
    EXPECT_EQ(ink_columns(0), (std::vector<int>{7, 8, 9, 10, 11, 12, 13, 14}));
    // Background pixels fill the cells in copy mode.
    DrawText(0, 10, " ", false, 1, 15, 4, ModeCopy);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(x, 10 + 7), 4);
    EXPECT_EQ(pixel(8, 17), 0);
}

// Every text case against the screen worked out from the glyph bits.
TEST_F(FontTest, TextMatchesTheGlyphBitsPixelForPixel) {
    open(0);
    const Record font = pattern_font(14);
    write_font({font});
    std::string all;
    for (int ch = 1; ch < 256; ++ch) all += static_cast<char>(ch);
    const std::string hundred = all.substr(30, 100);
    struct Case {
        const char* name;
        View view;
        int x, y;
        std::string text;
        bool proportional;
        ImageMode mode;
        uint8_t fg, bg;
    };
    const View full{0, 0, 639, 479}, box{100, 50, 300, 200};
    const Case cases[] = {
        {"plain", full, 10, 20, "Hello, world", false, ModeCopy, 15, 1},
        {"transparent", full, 10, 20, "Hello, world", false, ModeTransparent, 14, 0},
        {"xor", full, 3, 7, "xor \xDB\xDB", true, ModeXor, 0x5A, 0x0F},
        {"proportional", full, 0, 0, all.substr(0, 120), true, ModeCopy, 2, 3},
        {"leading cut -20", full, -20, 5, "ABCDEFG", false, ModeCopy, 15, 1},
        {"leading cut -7", full, -7, 5, "ABCDEFG", false, ModeCopy, 15, 1},
        {"leading cut -8", full, -8, 5, "ABCDEFG", false, ModeCopy, 15, 1},
        {"leading cut proportional", full, -27, 5, "ABCDEFGHIJKL", true, ModeCopy, 15, 1},
        {"leading cut -8 proportional", full, -8, 5, "ABCDEFG", true, ModeCopy, 15, 1},
        {"right edge", full, 636, 100, "ABCD", false, ModeCopy, 15, 1},
        {"second cell's first column", full, 631, 100, "\xDB\xDB\xDB", false, ModeCopy, 15, 1},
        {"last column", full, 639, 100, "\xDB\xDB", false, ModeCopy, 15, 1},
        {"past the right edge", full, 640, 100, "ABCD", false, ModeCopy, 15, 1},
        {"three strips", full, 0, 30, hundred, false, ModeCopy, 7, 8},
        {"three strips proportional", full, 5, 30, hundred, true, ModeTransparent, 7, 0},
        {"top row cut", full, 0, -13, "ABC", false, ModeCopy, 15, 1},
        {"above", full, 0, -14, "ABC", false, ModeCopy, 15, 1},
        {"bottom", full, 0, 470, "ABC", false, ModeCopy, 15, 1},
        {"last row", full, 0, 479, "ABC", false, ModeCopy, 15, 1},
        {"below", full, 0, 480, "ABC", false, ModeCopy, 15, 1},
        {"wholly left", full, -24, 0, "ABC", false, ModeCopy, 15, 1},
        {"viewport", box, -13, -5, all.substr(60, 40), false, ModeCopy, 9, 10},
        {"viewport proportional", box, -13, 140, all.substr(60, 60), true, ModeTransparent, 9, 0},
        {"viewport right", box, 190, 10, "ABCDEFGH", false, ModeCopy, 9, 10},
        {"empty", full, 0, 0, "", false, ModeCopy, 15, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetViewport(c.view.left, c.view.top, c.view.right, c.view.bottom, true);
        ClearScreen(0);
        paint_background();
        const auto expected = expected_screen(screen(), video_mode_state().BytesPerLine, font, c.view, c.x, c.y,
                                              c.text, c.proportional, c.fg, c.bg, c.mode);
        DrawText(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), c.text.c_str(), c.proportional, 1, c.fg,
                 c.bg, c.mode);
        const auto actual = screen();
        ASSERT_EQ(actual.size(), expected.size());
        std::size_t wrong = 0, first_wrong = 0;
        for (std::size_t i = 0; i < actual.size(); ++i)
            if (actual[i] != expected[i] && wrong++ == 0) first_wrong = i;
        EXPECT_EQ(wrong, 0u) << "first at x " << first_wrong % 640 << " y " << first_wrong / 640;
    }
}

TEST_F(FontTest, FixedTextIsCutToTheCellsThatStartInsideTheViewport) {
    open(0);  // 640 wide: vw = 639
    const Record font = pattern_font(8);
    write_font({font});
    // 100 characters; what the last strip held tells how many were rendered.
    const std::string text(100, 'A');
    struct Case {
        int x;
        int last_strip_width;
    };
    const Case cases[] = {
        {0, 40 * 8},    // 80 cells: strips of 40 and 40
        {636, 8},       // one cell, 4 of its columns visible
        {-20, 8},       // from the third character: the cut cell and 80 more
    };
    for (const Case& c : cases) {
        DrawText(static_cast<int16_t>(c.x), 0, text.c_str(), false, 1, 15, 1, ModeCopy);
        const ImageBlock* strip = font_state().TextStrip;
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->Width, c.last_strip_width) << c.x;
        EXPECT_EQ(strip->Height, 8);
        EXPECT_EQ(strip->ClipX, 0);
        EXPECT_EQ(strip->ClipY, 0);
    }
    // Proportional text is rendered whole: strips of 40, 40 and 20.
    DrawText(0, 0, text.c_str(), true, 1, 15, 1, ModeCopy);
    EXPECT_EQ(font_state().TextStrip->Width, 20 * (font_state().SpacingTable['A'] & 0x0F));
    // At x = 636 only the first cell's columns 0 to 3 reach the screen.
    ClearScreen(0);
    DrawText(636, 0, "\xDB\xDB", false, 1, 15, 1, ModeCopy);
    for (int x = 632; x < 640; ++x) EXPECT_EQ(pixel(x, 0), x >= 636 ? 15 : 0) << x;
}

TEST_F(FontTest, OnlyTheFirst191CharactersAreDrawn) {
    open(5);  // 1600 wide: room for 191 fixed cells
    Record font = blank_font(8);
    font.set('#', {0xFF});
    write_font({font});
    const auto last_ink = [&] {
        int last = -1;
        for (int x = 0; x < 1600; ++x)
            if (pixel(x, 0) == 15) last = x;
        return last;
    };
    const std::string long_text(250, '#');
    DrawText(0, 0, long_text.c_str(), false, 1, 15, 0, ModeTransparent);
    EXPECT_EQ(last_ink(), 191 * 8 - 1);
    // The leading cut counts from the 191 characters too: 150 cells lie
    // left of the viewport and 41 remain.
    ClearScreen(0);
    DrawText(-150 * 8, 0, long_text.c_str(), false, 1, 15, 0, ModeTransparent);
    EXPECT_EQ(last_ink(), 41 * 8 - 1);
    ClearScreen(0);
    DrawText(-191 * 8, 0, long_text.c_str(), false, 1, 15, 0, ModeTransparent);
    EXPECT_EQ(last_ink(), -1);

    // No byte past the 191st is read: a text without its zero byte.
    std::unique_ptr<char[]> unterminated(new char[191]);
    std::memset(unterminated.get(), '#', 191);
    ClearScreen(0);
    DrawText(0, 0, unterminated.get(), false, 1, 15, 0, ModeTransparent);
    EXPECT_EQ(last_ink(), 191 * 8 - 1);
    DrawText(0, 0, nullptr, false, 1, 15, 0, ModeTransparent);
}

TEST_F(FontTest, FontNumbersAreClampedToTheRecordsOfTheFile) {
    open(0);
    std::vector<Record> records;
    for (int n = 1; n <= 61; ++n) {
        Record r = blank_font(8);
        r.set('A', {static_cast<uint8_t>(n)});
        records.push_back(r);
    }
    write_font(records);
    struct Case {
        uint8_t asked, record;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{61, 61}, Case{62, 61}, Case{255, 61}, Case{0, 1}}) {
        DrawText(0, 0, "A", true, c.asked, 15, 0, ModeTransparent);
        EXPECT_EQ(font_state().CurrentFont, c.record) << int{c.asked};
        EXPECT_EQ(GlyphRow('A', 0), c.record) << int{c.asked};
        EXPECT_EQ(font_state().SpacingFont, c.record) << int{c.asked};
        LoadFont(c.asked);
        EXPECT_EQ(font_state().CurrentFont, c.record);
    }
    // Proportional text in font 0 builds its spacing table the first time.
    reset_font_state();
    ClearScreen(0);
    DrawText(0, 0, "A", true, 0, 15, 0, ModeTransparent);
    EXPECT_EQ(font_state().SpacingTable['A'], 0x71);  // ink 01h: column 7 only
    EXPECT_EQ(pixel(0, 0), 15);
}

TEST_F(FontTest, TheFileIsReadOncePerChangeOfFont) {
    open(0);
    // Record n has the mark 10h * n + generation in glyph A: each read shows.
    const auto marked = [](uint8_t generation) {
        std::vector<Record> records(3, blank_font(8));
        for (int n = 0; n < 3; ++n) records[n].set('A', {static_cast<uint8_t>(0x10 * (n + 1) + generation)});
        write_font(records);
    };
    marked(1);
    DrawText(0, 0, "A", false, 1, 15, 0, ModeTransparent);
    EXPECT_EQ(GlyphRow('A', 0), 0x11);
    // Drawing again with the same font does not read the file, also when
    // the font number differs but stands for the same record.
    marked(2);
    DrawText(0, 0, "A", true, 0, 15, 0, ModeTransparent);
    DrawText(0, 0, "A", false, 1, 15, 0, ModeTransparent);
    EXPECT_EQ(GlyphRow('A', 0), 0x11);
    DrawText(0, 0, "A", false, 2, 15, 0, ModeTransparent);
    EXPECT_EQ(GlyphRow('A', 0), 0x22);
    // Fonts 2, 3, 2: three reads.
    marked(3);
    DrawText(0, 0, "A", false, 3, 15, 0, ModeTransparent);
    EXPECT_EQ(GlyphRow('A', 0), 0x33);
    marked(4);
    DrawText(0, 0, "A", false, 2, 15, 0, ModeTransparent);
    EXPECT_EQ(GlyphRow('A', 0), 0x24);
    // Once loaded, the font needs no file at all.
    std::filesystem::remove("BITMAPS.FNT");
    DrawText(0, 0, "A", false, 2, 15, 0, ModeTransparent);
    EXPECT_EQ(GlyphRow('A', 0), 0x24);
    EXPECT_EQ(stop_code([] { DrawText(0, 0, "A", false, 3, 15, 0, ModeTransparent); }), platform::kErrFileNotFound);
    EXPECT_EQ(platform::dos::open_handles(), 0);
}

TEST_F(FontTest, ABadOrMissingFileStopsTheProgramWithTheIoError) {
    open(0);
    const std::size_t heap_before = platform::heap::bytes_in_use();
    // The name is found without regard to case.
    write_file("bitmaps.fnt", file_of({pattern_font(8)}));
    DrawText(0, 0, "A", false, 1, 15, 0, ModeCopy);
    EXPECT_EQ(font_state().CurrentFont, 1);
    FreeFont();
    std::filesystem::remove("bitmaps.fnt");

    const auto glyphs_end = kRecord + 6 + 14 * 256;
    const auto two = file_of({pattern_font(8), pattern_font(14)});
    struct Case {
        const char* name;
        std::optional<std::size_t> file_size;  // none: no file
        uint8_t font;
        int code;
    };
    const Case cases[] = {
        {"no file", std::nullopt, 1, platform::kErrFileNotFound},
        {"no such record", two.size(), 3, platform::kErrDiskRead},
        {"ends inside the header", kRecord + 5, 2, platform::kErrDiskRead},
        {"ends inside the glyphs", glyphs_end - 1, 2, platform::kErrDiskRead},
        {"ends after the glyphs", glyphs_end, 2, 0},
        {"empty file", 0, 1, platform::kErrDiskRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("BITMAPS.FNT");
        if (c.file_size) write_file("BITMAPS.FNT", {two.begin(), two.begin() + static_cast<std::ptrdiff_t>(*c.file_size)});
        EXPECT_EQ(stop_code([&] { DrawText(0, 0, "A", true, c.font, 15, 0, ModeCopy); }), c.code);
        EXPECT_EQ(font_state().FontLoaded, c.code == 0);
        EXPECT_EQ(platform::dos::open_handles(), 0);
        FreeFont();
        EXPECT_EQ(platform::heap::bytes_in_use(), heap_before);
    }
}

TEST_F(FontTest, ViewportsThatAcceptNoPixelDrawNothing) {
    open(0);
    write_font({pattern_font(8)});
    const auto before = screen();
    // Left edge beyond the screen: the viewport is inside out.
    SetViewport(700, 10, 800, 20, true);
    for (int x : {-32768, -100, -8, 0, 5})
        for (bool proportional : {false, true})
            DrawText(static_cast<int16_t>(x), 0, "ABCDEFGHIJ", proportional, 1, 15, 1, ModeCopy);
    EXPECT_EQ(screen(), before);
    SetViewport(0, 0, 639, 479, true);
    DrawText(-32768, -32768, "ABC", false, 1, 15, 1, ModeCopy);
    DrawText(32767, 32767, "ABC", false, 1, 15, 1, ModeCopy);
    EXPECT_EQ(screen(), before);
}

TEST_F(FontTest, LeavingGraphicsReleasesTheFont) {
    const std::size_t heap_before = platform::heap::bytes_in_use();
    open(0);
    write_font({pattern_font(16)});
    const std::size_t heap_open = platform::heap::bytes_in_use();
    DrawText(0, 0, "A", false, 1, 15, 0, ModeCopy);
    EXPECT_EQ(platform::heap::block_size(font_state().GlyphData), 16u * 256);
    EXPECT_EQ(platform::heap::block_size(font_state().TextStrip), kTextStripSize);
    EXPECT_GT(platform::heap::bytes_in_use(), heap_open);
    CloseGraphics();
    EXPECT_FALSE(font_state().FontLoaded);
    EXPECT_EQ(font_state().CurrentFont, 0);
    EXPECT_EQ(font_state().GlyphData, nullptr);
    EXPECT_EQ(font_state().TextStrip, nullptr);
    EXPECT_LE(platform::heap::bytes_in_use(), heap_before);
}

// The font file the build makes from the console fonts.
TEST_F(FontTest, TheGeneratedFontFileHasEveryRecordInCodePage437Order) {
#ifndef QOX_BITMAPS_FNT
    GTEST_SKIP() << "built without the generated BITMAPS.FNT";
#else
    std::ifstream in(QOX_BITMAPS_FNT, std::ios::binary);
    ASSERT_TRUE(in) << QOX_BITMAPS_FNT;
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(file.size() % kRecord, 0u);
    const std::size_t count = file.size() / kRecord;
    ASSERT_GE(count, 2u);
    ASSERT_LE(count, 61u);
    std::set<int> heights;
    for (std::size_t n = 0; n < count; ++n) {
        SCOPED_TRACE(n + 1);
        const uint8_t* record = file.data() + n * kRecord;
        const int h = record[4];
        heights.insert(h);
        ASSERT_TRUE(GlyphHeightHandled(static_cast<uint16_t>(h)));
        const auto glyph = [&](int ch) { return std::vector<uint8_t>(record + 6 + ch * h, record + 6 + (ch + 1) * h); };
        const auto ink = [&](int ch) {
            int bits = 0;
            for (int row = 0; row < h; ++row) bits += std::popcount(record[6 + ch * h + row]);
            return bits;
        };
        EXPECT_EQ(ink(0), 0);
        EXPECT_EQ(ink(' '), 0);
        EXPECT_EQ(ink(0xFF), 0) << "no-break space";
        // Letters and digits are all there and all different.
        std::set<std::vector<uint8_t>> shapes;
        for (const char* range : {"AZ", "az", "09"})
            for (int ch = range[0]; ch <= range[1]; ++ch) {
                EXPECT_GT(ink(ch), 0) << char(ch);
                shapes.insert(glyph(ch));
            }
        EXPECT_EQ(shapes.size(), 26u + 26u + 10u);
        // Block and box shapes sit at their code page 437 places.
        // (The 7-row source font leaves the last row of its block empty.)
        EXPECT_GE(ink(0xDB), 8 * (h - 1)) << "full block";
        const auto upper_half = glyph(0xDF);
        EXPECT_EQ(upper_half.front(), 0xFF) << "upper half block";
        EXPECT_EQ(upper_half.back(), 0x00) << "upper half block";
        int full_rows = 0;
        for (uint8_t b : glyph(0xC4)) full_rows += b == 0xFF;
        EXPECT_GE(full_rows, 1) << "horizontal line";
        EXPECT_EQ(full_rows * 8, ink(0xC4));
        const auto vertical = glyph(0xB3);
        EXPECT_TRUE(std::all_of(vertical.begin(), vertical.end(), [&](uint8_t b) { return b != 0 && b == vertical[0]; }))
            << "vertical line";
    }
    EXPECT_EQ(file[4], 14) << "font 1, the GUI's";
    EXPECT_TRUE(heights.count(8)) << "an 8 x 8 font";

    // Text in font 1 shows exactly the file's glyph bits.
    std::filesystem::copy_file(QOX_BITMAPS_FNT, "BITMAPS.FNT");
    open(0);
    Record font1{14, {file.begin() + 6, file.begin() + 6 + 14 * 256}};
    const View full{0, 0, 639, 479};
    const std::string text = "Gr\x81\xE1" "e from QOX: \xC9\xCD\xBB 3\xFB" "2";
    const auto expected =
        expected_screen(screen(), 640, font1, full, 12, 34, text, true, 15, 0, ModeTransparent);
    DrawText(12, 34, text.c_str(), true, 1, 15, 0, ModeTransparent);
    EXPECT_EQ(screen(), expected);
#endif
}
