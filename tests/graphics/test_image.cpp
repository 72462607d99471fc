#include <gtest/gtest.h>

#include <array>
#include <cstring>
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

// An image block in static storage with room for `capacity` pixels.
struct LocalBlock {
    alignas(8) std::array<uint8_t, 512> bytes{};
    ImageBlock* get() { return reinterpret_cast<ImageBlock*>(bytes.data()); }
    LocalBlock(int16_t w, int16_t h, uint16_t size = 512) {
        get()->Size = size;
        get()->Width = w;
        get()->Height = h;
    }
    uint8_t& at(int x, int y) { return get()->Pixels()[y * get()->Width + x]; }
};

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
