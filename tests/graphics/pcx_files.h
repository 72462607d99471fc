// SPDX-License-Identifier: MIT
#pragma once
// Writes small PCX pictures for tests: version 5, 8 bits, one plane, run
// encoded, with the default palette of the graphics core as its trailer.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/palette.h"

namespace test_pcx {

inline void write(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
                  const vesa256::Palette* palette = nullptr) {
    std::vector<uint8_t> out(128, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    const auto put16 = [&](std::size_t at, int v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(8, width - 1);
    put16(10, height - 1);
    out[65] = 1;
    put16(66, width + (width & 1));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width + (width & 1); ++x) {
            const uint8_t p = x < width ? pixels[static_cast<std::size_t>(y * width + x)] : 0;
            if (p >= 0xC0) out.push_back(0xC1);
            out.push_back(p);
        }
    }
    out.push_back(12);
    vesa256::Palette pal{};
    if (palette) {
        pal = *palette;
    } else {
        // The default palette, as the graphics core builds it.
        for (int i = 0; i < 16; ++i) {
            pal[i * 3] = vesa256::BaseColors[i].red;
            pal[i * 3 + 1] = vesa256::BaseColors[i].green;
            pal[i * 3 + 2] = vesa256::BaseColors[i].blue;
        }
        for (int i = 0; i < 240; ++i) {
            pal[(16 + i) * 3] = static_cast<uint8_t>((i / 36) % 6 * 51);
            pal[(16 + i) * 3 + 1] = static_cast<uint8_t>((i / 6) % 6 * 51);
            pal[(16 + i) * 3 + 2] = static_cast<uint8_t>(i % 6 * 51);
        }
    }
    out.insert(out.end(), pal.begin(), pal.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                static_cast<std::streamsize>(out.size()));
}

// A w x h cursor: outline colour 17 around a body of colour `body`.
inline std::vector<uint8_t> cursor_pixels(int w, int h, uint8_t body = 15) {
    std::vector<uint8_t> p(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            p[static_cast<std::size_t>(y * w + x)] = edge ? 17 : (x + y) % 3 == 0 ? 0 : body;
        }
    return p;
}

}  // namespace test_pcx
