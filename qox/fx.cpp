// SPDX-License-Identifier: MIT
#include "qox/fx.h"

#include "graphics/draw.h"
#include "graphics/raster.h"
#include "qox/qox.h"
#include "qox/video.h"

namespace qox::fx {
namespace {

// Draws the GUI's edges, corners, title bar and shadowed text through vesa256 and video calls. The
// round frame and the title bar are straight lines joined by 5 x 5 masks stamped at the corners,
// and both kinds of mask run through one pixel loop. Colours handed to vesa256 are cut to their
// low byte here, and the line style set last stays in force after a routine returns.
uint8_t low8(uint16_t color) { return static_cast<uint8_t>(color); }

// Takes int because callers pass sums such as x1 + 5, which C++ computes as int. The colour is
// part of the line style, so the style is set again for each line.
void line(uint16_t color, int x1, int y1, int x2, int y2) {
    vesa256::SetLineStyle(low8(color), 0, 0, 0);
    vesa256::Line(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                  static_cast<int16_t>(y2));
}

// pixel_of turns a mask entry into a palette index, or a negative number to leave the pixel alone,
// so index 0 stays drawable. Entry 7 is row 1, column 2 and lands at (x + 3, y + 2).
template <class PixelOf>
void draw_square(int16_t x, int16_t y, const Mask& mask, PixelOf pixel_of) {
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            int color = pixel_of(mask[static_cast<std::size_t>(j * 5 + i)]);
            if (color >= 0)
                vesa256::PutPixel(static_cast<int16_t>(x + 1 + i), static_cast<int16_t>(y + 1 + j),
                                  static_cast<uint8_t>(color));
        }
}

}  // namespace

const Mask CornerTopLeft{3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 3, 3, 1, 0, 0, 3, 1, 0, 0, 0, 3, 1, 0, 0, 0};
const Mask CornerTopRight{3, 3, 3, 3, 3, 1, 2, 3, 3, 3, 0, 0, 2, 3, 3, 0, 0, 0, 2, 3, 0, 0, 0, 2, 3};
const Mask CornerBottomLeft{3, 1, 0, 0, 0, 3, 1, 0, 0, 0, 3, 3, 2, 0, 0, 3, 3, 3, 2, 2, 3, 3, 3, 3, 3};
const Mask CornerBottomRight{0, 0, 0, 2, 3, 0, 0, 0, 2, 3, 0, 0, 2, 3, 3, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
const Mask TitleTopLeft{0, 0, 0, 0, 0, 0, 0, 0, 81, 81, 0, 0, 45, 39, 39, 0, 45, 39, 33, 33, 0, 45, 39, 33, 0};
const Mask TitleTopRight{0, 0, 0, 0, 0, 81, 39, 0, 0, 0, 39, 39, 33, 0, 0, 25, 24, 39, 19, 0, 26, 25, 24, 232, 0};

void DrawBevel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t light, uint16_t dark) {
    line(light, x1, y1, x2, y1);
    line(light, x1, y1, x1, y2);
    line(dark, x2, y1, x2, y2);
    line(dark, x1, y2, x2, y2);
}

void DrawRoundFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t c1, uint16_t c2) {
    line(c1, x1 + 5, y1, x2 - 5, y1);
    line(c1, x1, y1 + 5, x1, y2 - 5);
    // The anchor lies one pixel up and left of the square: this one covers x1 to x1 + 4, and the
    // top line takes over at x1 + 5.
    DrawCorner(static_cast<int16_t>(x1 - 1), static_cast<int16_t>(y1 - 1), CornerTopLeft, c1, c2);
    DrawCorner(static_cast<int16_t>(x2 - 5), static_cast<int16_t>(y1 - 1), CornerTopRight, c1, c2);
    DrawCorner(static_cast<int16_t>(x1 - 1), static_cast<int16_t>(y2 - 5), CornerBottomLeft, c1, c2);
    DrawCorner(static_cast<int16_t>(x2 - 5), static_cast<int16_t>(y2 - 5), CornerBottomRight, c1, c2);
    line(c2, x2, y1 + 5, x2, y2 - 5);
    line(c2, x1 + 5, y2, x2 - 5, y2);
}

void DrawTitleBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const uint16_t face = qox::theme().TBColor;
    video::FillBox(static_cast<int16_t>(x1 + 3), static_cast<int16_t>(y1 + 6), static_cast<int16_t>(x2 - 1), y2, face);
    line(45, x1 + 5, y1, x2 - 5, y1);
    line(face, x1 + 3, y1 + 3, x2 - 3, y1 + 3);
    line(face, x1 + 2, y1 + 4, x2 - 2, y1 + 4);
    line(face, x1 + 1, y1 + 5, x2 - 1, y1 + 5);
    line(232, x2, y1 + 5, x2, y2);
    line(232, x1 + 1, y2, x2 - 1, y2);
    line(24, x1 + 1, y2 - 1, x2 - 1, y2 - 1);
    line(24, x2 - 1, y1 + 5, x2 - 1, y2);
    line(25, x1 + 1, y2 - 2, x2 - 1, y2 - 2);
    line(25, x2 - 2, y1 + 5, x2 - 2, y2 - 2);
    line(26, x1 + 1, y2 - 3, x2 - 1, y2 - 3);
    line(26, x1 + 1, y2 - 4, x2 - 1, y2 - 4);
    line(26, x2 - 2, y1 + 5, x2 - 2, y2 - 3);
    line(45, x1, y1 + 5, x1, y2);
    line(39, x1 + 5, y1 + 1, x2 - 5, y1 + 1);
    // The left shading overwrites the bottom rows and ends one pixel higher per column, which
    // mitres the corner: in row y2 - 2, columns x1 + 1 and x1 + 2 turn from 25 to 39 and 33.
    line(39, x1 + 1, y1 + 4, x1 + 1, y2 - 1);
    line(33, x1 + 3, y1 + 2, x2 - 3, y1 + 2);
    line(33, x1 + 2, y1 + 4, x1 + 2, y2 - 2);
    // The masks come last because they replace line ends: pixel (x1 + 1, y1 + 4) is 39 until this
    // mask makes it 45.
    DrawMask(static_cast<int16_t>(x1 - 1), static_cast<int16_t>(y1 - 1), TitleTopLeft);
    DrawMask(static_cast<int16_t>(x2 - 5), static_cast<int16_t>(y1 - 1), TitleTopRight);
}

void DrawCross(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t color) {
    line(color, x1 + 4, y1 + 4, x2 - 4, y2 - 4);
    line(color, x1 + 4, y2 - 4, x2 - 4, y1 + 4);
}

void DrawDoubleLine(int16_t x, int16_t y, int16_t w, uint16_t c1, uint16_t c2) {
    // w is a distance, not a count: x = 20 and w = 10 end at column 30.
    line(c1, x, y, x + w, y);
    line(c2, x, y + 1, x + w, y + 1);
}

void DrawShadowText(int16_t x, int16_t y, std::string_view text, uint16_t shadow, uint16_t color) {
    vesa256::SetLineStyle(0, 0, 0, 2);
    video::SetTextColor(low8(shadow));
    vesa256::MoveTo(static_cast<int16_t>(x + 2), static_cast<int16_t>(y + 2));
    video::OutText(text);
    // The text goes on second so that it covers the shadow where the two overlap.
    video::SetTextColor(low8(color));
    vesa256::SetLineStyle(low8(color), 0, 0, 0);
    vesa256::MoveTo(x, y);
    video::OutText(text);
}

void DrawMask(int16_t x, int16_t y, const Mask& mask) {
    draw_square(x, y, mask, [](uint16_t e) { return e == 0 ? -1 : int{low8(e)}; });
}

void DrawCorner(int16_t x, int16_t y, const Mask& mask, uint16_t c1, uint16_t c2) {
    const int face = low8(qox::theme().BTNFace), first = low8(c1), second = low8(c2);
    draw_square(x, y, mask, [&](uint16_t code) {
        // Code 3 and any other value fall to the default, which draw_square skips.
        switch (code) {
            case 0: return face;
            case 1: return first;
            case 2: return second;
            default: return -1;
        }
    });
}

}  // namespace qox::fx
