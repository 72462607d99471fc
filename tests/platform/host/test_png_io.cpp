// SPDX-License-Identifier: MIT
#include "platform/host/png_io.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace platform::png {
namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<uint32_t>(crc32(0, &out[start], static_cast<uInt>(out.size() - start))));
}

// A well-formed PNG header for width x height 8-bit indexed pixels, with
// a palette and an IDAT of `idat` bytes of deflate data.
std::vector<uint8_t> indexed_png(uint32_t width, uint32_t height, const std::vector<uint8_t>& idat) {
    std::vector<uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    chunk(file, "IHDR", ihdr);
    chunk(file, "PLTE", std::vector<uint8_t>(6, 0x80));
    chunk(file, "IDAT", idat);
    chunk(file, "IEND", {});
    return file;
}

class PngReadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.enter("qox_png")); }
    void TearDown() override { dir_.remove(); }
    static void write(const char* name, const std::vector<uint8_t>& bytes) {
        std::FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    qox_test::TempDir dir_;
};

// A file of a few dozen bytes that promises 16000 x 16000 pixels is refused
// before a quarter of a gigabyte is taken for them (found by fuzz_png),
// while a real picture that deflate packed as tightly as it can is read.
TEST_F(PngReadTest, PicturesLargerThanTheirDataAreRefusedBeforeAllocating) {
    write("promise.png", indexed_png(16000, 16000, {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
    Image image;
    std::string error;
    EXPECT_FALSE(read_png("promise.png", image, error));
    EXPECT_EQ(error, "promise.png: the picture is larger than its data can hold");
    EXPECT_TRUE(image.pixels.empty());

    const std::vector<uint8_t> zeros(std::size_t{4000} * 4000, 0);
    const std::vector<uint8_t> palette(3, 0);
    ASSERT_TRUE(write_indexed_png("zeros.png", 4000, 4000, zeros.data(), palette.data(), 1, error)) << error;
    ASSERT_TRUE(read_png("zeros.png", image, error)) << error;
    EXPECT_EQ(image.width, 4000u);
    EXPECT_EQ(image.pixels, zeros);
}

}  // namespace
}  // namespace platform::png
