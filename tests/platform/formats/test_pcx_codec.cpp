// SPDX-License-Identifier: MIT
#include "platform/formats/pcx_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform::pcx {
namespace {

// Every named field lands where parse_header reads it back, and nothing
// else of the 128 bytes is written.
TEST(PcxCodec, WriteHeaderIsTheInverseOfParseHeader) {
    HeaderFields f;
    f.manufacturer = 10;
    f.version = 5;
    f.encoding = 1;
    f.bits_per_pixel = 8;
    f.xmin = -3;
    f.ymin = 7;
    f.xmax = 0x1234;
    f.ymax = -1;
    f.horizontal_dpi = 72;
    f.vertical_dpi = 0xBEEF;
    for (std::size_t i = 0; i < f.colors16.size(); ++i) f.colors16[i] = static_cast<uint8_t>(200 + i);
    f.planes = 1;
    f.bytes_per_line = 0x0102;
    f.palette_info = 2;
    f.screen_width = 640;
    f.screen_height = 480;
    const Header h = write_header(f);
    const HeaderFields back = parse_header(h);
    EXPECT_EQ(back.xmin, -3);
    EXPECT_EQ(back.ymax, -1);
    EXPECT_EQ(back.xmax, 0x1234);
    EXPECT_EQ(back.vertical_dpi, 0xBEEF);
    EXPECT_EQ(back.colors16, f.colors16);
    EXPECT_EQ(back.bytes_per_line, 0x0102);
    EXPECT_EQ(back.screen_height, 480);
    EXPECT_EQ(write_header(back), h);
    EXPECT_EQ(h[64], 0);
    for (std::size_t i = 74; i < kHeaderBytes; ++i) EXPECT_EQ(h[i], 0) << i;
}

// Padded rows get one byte of colour 0 after an odd width, and the file
// still decodes to the pixels alone; even widths are left as they are.
TEST(PcxCodec, EncodeFilePadsOddRowsOnlyWhenAsked) {
    struct Case {
        int16_t width;
        RowPadding padding;
        uint16_t bytes_per_line;
    };
    const Case cases[] = {
        {5, RowPadding::kNone, 5},
        {5, RowPadding::kEven, 6},
        {6, RowPadding::kEven, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const int16_t height = 3;
        std::vector<uint8_t> pixels(std::size_t(c.width) * height);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(0xC0 + i);
        PaletteBytes palette{};
        palette[5] = 99;
        const std::vector<uint8_t> file = encode_file(pixels, c.width, height, palette, {.padding = c.padding});
        Picture picture;
        ASSERT_EQ(decode_file(file, picture), DecodeStatus::kOk);
        EXPECT_EQ(picture.header.bytes_per_line, c.bytes_per_line);
        EXPECT_EQ(picture.pixels, pixels);
        EXPECT_TRUE(picture.has_palette);
        EXPECT_EQ(picture.palette, palette);
        EXPECT_FALSE(picture.truncated);
        // Every pixel is a high byte, so each row is width count-value pairs,
        // and a pad byte of 0 stands for itself.
        const std::size_t row_bytes = 2u * c.width + (c.bytes_per_line - c.width);
        EXPECT_EQ(file.size(), kHeaderBytes + row_bytes * height + kTrailerBytes);
        if (c.bytes_per_line != c.width) {
            EXPECT_EQ(file[kHeaderBytes + row_bytes - 1], 0);
        }
    }
}

}  // namespace
}  // namespace platform::pcx
