// SPDX-License-Identifier: MIT
#pragma once
// PNG files on the host, for snapshots and the developers' tools:
// indexed pictures read and written with their indices and palette exactly
// as they are, any other PNG read as 8-bit RGBA.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::png {

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    // Indexed: one palette index per pixel. Otherwise red, green, blue and
    // alpha per pixel. Rows from the top, packed.
    bool indexed = false;
    std::vector<uint8_t> pixels;
    // Indexed only: red, green, blue per entry, 1 to 256 entries.
    std::vector<uint8_t> palette;
};

// Pictures of more pixels than this are refused rather than allocated, and
// so are pictures whose rows need more bytes than 1032 times the file's size
// (the most deflate expands), however few their pixels.
inline constexpr std::size_t kMaxPixels = std::size_t{1} << 28;

// Reads a PNG. Palette pictures of 1, 2, 4 or 8 bits come out indexed, one
// byte per pixel; grey and true-colour ones, with or without alpha, of 8 or
// 16 bits, as 8-bit RGBA. False with a message when the file cannot be read.
[[nodiscard]] bool read_png(const std::string& path, Image& image, std::string& error);

// Writes an 8-bit indexed PNG: width x height indices, palette_entries RGB
// triples (1 to 256). The file is replaced as a whole (atomic_file.h): on
// failure whatever stood at path is left as it was.
[[nodiscard]] bool write_indexed_png(const std::string& path, uint32_t width, uint32_t height, const uint8_t* pixels,
                       const uint8_t* palette, int palette_entries, std::string& error);

}  // namespace platform::png
