// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "graphics_fixture.h"

using namespace vesa256;

namespace {

// Writes a recognisable picture straight into video memory: pixel (x, y)
// gets (x + 3y) mod 251 + 1, never 0.
uint8_t picture(int x, int y) { return static_cast<uint8_t>((x + 3 * y) % 251 + 1); }

void paint_picture() {
    const auto& vm = video_mode_state();
    for (int y = 0; y <= vm.LastRow; ++y)
        for (int x = 0; x <= vm.LastColumn; ++x) PlotPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), picture(x, y));
}

}  // namespace

TEST_F(GraphicsTest, ImageSizeRoundsToSixteenAndRefusesTooLarge) {
    struct Case {
        int32_t w, h, size;
    };
    const Case cases[] = {
        {0, 0, 16},     {1, 1, 16},         {16, 16, 272},   {32, 32, 1040}, {255, 256, 65296},
        {256, 256, 0},  {65510, 1, 65520},  {65511, 1, 0},   {-1, 5, 0},     {5, -1, 0},
        {-300, -300, 0}, {1 << 20, 1 << 20, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ImageSize(c.w, c.h), c.size) << c.w << "x" << c.h;
    EXPECT_EQ(NewImage(256, 256), nullptr);
    EXPECT_EQ(NewImage(-2, 2), nullptr);
}

TEST_F(GraphicsTest, NewImageAndFreeImage) {
    const std::size_t before = platform::heap::bytes_in_use();
    ImageBlock* image = NewImage(32, 32);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Size, 1040);
    EXPECT_EQ(image->Width, 32);
    EXPECT_EQ(image->Height, 32);
    EXPECT_EQ(image->ClipX, 0);
    EXPECT_EQ(image->ClipY, 0);
    EXPECT_EQ(platform::heap::block_size(image), 1040u);
    for (int i = 0; i < 32 * 32; ++i) ASSERT_EQ(image->Pixels()[i], 0);
    FreeImage(image);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(platform::heap::bytes_in_use(), before);
    FreeImage(image);  // nil is left alone
}

TEST_F(GraphicsTest, CaptureAtNegativeCoordinatesRoundTrips) {
    open(0);
    paint_picture();
    ImageBlock* image = GetImage(-5, -3, 20, 10);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->ClipX, 5);
    EXPECT_EQ(image->ClipY, 3);
    EXPECT_EQ(image->Width, 15);
    EXPECT_EQ(image->Height, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 15; ++x) ASSERT_EQ(image->Pixels()[y * 15 + x], picture(x, y));
    ClearScreen(0);
    PutImage(-5, -3, image, ModeCopy);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(pixel(x, y), x < 15 && y < 7 ? picture(x, y) : 0) << x << "," << y;
    FreeImage(image);
}

// GetImage fills its block without the heap's zero fill: what the capture
// does not write (the rows and columns clipped away, the rounding) must
// still be zero, also where the host memory held other bytes before, and a
// block of no width holds only zeros.
TEST_F(GraphicsTest, GetImageLeavesZeroWhereTheCaptureWritesNothing) {
    open(0);
    paint_picture();
    for (int round = 0; round < 3; ++round) {
        auto* dirty = static_cast<uint8_t*>(platform::heap::get_mem(ImageSize(20, 10)));
        std::memset(dirty, 0xEE, static_cast<std::size_t>(ImageSize(20, 10)));
        platform::heap::free_mem(dirty, static_cast<std::size_t>(ImageSize(20, 10)));
        ImageBlock* image = round == 2 ? GetImage(5, 5, 0, 10) : GetImage(-5, -3, 20, 10);
        ASSERT_NE(image, nullptr);
        const int written = image->Width * image->Height;
        EXPECT_EQ(written, round == 2 ? 0 : 15 * 7);
        for (int i = written; i < image->Size - ImageBlock::kHeaderSize; ++i) ASSERT_EQ(image->Pixels()[i], 0) << i;
        FreeImage(image);
    }
}

TEST_F(GraphicsTest, GetImageNormalisesANegativeSize) {
    open(0);
    paint_picture();
    ImageBlock* image = GetImage(10, 10, -4, 3);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width, 4);
    EXPECT_EQ(image->Height, 3);
    EXPECT_EQ(image->ClipX, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(image->Pixels()[y * 4 + x], picture(6 + x, 10 + y));
    FreeImage(image);
    EXPECT_EQ(GetImage(0, 0, 300, 300), nullptr);  // too large for a block
    EXPECT_EQ(GetImage(0, 0, -32768, 1), nullptr);  // the size cannot be negated
}

TEST_F(GraphicsTest, CaptureRefusesABlockTooSmallAndEmptiesOffViewportBlocks) {
    open(0);
    paint_picture();
    // Too small: only Width and Height change, and the screen is not touched.
    ImageBlock* small = NewImage(2, 2);
    small->ClipX = 7;
    small->ClipY = 8;
    small->Pixels()[0] = 99;
    platform::adapter().set_window_logging(true);
    CaptureImage(0, 0, 9, 9, small);
    EXPECT_TRUE(platform::adapter().window_log().empty());
    EXPECT_EQ(small->Width, 0);
    EXPECT_EQ(small->Height, 0);
    EXPECT_EQ(small->ClipX, 7);
    EXPECT_EQ(small->ClipY, 8);
    EXPECT_EQ(small->Pixels()[0], 99);
    // Reversed corners need the sorted rectangle's size: 21 x 1 does not fit.
    CaptureImage(20, 0, 0, 0, small);
    EXPECT_EQ(small->Width, 0);
    // Sorted corners that fit are captured.
    CaptureImage(5, 4, 4, 3, small);
    EXPECT_EQ(small->Width, 2);
    EXPECT_EQ(small->Height, 2);
    EXPECT_EQ(small->Pixels()[0], picture(4, 3));
    FreeImage(small);

    // Wholly outside the viewport: every field 0.
    SetViewport(100, 100, 199, 199, true);
    ImageBlock* image = NewImage(10, 10);
    image->ClipX = 3;
    CaptureImage(-30, -30, -21, -21, image);
    EXPECT_EQ(image->ClipX, 0);
    EXPECT_EQ(image->ClipY, 0);
    EXPECT_EQ(image->Width, 0);
    EXPECT_EQ(image->Height, 0);
    // A viewport beyond the screen shows nothing.
    SetViewport(700, 10, 800, 20, true);
    image->Width = image->Height = 10;
    CaptureImage(-100, 0, 9, 0, image);
    EXPECT_EQ(image->Width, 0);
    FreeImage(image);
}

// With clipping off nothing outside the screen is read or written: the
// rectangle is cut at the screen's edges as the viewport would cut it.
TEST_F(GraphicsTest, OffScreenRectanglesWithClippingOffStayOnTheScreen) {
    open(0);
    paint_picture();
    const std::vector<uint8_t> before(memory().begin(), memory().end());
    SetViewport(0, 0, 639, 479, false);
    ImageBlock* image = GetImage(-5, -3, 20, 10);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->ClipX, 5);
    EXPECT_EQ(image->ClipY, 3);
    EXPECT_EQ(image->Width, 15);
    EXPECT_EQ(image->Height, 7);
    EXPECT_EQ(image->Pixels()[0], picture(0, 0));

    // Drawn past every edge: only the screen's pixels change.
    struct Case {
        int16_t x, y;
    };
    const Case cases[] = {{-10, -5}, {630, 475}, {-10, 476}, {635, -2}, {5000, 5000}, {-5000, 10}};
    ImageBlock* block = NewImage(20, 10);
    std::memset(block->Pixels(), 0xEE, 200);
    for (const Case& c : cases) {
        PutImage(c.x, c.y, block, ModeCopy);
        const auto m = memory();
        for (std::size_t i = 0; i < m.size(); ++i) {
            const int x = static_cast<int>(i % 640), y = static_cast<int>(i / 640);
            const bool inside = x >= c.x && x < c.x + 20 && y >= c.y && y < c.y + 10 && y < 480;
            ASSERT_EQ(m[i], inside ? 0xEE : before[i]) << c.x << "," << c.y << " at " << i;
        }
        // Put the picture back for the next case.
        for (int y = 0; y < 480; ++y) WriteScreenSpan(before.data() + y * 640, 640, y * 640, ModeCopy);
    }
    FreeImage(block);
    FreeImage(image);

    // An offset viewport with clipping off: a negative relative position is
    // on the screen, nothing is cut and the round trip lands in place.
    SetViewport(100, 50, 639, 479, false);
    image = GetImage(-5, -3, 20, 10);
    EXPECT_EQ(image->ClipX, 0);
    EXPECT_EQ(image->ClipY, 0);
    EXPECT_EQ(image->Width, 20);
    EXPECT_EQ(image->Pixels()[0], picture(95, 47));
    ClearScreen(0);
    PutImage(-5, -3, image, ModeCopy);
    EXPECT_EQ(pixel(95, 47), picture(95, 47));
    EXPECT_EQ(pixel(114, 56), picture(114, 56));
    EXPECT_EQ(pixel(115, 56), 0);
    FreeImage(image);
}

// Every mode on source bytes 00, 0F, A5 over destination 3C, through the
// screen and through memory, on runs long enough for the wide loops.
TEST_F(GraphicsTest, ImageModesCombineSourceAndDestination) {
    struct Case {
        ImageMode mode;
        std::array<uint8_t, 3> result;
    };
    const Case cases[] = {
        {ModeCopy, {0x00, 0x0F, 0xA5}},   {ModeXor, {0x3C, 0x33, 0x99}},    {ModeOr, {0x3C, 0x3F, 0xBD}},
        {ModeAnd, {0x00, 0x0C, 0x24}},    {ModeNot, {0xFF, 0xF0, 0x5A}},    {ModeXorNot, {0xC3, 0xCC, 0x66}},
        {ModeOrNot, {0xFF, 0xFC, 0x7E}},  {ModeAndNot, {0x3C, 0x30, 0x18}}, {ModeTransparent, {0x3C, 0x0F, 0xA5}},
        {ImageMode{9}, {0x3C, 0x3C, 0x3C}}, {ImageMode{255}, {0x3C, 0x3C, 0x3C}},
    };
    const uint8_t source_values[3] = {0x00, 0x0F, 0xA5};
    constexpr int kRun = 77;
    const auto layouts = {platform::AdapterConfig{}, platform::AdapterConfig::split(), platform::AdapterConfig::half()};
    for (const auto& layout : layouts) {
        platform::MachineConfig config;
        config.adapter = layout;
        reset(config);
        open(0);
        ImageBlock* strip = NewImage(kRun, 1);
        for (int i = 0; i < kRun; ++i) strip->Pixels()[i] = source_values[i % 3];
        for (const Case& c : cases) {
            // Row 102 crosses the first bank boundary at x = 256.
            ClearScreen(0x3C);
            PutImage(220, 102, strip, c.mode);
            for (int i = 0; i < kRun; ++i) ASSERT_EQ(pixel(220 + i, 102), c.result[i % 3]) << int(c.mode) << " " << i;
            EXPECT_EQ(pixel(219, 102), 0x3C);
            EXPECT_EQ(pixel(220 + kRun, 102), 0x3C);

            ImageBlock* dest = NewImage(kRun, 1);
            std::memset(dest->Pixels(), 0x3C, kRun);
            BlitImage(dest, strip, 0, 0, c.mode);
            for (int i = 0; i < kRun; ++i) ASSERT_EQ(dest->Pixels()[i], c.result[i % 3]) << int(c.mode) << " " << i;
            FreeImage(dest);
        }
        FreeImage(strip);
    }
}

// Every length a row can end on (short rows take their last bytes as
// blocks that may overlap): each byte combined exactly once, none beside.
TEST_F(GraphicsTest, SpansOfEveryShortLengthCombineEachByteOnce) {
    const auto rule = [](ImageMode mode, uint8_t s, uint8_t d) -> uint8_t {
        switch (mode) {
            case ModeCopy: return s;
            case ModeXor: return d ^ s;
            case ModeOr: return d | s;
            case ModeAnd: return d & s;
            case ModeNot: return static_cast<uint8_t>(~s);
            case ModeXorNot: return static_cast<uint8_t>(d ^ ~s);
            case ModeOrNot: return static_cast<uint8_t>(d | ~s);
            case ModeAndNot: return static_cast<uint8_t>(d & ~s);
            default: return s == 0 ? d : s;
        }
    };
    std::vector<uint8_t> source(100), dest(120);
    for (int mode = ModeCopy; mode <= ModeTransparent; ++mode) {
        for (uint32_t n = 0; n <= 96; ++n) {
            for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i % 5 == 0 ? 0 : i * 37 + n);
            for (std::size_t i = 0; i < dest.size(); ++i) dest[i] = static_cast<uint8_t>(i * 11 + 3);
            SpanOp(source.data() + 1, dest.data() + 8, n, static_cast<ImageMode>(mode));
            for (std::size_t i = 0; i < dest.size(); ++i) {
                const auto before = static_cast<uint8_t>(i * 11 + 3);
                const bool inside = i >= 8 && i < 8 + n;
                ASSERT_EQ(dest[i], inside ? rule(static_cast<ImageMode>(mode), source[i - 7], before) : before)
                    << "mode " << mode << " length " << n << " byte " << i;
            }
        }
    }
}

TEST_F(GraphicsTest, ScreenSpansSplitOnlyAtBankBoundaries) {
    open(0);
    std::vector<uint8_t> row(30);
    for (int i = 0; i < 30; ++i) row[i] = static_cast<uint8_t>(i + 1);
    platform::adapter().set_window_logging(true);
    InvalidateBank();
    // 10 bytes before the boundary, then 20 in the next bank.
    WriteScreenSpan(row.data(), 30, 0x10000 - 10, ModeCopy);
    auto log = platform::adapter().window_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].position, 0);
    EXPECT_EQ(log[1].position, 1);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(memory()[0x10000 - 10 + i], i + 1);
    // Still in bank 1: no switch for the read back.
    platform::adapter().clear_window_log();
    std::vector<uint8_t> back(20);
    ReadScreenSpan(0x10000, 20, back.data());
    EXPECT_TRUE(platform::adapter().window_log().empty());
    EXPECT_EQ(back[0], 11);
    EXPECT_EQ(back[19], 30);
    // A read across the boundary: back to bank 0, then bank 1 again.
    ReadScreenSpan(0x10000 - 10, 30, row.data());
    log = platform::adapter().window_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].position, 0);
    EXPECT_EQ(log[1].position, 1);

    // One PutImage row per span: a 64-row image across banks 0 and 1 switches
    // bank once on the row that crosses, not per row.
    ImageBlock* image = NewImage(100, 64);
    std::memset(image->Pixels(), 7, 6400);
    InvalidateBank();
    platform::adapter().clear_window_log();
    PutImage(200, 80, image, ModeCopy);  // rows 80..143; row 102 crosses
    log = platform::adapter().window_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].position, 0);
    EXPECT_EQ(log[1].position, 1);
    FreeImage(image);
}

TEST_F(GraphicsTest, ScreenSpansIgnoreAddressesOffTheScreen) {
    open(0);
    const uint32_t screen = 640 * 480;
    std::vector<uint8_t> source(100, 9);
    WriteScreenSpan(source.data(), 100, -50, ModeCopy);
    WriteScreenSpan(source.data(), 100, screen - 30, ModeXor);
    WriteScreenSpan(source.data(), 100, -1000, ModeCopy);
    WriteScreenSpan(source.data(), 100, 0x7FFFFFF0, ModeCopy);
    const auto m = memory();
    for (uint32_t i = 0; i < m.size(); ++i) {
        const bool written = i < 50 || (i >= screen - 30 && i < screen);
        ASSERT_EQ(m[i], written ? 9 : 0) << i;
    }
    std::vector<uint8_t> dest(100, 0xAA);
    ReadScreenSpan(-50, 100, dest.data());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(dest[i], i >= 50 ? 9 : 0) << i;
    ReadScreenSpan(screen - 30, 100, dest.data());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(dest[i], i < 30 ? 9 : 0) << i;
}

namespace {

// A grid of pixel rows as strings, '.' for 0 and letters for 1, 2, ...
std::vector<std::string> grid(const ImageBlock* image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image->Height; ++y) {
        std::string row;
        for (int x = 0; x < image->Width; ++x) {
            const uint8_t v = image->Pixels()[y * image->Width + x];
            row += v == 0 ? '.' : static_cast<char>('a' + v - 1);
        }
        rows.push_back(row);
    }
    return rows;
}

ImageBlock* block_of(std::initializer_list<const char*> rows) {
    const auto h = static_cast<int16_t>(rows.size());
    const auto w = static_cast<int16_t>(std::strlen(*rows.begin()));
    ImageBlock* image = NewImage(w, h);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < w; ++x) image->Pixels()[y * w + x] = row[x] == '.' ? 0 : static_cast<uint8_t>(row[x] - 'a' + 1);
        ++y;
    }
    return image;
}

}  // namespace

TEST_F(GraphicsTest, BlitImageWritesOnlyTheOverlap) {
    struct Case {
        int16_t x, y;
        int16_t source_clip_x, dest_clip_x;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {"abc.", "def.", "...."}},
        {-1, -1, 0, 0, {"ef..", "....", "...."}},
        {2, 2, 0, 0, {"....", "....", "..ab"}},
        {3, 1, 0, 0, {"....", "...a", "...d"}},
        {4, 0, 0, 0, {"....", "....", "...."}},
        {-3, 0, 0, 0, {"....", "....", "...."}},
        {0, 3, 0, 0, {"....", "....", "...."}},
        {0, 0, 1, 0, {".abc", ".def", "...."}},  // the source's cut columns shift it right
        {0, 0, 0, 1, {"bc..", "ef..", "...."}},  // the dest's shift it left
        {-32768, -32768, 0, 0, {"....", "....", "...."}},
    };
    for (const Case& c : cases) {
        ImageBlock* source = block_of({"abc", "def"});
        ImageBlock* dest = NewImage(4, 3);
        source->ClipX = c.source_clip_x;
        dest->ClipX = c.dest_clip_x;
        BlitImage(dest, source, c.x, c.y, ModeCopy);
        EXPECT_EQ(grid(dest), c.expected) << c.x << "," << c.y;
        FreeImage(source);
        FreeImage(dest);
    }
}

TEST_F(GraphicsTest, CropImageCutsToTheSourceAndToTheDestinationsRoom) {
    struct Case {
        int16_t x, y, w, h;
        int16_t clip_x, clip_y;
        std::vector<std::string> expected;
    };
    // dest starts with ClipX 7, ClipY 8: kept where no cut happens.
    const Case cases[] = {
        {1, 1, 2, 2, 7, 8, {"fg", "jk"}},
        {-1, 0, 3, 1, 1, 8, {"ab"}},
        {0, -2, 1, 3, 7, 2, {"a"}},
        {2, 1, 5, 5, 7, 8, {"gh", "kl"}},
        {4, 0, 1, 1, 7, 8, {}},
        {0, 0, 0, 3, 7, 8, {}},
    };
    for (const Case& c : cases) {
        ImageBlock* source = block_of({"abcd", "efgh", "ijkl"});
        ImageBlock* dest = NewImage(4, 3);
        dest->ClipX = 7;
        dest->ClipY = 8;
        CropImage(dest, source, c.x, c.y, c.w, c.h);
        EXPECT_EQ(dest->ClipX, c.clip_x) << c.x << "," << c.y;
        EXPECT_EQ(dest->ClipY, c.clip_y) << c.x << "," << c.y;
        if (c.expected.empty()) {
            EXPECT_TRUE(dest->Width <= 0 || dest->Height <= 0);
        } else {
            EXPECT_EQ(grid(dest), c.expected) << c.x << "," << c.y;
        }
        FreeImage(source);
        FreeImage(dest);
    }
    // The source's ClipX moves the origin: x' = x - ClipX.
    ImageBlock* source = block_of({"abcd"});
    source->ClipX = 2;
    ImageBlock* dest = NewImage(4, 1);
    CropImage(dest, source, 3, 0, 2, 1);
    EXPECT_EQ(grid(dest), std::vector<std::string>{"bc"});
    FreeImage(dest);
    // In place, as the cursor's save-under does with its own union.
    ImageBlock* whole = block_of({"abcd", "efgh", "ijkl"});
    CropImage(whole, whole, 1, 1, 3, 2);
    EXPECT_EQ(grid(whole), (std::vector<std::string>{"fgh", "jkl"}));
    FreeImage(whole);
    FreeImage(source);
}

TEST_F(GraphicsTest, CropImageKeepsOnlyTheRowsTheDestinationHolds) {
    ImageBlock* source = block_of({"abcdef", "ghijkl", "mnopqr", "stuvwx"});
    ImageBlock* dest = NewImage(2, 2);  // Size 16: room for 6 pixels
    CropImage(dest, source, 0, 0, 6, 4);
    EXPECT_EQ(dest->Width, 6);
    EXPECT_EQ(dest->Height, 1);
    EXPECT_EQ(grid(dest), std::vector<std::string>{"abcdef"});
    CropImage(dest, source, 0, 0, 7, 1);  // cut to the source's 6 columns
    EXPECT_EQ(dest->Width, 6);
    FreeImage(dest);
    FreeImage(source);
}

// Headers that claim more pixels than the block holds: only the whole rows
// inside Size are used, and nothing past the block is read or written (the
// heap gives each block its own host allocation, so the address checkers of
// the sanitizer build see any overrun).
TEST_F(GraphicsTest, CorruptHeadersNeverReachPastTheBlock) {
    open(0);
    paint_picture();
    ImageBlock* corrupt = NewImage(10, 2);  // Size 32: 22 pixels, two rows of 10
    std::memset(corrupt->Pixels(), 5, 22);
    corrupt->Height = 100;
    ClearScreen(0);
    PutImage(0, 0, corrupt, ModeCopy);
    EXPECT_EQ(pixel(9, 1), 5);
    EXPECT_EQ(pixel(0, 2), 0);

    corrupt->Width = 200;  // wider than the whole block: nothing is held
    ClearScreen(0);
    PutImage(0, 0, corrupt, ModeCopy);
    EXPECT_EQ(pixel(0, 0), 0);
    corrupt->Width = -3;
    PutImage(0, 0, corrupt, ModeCopy);
    EXPECT_EQ(pixel(0, 0), 0);

    ImageBlock* big = NewImage(100, 100);
    corrupt->Width = 10;
    corrupt->Height = 100;
    BlitImage(big, corrupt, 0, 0, ModeCopy);
    EXPECT_EQ(big->Pixels()[100 + 9], 5);
    EXPECT_EQ(big->Pixels()[200], 0);
    BlitImage(corrupt, big, 0, 0, ModeXor);
    CropImage(corrupt, big, 0, 0, 100, 100);
    EXPECT_EQ(corrupt->Width, 100);
    EXPECT_EQ(corrupt->Height, 0);
    corrupt->Width = 10;
    corrupt->Height = 100;
    CropImage(big, corrupt, 0, 0, 10, 100);
    EXPECT_EQ(big->Height, 2);
    // A Size larger than the heap gave: the heap's own size is the limit.
    corrupt->Size = 4096;
    corrupt->Height = 100;
    CaptureImage(0, 0, 9, 99, corrupt);
    EXPECT_EQ(corrupt->Width, 0);
    ClearScreen(0);
    corrupt->Width = 10;
    PutImage(0, 0, corrupt, ModeCopy);
    EXPECT_EQ(pixel(0, 2), 0);
    corrupt->Size = 32;
    FreeImage(corrupt);
    FreeImage(big);
}

TEST_F(GraphicsTest, PutImageAndFreeDrawsThenReleases) {
    open(0);
    ImageBlock* image = NewImage(3, 1);
    image->Pixels()[1] = 4;
    PutImageAndFree(image, 10, 10, ModeCopy);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(pixel(11, 10), 4);
    PutImageAndFree(image, 10, 10, ModeCopy);  // nil: nothing happens
}

TEST_F(GraphicsTest, PutImageIsCutToTheViewportOnEverySide) {
    open(0);
    ImageBlock* image = NewImage(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) image->Pixels()[y * 30 + x] = picture(x, y);
    SetViewport(100, 100, 119, 114, true);
    PutImage(-10, -5, image, ModeCopy);  // covers 90..119 x 95..124
    for (int y = 90; y < 130; ++y)
        for (int x = 85; x < 125; ++x) {
            const bool inside = x >= 100 && x <= 119 && y >= 100 && y <= 114;
            ASSERT_EQ(pixel(x, y), inside ? picture(x - 90, y - 95) : 0) << x << "," << y;
        }
    FreeImage(image);
}
