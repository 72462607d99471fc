#pragma once
// The GUI's look: bevels, rounded frames, the shaded title bar, the close
// box cross, the double separator line and shadowed text. None of these
// hides the pointer; callers do.
//
// Colour arguments are theme values: only their low 8 bits are used, as
// everywhere else in the GUI.

#include <array>
#include <cstdint>
#include <string_view>

namespace qox::fx {

using Mask = std::array<uint16_t, 25>;

// Code masks of the rounded frame: 0 BTNFace, 1 first colour, 2 second, 3 untouched.
extern const Mask CornerTopLeft, CornerTopRight, CornerBottomLeft, CornerBottomRight;
// Colour masks of the title bar's top corners: palette indices, 0 untouched.
extern const Mask TitleTopLeft, TitleTopRight;

void DrawBevel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t light, uint16_t dark);
void DrawRoundFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t c1, uint16_t c2);
void DrawTitleBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void DrawCross(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t color);
void DrawDoubleLine(int16_t x, int16_t y, int16_t w, uint16_t c1, uint16_t c2);
void DrawShadowText(int16_t x, int16_t y, std::string_view text, uint16_t shadow, uint16_t color);
void DrawMask(int16_t x, int16_t y, const Mask& mask);
void DrawCorner(int16_t x, int16_t y, const Mask& mask, uint16_t c1, uint16_t c2);

}  // namespace qox::fx
