// SPDX-License-Identifier: MIT
#pragma once
// The GUI's look: bevels, rounded frames, the shaded title bar, the close
// box cross, the double separator line and shadowed text. None of these
// hides the pointer; callers do.
//
// Colour arguments are theme values: only their low 8 bits are used, as
// everywhere else in the GUI. Coordinates are viewport-relative (the GUI
// keeps the viewport at the whole screen, so they are screen pixels), and
// every line is solid, one pixel wide, in copy mode: each routine leaves
// that line style set.
//
// Palette entries the routines use as they are, whatever the theme: the
// title bar's shading 24, 25, 26, 33, 39, 45, 81 and 232 (with the default
// palette a blue bar, lighter at top and left, black outer edge at right and
// bottom). A wallpaper that brings its own palette changes them.

#include <array>
#include <cstdint>
#include <string_view>

namespace qox::fx {

// A 5 x 5 pixel mask, rows top to bottom, each left to right. It is drawn
// into the square whose top-left pixel is the anchor plus (1, 1).
using Mask = std::array<uint16_t, 25>;

// Code masks of the rounded frame: 0 BTNFace, 1 first colour, 2 second, 3 untouched.
extern const Mask CornerTopLeft, CornerTopRight, CornerBottomLeft, CornerBottomRight;
// Colour masks of the title bar's top corners: palette indices, 0 untouched.
extern const Mask TitleTopLeft, TitleTopRight;

// The rectangle's edges, corners inclusive: top and left in light, then
// right and bottom in dark (so the top-right and bottom-left corner pixels
// are dark). Light first looks raised, dark first sunken.
void DrawBevel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t light, uint16_t dark);
// A frame with rounded corners around the box (x1, y1)-(x2, y2): top and
// left edges in c1, right and bottom in c2, the corners drawn from the
// Corner masks (their inner pixels in BTNFace). The face inside is left to
// the caller.
void DrawRoundFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t c1, uint16_t c2);
// A window's title bar from (x1, y1) to (x2, y2), y2 being y1 + 25 for a
// window: a TBColor face, shaded edges in the fixed entries above, rounded
// top corners (the pixels they cut off keep what was there), straight
// bottom corners.
void DrawTitleBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The close box's X: the two diagonals of the box (x1, y1)-(x2, y2) inset by
// 4 pixels on every side, (x1 + 4, y1 + 4) to (x2 - 4, y2 - 4) and then
// (x1 + 4, y2 - 4) to (x2 - 4, y1 + 4), both ends included. For the window's
// 16 x 16 box from (100, 100) to (115, 115) that is (104, 104)-(111, 111)
// and (104, 111)-(111, 104): an X of 8 x 8 pixels in the box's middle.
void DrawCross(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t color);
// The menu's separator: (x, y) to (x + w, y) in c1 and the row below it,
// (x, y + 1) to (x + w, y + 1), in c2.
void DrawDoubleLine(int16_t x, int16_t y, int16_t w, uint16_t c1, uint16_t c2);
// Text with a drop shadow, as video::OutText places it: the shadow in shadow
// with its origin at (x + 2, y), then the text in color at (x, y - 2).
// Leaves the text colour and the line colour at color.
void DrawShadowText(int16_t x, int16_t y, std::string_view text, uint16_t shadow, uint16_t color);
// A colour mask anchored at (x, y): each non-zero entry is plotted as that
// palette index, 0 entries leave the pixel alone.
void DrawMask(int16_t x, int16_t y, const Mask& mask);
// A code mask anchored at (x, y): code 0 plots BTNFace, 1 plots c1, 2
// plots c2, 3 leaves the pixel alone.
void DrawCorner(int16_t x, int16_t y, const Mask& mask, uint16_t c1, uint16_t c2);

}  // namespace qox::fx
