// SPDX-License-Identifier: MIT
// Writes the default desktop wallpaper, a 640 x 480 PCX picture in the
// default palette: a calm sea-green gradient, ordered-dithered between the
// levels of the palette's colour cube, with a soft diagonal weave.
//
//   mkwallpaper OUTPUT_DIRECTORY [FILE]

#include <cmath>
#include <cstdio>
#include <string>

#include "tools/tool_options.h"
#include "graphics/vesa256.h"
#include "tools/asset_canvas.h"
#include "tools/tool_main.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// 4 x 4 Bayer thresholds, 0..15.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Palette index of cube colour (r, g, b), each 0..5.
uint8_t cube(int r, int g, int b) { return static_cast<uint8_t>(16 + 36 * r + 6 * g + b); }

// One component in cube steps (0..5 as a real) dithered to a level.
int dither(double level, int x, int y) {
    const int base = static_cast<int>(std::floor(level));
    const double frac = level - base;
    const int step = frac * 16 > kBayer[y & 3][x & 3] + 0.5 ? 1 : 0;
    return std::min(5, std::max(0, base + step));
}

void draw_wallpaper() {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double t = static_cast<double>(y) / (kHeight - 1);
            const double u = static_cast<double>(x) / (kWidth - 1);
            // From a sea green at the top left to a deep teal at the bottom
            // right: calm, and apart from the blue title bars.
            const double weave = 0.18 * std::sin((x + y) * 0.045) * std::sin((x - y) * 0.045);
            const double green = 2.5 - 1.3 * t - 0.3 * u + weave;
            const double blue = 1.7 + 0.5 * u - 0.4 * t + weave;
            const double red = 0.2 + 0.3 * (1 - t);
            vesa256::PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y),
                              cube(dither(red, x, y), dither(green, x, y), dither(blue, x, y)));
        }
    }
}

}  // namespace

static int run(int argc, char** argv) {
    qox_tools::standard_options(argc, argv,
        "usage: mkwallpaper OUTPUT_DIRECTORY [FILE]\n"
        "Writes the default desktop wallpaper, a 640 x 480 PCX picture in the\n"
        "default palette, as FILE (wallpaper.pcx) in OUTPUT_DIRECTORY.\n");
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: mkwallpaper OUTPUT_DIRECTORY [FILE]\n");
        return 2;
    }
    const std::string file = argc == 3 ? argv[2] : "wallpaper.pcx";
    return qox_tools::with_canvas(argv[1], [&] {
        draw_wallpaper();
        vesa256::SavePcx(file.c_str(), 0, 0, kWidth, kHeight);
    });
}

int main(int argc, char** argv) {
    return qox_tools::guarded_main("mkwallpaper", [&] { return run(argc, argv); });
}
