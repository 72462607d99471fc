// SPDX-License-Identifier: MIT
// Writes the programs' desktop icons as WOB files, drawn here in the default
// palette: each a small picture of the program, the GUI programs in a QOX
// window (title bar in the theme's blue, grey body, light and dark edges),
// the text-mode installer as its blue console. The build turns them into
// the menu's PNG icons with `pcxtool wobtopng --size N`, so the shapes keep
// to even pixels where they can: the 16-pixel icon is every second pixel.
//
//   mkicons OUTPUT_DIRECTORY    writes qox-wobedit.wob, qox-keyboard.wob,
//                               qox-sinewave.wob and qox-setup.wob

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "demos/wob.h"
#include "platform/host/atomic_file.h"
#include "tools/tool_main.h"
#include "tools/tool_options.h"

namespace {

namespace wob = qox::wob;

// Default-palette indices.
enum Colour : uint8_t {
    kBlack = 0,
    kBlue = 1,
    kGreen = 2,
    kCyan = 3,
    kRed = 4,
    kMagenta = 5,
    kBrown = 6,
    kLightGrey = 7,
    kDarkGrey = 8,
    kLightBlue = 9,
    kLightGreen = 10,
    kLightCyan = 11,
    kLightRed = 12,
    kLightMagenta = 13,
    kYellow = 14,
    kWhite = 15,
    kTitleBlue = 32,  // the default theme's title bar
    kOrange = 214,
};

// Pixels from (1, 1) to (32, 32), as the icon addresses them; whatever
// lies outside is dropped.
class Canvas {
public:
    void pixel(int x, int y, uint8_t colour) {
        if (x >= 1 && x <= wob::kIconSize && y >= 1 && y <= wob::kIconSize) icon_.at(x, y) = colour;
    }
    void bar(int x1, int y1, int x2, int y2, uint8_t colour) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) pixel(x, y, colour);
    }
    const wob::Icon& icon() const { return icon_; }

private:
    wob::Icon icon_;
};

// A QOX window over the whole icon: light top and left edge, dark bottom
// and right, a title bar with its close box; the body is (3, 9) to (30, 30).
void window(Canvas& c) {
    c.bar(1, 1, 32, 32, kLightGrey);
    c.bar(1, 1, 32, 2, kWhite);
    c.bar(1, 1, 2, 32, kWhite);
    c.bar(1, 31, 32, 32, kDarkGrey);
    c.bar(31, 1, 32, 32, kDarkGrey);
    c.bar(3, 3, 30, 6, kTitleBlue);
    c.bar(25, 3, 28, 6, kLightGrey);
    c.pixel(26, 4, kBlack);
    c.pixel(27, 5, kBlack);
    c.pixel(27, 4, kBlack);
    c.pixel(26, 5, kBlack);
}

// The icon editor: a grid of cells with a painted diagonal and border, and
// the palette strip beside it.
wob::Icon wobedit_icon() {
    Canvas c;
    window(c);
    c.bar(3, 9, 22, 28, kWhite);
    const uint8_t cells[5][5] = {
        {kLightCyan, kLightCyan, kLightCyan, kLightCyan, kLightCyan},
        {kLightCyan, kBlue, kBlack, kBlack, kRed},
        {kLightCyan, kBlack, kBlue, kBlack, kRed},
        {kLightCyan, kBlack, kBlack, kBlue, kRed},
        {kRed, kRed, kRed, kRed, kRed},
    };
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column) {
            const int x = 4 + 4 * column, y = 10 + 4 * row;
            c.bar(x, y, x + 2, y + 2, cells[row][column]);
        }
    const uint8_t strip[] = {kRed, kOrange, kYellow, kLightGreen, kGreen, kLightCyan, kLightBlue, kBlue, kMagenta,
                             kLightMagenta};
    for (int i = 0; i < 10; ++i) c.bar(25, 9 + 2 * i, 28, 10 + 2 * i, strip[i]);
    return c.icon();
}

// The tone keyboard: white keys with black ones between, and a note.
wob::Icon keyboard_icon() {
    Canvas c;
    window(c);
    // Two quavers on a beam over the keys.
    for (int x : {11, 19}) {
        c.bar(x - 3, 13, x, 15, kBlack);
        c.bar(x - 4, 14, x - 4, 14, kBlack);
        c.bar(x - 1, 9, x, 14, kBlack);
    }
    c.bar(10, 9, 20, 10, kBlack);
    c.bar(3, 17, 30, 30, kBlack);
    for (int key = 0; key < 7; ++key) c.bar(4 + 4 * key, 17, 6 + 4 * key, 29, kWhite);
    for (int key : {0, 1, 3, 4, 5}) c.bar(6 + 4 * key, 17, 7 + 4 * key, 24, kBlack);
    return c.icon();
}

// The sine wave demonstration: one period in yellow over grey axes on black.
wob::Icon sinewave_icon() {
    Canvas c;
    window(c);
    c.bar(3, 9, 30, 30, kBlack);
    c.bar(3, 19, 30, 20, kDarkGrey);
    c.bar(5, 9, 6, 30, kDarkGrey);
    for (int x = 5; x <= 30; ++x) {
        const double phase = 2 * std::numbers::pi * (x - 5) / 26.0;
        const int y = 19 - static_cast<int>(std::lround(8 * std::sin(phase)));
        c.bar(x, y, x + 1, y + 1, kYellow);
    }
    return c.icon();
}

// The installer: its blue console with a title line, a few lines of text
// and a bar of copied files.
wob::Icon setup_icon() {
    Canvas c;
    c.bar(1, 1, 32, 32, kBlue);
    c.bar(1, 1, 32, 4, kLightGrey);
    c.bar(3, 1, 20, 2, kBlack);
    for (int line = 0; line < 4; ++line) {
        const int y = 7 + 4 * line;
        const int length = line % 2 == 0 ? 22 : 16;
        c.bar(3, y, 2 + length, y + 1, line == 0 ? kYellow : kWhite);
    }
    c.bar(3, 25, 30, 30, kLightCyan);
    c.bar(5, 27, 28, 28, kBlue);
    c.bar(5, 27, 20, 28, kYellow);
    return c.icon();
}

struct IconFile {
    const char* name;
    wob::Icon (*draw)();
};

const IconFile kIcons[] = {
    {"qox-wobedit.wob", wobedit_icon},
    {"qox-keyboard.wob", keyboard_icon},
    {"qox-sinewave.wob", sinewave_icon},
    {"qox-setup.wob", setup_icon},
};

constexpr char kHelp[] =
    "usage: mkicons OUTPUT_DIRECTORY\n"
    "Writes the programs' desktop icons as WOB files: qox-wobedit.wob,\n"
    "qox-keyboard.wob, qox-sinewave.wob and qox-setup.wob.\n";

int run(int argc, char** argv) {
    qox_tools::standard_options(argc, argv, kHelp);
    if (argc != 2) {
        std::fputs(kHelp, stderr);
        return 1;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (const IconFile& icon : kIcons) {
        const std::string path = (dir / icon.name).string();
        std::string error;
        if (!platform::host::replace_file(path, wob::encode_file(icon.draw()), error)) {
            std::fprintf(stderr, "mkicons: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return qox_tools::guarded_main("mkicons", [&] { return run(argc, argv); });
}
