// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <vector>

#include "platform/host/frame.h"

namespace platform::host {
namespace {

// Checks the steps that turn 8-bit mode pixels into 32-bit host pixels: widening the palette
// components, finding and copying changed rows, scaling into a target buffer, and sharing rows
// among workers. Rows travel between these steps as half-open spans, so {5, 6} is row 5 alone. A
// scaler has to be configured before it draws, and its picture is compared with the pointer
// mapping, so that a click lands on the pixel shown there.
TEST(Frame, DacComponentsSpreadOverTheFullEightBits) {
    // The top two of the six bits are repeated at the bottom: 16 gives 16 * 4 + 1 = 65 and 63
    // gives 252 + 3 = 255, where a plain shift would stop at 252. A value past six bits, 127, must
    // still give 255.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 4}, {16, 65}, {32, 130}, {48, 195}, {63, 255}, {64 + 63, 255}};
    for (const auto& [six, eight] : cases) EXPECT_EQ(expand_dac_component(static_cast<uint8_t>(six)), eight) << six;
}

TEST(Frame, ChangedRowsAreFoundAndCopiedAsOneBand) {
    constexpr int kW = 16, kH = 10;
    // The 100 spare bytes stand for video memory larger than the mode; they belong to no row and
    // must not be reported.
    std::vector<uint8_t> memory(kW * kH + 100, 0), shown(kW * kH, 0);
    // Comparing and then copying brings shown up to date, so a second call on the same memory has
    // to come back empty.
    auto update = [&](std::span<const uint8_t> current) {
        const RowSpan rows = changed_rows(current, shown, kW, kH);
        copy_rows(current, shown, kW, kH, rows);
        return rows;
    };
    EXPECT_TRUE(update(memory).empty());

    memory[5 * kW + 3] = 7;
    EXPECT_EQ(update(memory), (RowSpan{5, 6}));
    EXPECT_EQ(shown[5 * kW + 3], 7);
    EXPECT_TRUE(update(memory).empty());

    // Rows 2 and 9 change, and the answer is one span from the first to past the last, {2, 10},
    // with the unchanged rows between them included.
    memory[2 * kW] = 1;
    memory[9 * kW + kW - 1] = 2;
    EXPECT_EQ(update(memory), (RowSpan{2, 10}));
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), memory.begin()));

    // Video memory shorter than the mode: the missing rows show colour 0.
    const std::vector<uint8_t> short_memory(memory.begin(), memory.begin() + 7 * kW + 5);
    // The 7 * 16 + 5 = 117 bytes end inside row 7. Rows 7 and 8 were already 0 on screen, so only
    // row 9, whose last pixel was 2, counts as changed.
    EXPECT_EQ(update(short_memory), (RowSpan{9, 10}));
    EXPECT_EQ(shown[9 * kW + kW - 1], 0);
    EXPECT_EQ(shown[5 * kW + 3], 7);

    // Rows out of range are not copied.
    memory[0] = 9;
    copy_rows(memory, shown, kW, kH, {-3, 0});
    copy_rows(memory, shown, kW, kH, {kH, kH + 5});
    EXPECT_EQ(shown[0], 0);
}

Palette32 test_palette() {
    Palette32 p{};
    // The low byte is i * 5 modulo 256, different for each entry, so a wrong index shows as a
    // wrong colour. The top byte 0xFF keeps entries apart from kUntouched and kBar.
    for (uint32_t i = 0; i < 256; ++i) p[i] = 0xFF000000u | (i * 0x010305u);
    return p;
}

// A mode whose every pixel differs from its neighbours.
std::vector<uint8_t> test_pattern(int w, int h) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(w * h));
    // One pixel to the right adds 7 and one row down adds 7 * w + 1, for example 57 at w = 8, so a
    // sample taken one pixel off is noticed.
    for (int i = 0; i < w * h; ++i) pixels[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i * 7 + i / w);
    return pixels;
}

constexpr uint32_t kUntouched = 0xDEADBEEF;
constexpr uint32_t kBar = 0x11111111;

TEST(Frame, EveryTargetPixelShowsTheModePixelThePointerMapsItTo) {
    struct Case {
        int mode_w, mode_h, target_w, target_h;
        PictureRect want;
    };
    // The expected rectangle is the largest fit, centred. For 8x6 into 20x14 the factor is 2,
    // giving 16x12 at ((20 - 16) / 2, (14 - 12) / 2) = (2, 1). For 10x6 into 7x9 the width
    // decides: 6 * 7 / 10 rounds down to 4 rows, placed at y = 2.
    const Case cases[] = {
        {16, 8, 16, 8, {0, 0, 16, 8}},      // 1x, the eight-pixel path
        {13, 5, 13, 5, {0, 0, 13, 5}},      // 1x with a tail
        {8, 6, 20, 14, {2, 1, 16, 12}},     // 2x with bars
        {8, 6, 27, 18, {1, 0, 24, 18}},     // 3x
        {8, 6, 4, 3, {0, 0, 4, 3}},         // shrunk by half
        {10, 6, 7, 9, {0, 2, 7, 4}},        // shrunk unevenly, bars above and below
    };
    const Palette32 palette = test_palette();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode_w << "x" << c.mode_h << " into " << c.target_w << "x" << c.target_h);
        FrameScaler scaler;
        scaler.configure(c.mode_w, c.mode_h, c.target_w, c.target_h);
        ASSERT_EQ(scaler.picture(), c.want);
        const std::vector<uint8_t> pixels = test_pattern(c.mode_w, c.mode_h);
        const std::size_t pitch = static_cast<std::size_t>(c.target_w) + 3;  // rows with padding
        std::vector<uint32_t> target(pitch * static_cast<std::size_t>(c.target_h), kUntouched);

        const RowSpan band = scaler.draw_rows(pixels, {0, c.mode_h}, palette, target.data(), pitch);
        EXPECT_EQ(band, (RowSpan{c.want.y, c.want.y + c.want.height}));
        EXPECT_EQ(scaler.target_rows({0, c.mode_h}), band);
        // The bars are filled after the picture is drawn, so a fill that strays into the picture
        // fails the comparison below.
        scaler.fill_bars(target.data(), pitch, kBar);
        for (int y = 0; y < c.target_h; ++y) {
            for (int x = 0; x < static_cast<int>(pitch); ++x) {
                const uint32_t got = target[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x)];
                const bool inside = x >= c.want.x && x < c.want.x + c.want.width && y >= c.want.y && y < c.want.y + c.want.height;
                uint32_t want = kBar;
                if (x >= c.target_w) {
                    want = kUntouched;  // padding is never written
                } else if (inside) {
                    const Point m = window_to_mode(c.want, c.mode_w, c.mode_h, {x, y});
                    want = palette[pixels[static_cast<std::size_t>(m.y * c.mode_w + m.x)]];
                }
                ASSERT_EQ(got, want) << "at " << x << "," << y;
            }
        }
    }
}

TEST(Frame, ABandOfRowsTouchesOnlyTheTargetRowsShowingIt) {
    FrameScaler scaler;
    scaler.configure(8, 6, 20, 14);  // 2x at (2, 1)
    const Palette32 palette = test_palette();
    const std::vector<uint8_t> pixels = test_pattern(8, 6);
    std::vector<uint32_t> target(20 * 14, kUntouched);
    // Mode rows 2 and 3 at scale 2 below a one-row bar cover target rows 1 + 2 * 2 = 5 up to 1 + 4
    // * 2 = 9.
    EXPECT_EQ(scaler.draw_rows(pixels, {2, 4}, palette, target.data(), 20), (RowSpan{5, 9}));
    EXPECT_EQ(scaler.target_rows({2, 4}), (RowSpan{5, 9}));
    for (int y = 0; y < 14; ++y) {
        const bool written = y >= 5 && y < 9;
        EXPECT_EQ(target[static_cast<std::size_t>(y) * 20 + 5] != kUntouched, written) << y;
    }
    // Out of range and empty bands write nothing.
    std::vector<uint32_t> fresh(20 * 14, kUntouched);
    EXPECT_TRUE(scaler.draw_rows(pixels, {6, 9}, palette, fresh.data(), 20).empty());
    EXPECT_TRUE(scaler.draw_rows(pixels, {3, 3}, palette, fresh.data(), 20).empty());
    // The span is clipped to mode row 0, which is shown on target rows 1 and 2.
    EXPECT_EQ(scaler.draw_rows(pixels, {-4, 1}, palette, fresh.data(), 20), (RowSpan{1, 3}));
}

TEST(Frame, TooSmallBuffersAreRefusedNotOverrun) {
    FrameScaler scaler;
    scaler.configure(8, 6, 16, 12);
    const Palette32 palette = test_palette();
    const std::vector<uint8_t> short_pixels(8 * 6 - 1, 1);
    std::vector<uint32_t> target(16 * 12, kUntouched);
    EXPECT_TRUE(scaler.draw_rows(short_pixels, {0, 6}, palette, target.data(), 16).empty());
    const std::vector<uint8_t> pixels(8 * 6, 1);
    EXPECT_TRUE(scaler.draw_rows(pixels, {0, 6}, palette, target.data(), 15).empty());  // pitch below the width
    scaler.fill_bars(target.data(), 15, kBar);
    // The refused calls share one target, so this single look covers them together.
    EXPECT_TRUE(std::all_of(target.begin(), target.end(), [](uint32_t p) { return p == kUntouched; }));

    // A window with no area has no picture and draws nothing.
    scaler.configure(8, 6, 0, 0);
    EXPECT_TRUE(scaler.draw_rows(pixels, {0, 6}, palette, target.data(), 16).empty());
}

TEST(Frame, HelpersDrawEveryRowOnceInBands) {
    BandWorkers workers(3);
    for (const RowSpan rows : {RowSpan{0, 1200}, RowSpan{5, 7}, RowSpan{3, 4}, RowSpan{9, 9}}) {
        // The same workers serve all the rounds, so a band left over from an earlier run would
        // show up as an extra hit.
        for (int round = 0; round < 50; ++round) {
            // Bands may be drawn on several threads at once, hence the atomic counters. They are
            // locals captured by reference, so run must not return before its last band is done.
            std::vector<std::atomic<int>> hits(1300);
            std::atomic<int> calls{0};
            workers.run(rows, [&](RowSpan band) {
                EXPECT_FALSE(band.empty());
                ++calls;
                for (int y = band.begin; y < band.end; ++y) ++hits[static_cast<std::size_t>(y)];
            });
            for (int y = 0; y < 1300; ++y) ASSERT_EQ(hits[static_cast<std::size_t>(y)].load(), y >= rows.begin && y < rows.end ? 1 : 0) << y;
            EXPECT_LE(calls.load(), workers.bands());
        }
    }
}

}  // namespace
}  // namespace platform::host
