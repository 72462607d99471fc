// SPDX-License-Identifier: MIT
// Draws a sample of what the graphics core can do in a 640 x 480 mode of
// the emulated PC and writes the screen to a PNG file (showcase.png unless
// named): fills in several write modes and patterns, lines, the palette and
// the default cursor shapes' colours. Needs no assets.
//
//   qox-showcase [OUTPUT.PNG]

#include <cmath>
#include <cstdio>
#include <string>

#include "graphics/vesa256.h"
#include "platform/dos/runtime.h"
#include "platform/host/headless/snapshot.h"
#include "platform/machine.h"
#include "tools/tool_main.h"
#include "tools/tool_options.h"

namespace {

void draw() {
    using namespace vesa256;
    // A gradient band from the colour cube.
    for (int x = 0; x < 640; ++x) {
        SetLineStyle(static_cast<uint8_t>(16 + (x * 216) / 640), 0, 1, 0);
        Line(static_cast<int16_t>(x), 0, static_cast<int16_t>(x), 59);
    }
    // The sixteen base colours and every fill pattern.
    for (int i = 0; i < 16; ++i) {
        SetFillStyle(static_cast<uint8_t>(i), 0, 0);
        Bar(static_cast<int16_t>(20 + i * 38), 80, static_cast<int16_t>(50 + i * 38), 120);
    }
    for (int p = 0; p < 14; ++p) {
        SetFillStyle(15, static_cast<uint8_t>(p), 0);
        Bar(static_cast<int16_t>(20 + p * 43), 140, static_cast<int16_t>(55 + p * 43), 190);
    }
    // A fan of lines, thin and thick, and XOR rectangles over them.
    for (int a = 0; a < 24; ++a) {
        const double t = a * 3.14159265358979 / 23;
        SetLineStyle(static_cast<uint8_t>(32 + a * 8), static_cast<uint8_t>(a % 8), a % 2 ? 3 : 1, 0);
        Line(160, 460, static_cast<int16_t>(160 + 140 * std::cos(t)), static_cast<int16_t>(460 - 230 * std::sin(t)));
    }
    for (int r = 0; r < 6; ++r) {
        SetFillStyle(0x55, 0, 1);
        Bar(static_cast<int16_t>(340 + r * 20), static_cast<int16_t>(220 + r * 20), static_cast<int16_t>(600 - r * 20),
            static_cast<int16_t>(460 - r * 20));
    }
    SetLineStyle(15, 0, 0, 0);
    SetFillStyle(15, 0, 0);
}

}  // namespace

static int run(int argc, char** argv) {
    qox_tools::standard_options(argc, argv,
        "usage: " QOX_TOOL_NAME " [OUTPUT.PNG]\n"
        "Draws a sample of the graphics core in a 640 x 480 mode of the emulated PC\n"
        "(write modes, fill patterns, lines, the palette) and writes the screen to\n"
        "OUTPUT.PNG (showcase.png). Needs no assets.\n");
    const std::string out = argc > 1 ? argv[1] : "showcase.png";
    platform::MachineConfig config;
    config.mouse_present = false;  // no cursor pictures needed
    platform::reset_machine(config);
    platform::host::ScreenPicture picture;
    const int code = platform::run_program([&] {
        vesa256::initialize();
        if (!vesa256::OpenGraphics(0, 0)) {
            std::fprintf(stderr, QOX_TOOL_NAME ": the emulated adapter refused 640 x 480\n");
            platform::halt(1);
        }
        draw();
        picture = platform::host::capture_screen();
    });
    if (code != 0) return code;
    std::string error;
    if (!platform::host::write_png(picture, out, error)) {
        std::fprintf(stderr, QOX_TOOL_NAME ": %s\n", error.c_str());
        return 1;
    }
    std::printf(QOX_TOOL_NAME ": wrote %s (640 x 480, 256 colours)\n", out.c_str());
    return 0;
}

int main(int argc, char** argv) {
    return qox_tools::guarded_main(QOX_TOOL_NAME, [&] { return run(argc, argv); });
}
