// SPDX-License-Identifier: MIT
#pragma once
// The drawing state that every primitive draws with, and the primitives
// built on the raster writers.
//
// A line style above 7 or a fill pattern above 13 is taken modulo the size
// of its table (style 9 draws as style 1, pattern 14 as pattern 0), so no
// index reads outside the tables.

#include <array>
#include <cstdint>

namespace vesa256 {

// The drawing-state record as callers save it: six bytes, its fields named
// as the record is documented.
struct DrawState {
    uint8_t kind;       // kDrawOutline or kDrawFill: what Bar draws
    uint8_t color;      // DrawColor, a palette index 0 to 255
    uint8_t backColor;  // BackColor, drawn where a pattern bit is 0
    uint8_t style;      // the line style (0 to 7) or the fill pattern (0 to 13)
    uint8_t thickness;  // line thickness: 1 one pixel, above 1 three pixels
    uint8_t writeMode;  // the write mode, 0 copy to 8 transparent (see raster.h)
};

// DrawState::kind after SetLineStyle: Bar draws an outline.
constexpr uint8_t kDrawOutline = 1;
// DrawState::kind after SetFillStyle: Bar fills with the pattern.
constexpr uint8_t kDrawFill = 2;

// 16-pixel line patterns, first pixel in bit 15; 1 = DrawColor, 0 = BackColor.
inline constexpr std::array<uint16_t, 8> LineStyles{0xFFFF, 0xAAAA, 0x8888, 0x8080, 0xCCCC, 0xC0C0, 0x9924, 0x8610};

// 8 x 8 fill patterns, row 0 first; bit 7 is the leftmost pixel of each group
// of eight.
inline constexpr std::array<std::array<uint8_t, 8>, 14> FillPatterns{{
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
}};

// Lines and Bar outlines from now on: DrawColor color, BackColor 0, line
// style style (an index into LineStyles), thickness (lines: 0 and 1 one
// pixel, above three pixels; Bar outlines: 1 one pixel, any other three) and the write mode (0 copy, 1 XOR,
// 2 OR, 3 AND, 4 to 7 the same with NOT colour, 8 transparent).
void SetLineStyle(uint8_t color, uint8_t style, uint8_t thickness, uint8_t write_mode);
// Bar fills from now on: DrawColor color, BackColor 0 (drawn under the
// pattern's 0-bits), pattern (an index into FillPatterns) and the write mode
// as in SetLineStyle. The thickness is kept.
void SetFillStyle(uint8_t color, uint8_t pattern, uint8_t write_mode);
// Copies the drawing state (kind, colours, style, thickness, write mode)
// into rec, so that a routine can restore it when it is done.
void SaveDrawState(DrawState& rec);
// Makes rec the drawing state again, as SaveDrawState recorded it; any
// values are accepted (styles and patterns wrap as said above).
void RestoreDrawState(const DrawState& rec);

// Sets the current position, viewport-relative; nothing is drawn.
void MoveTo(int16_t x, int16_t y);
// The current position's x, as MoveTo or Line left it.
int16_t GetX();
// The current position's y, as MoveTo or Line left it.
int16_t GetY();

// A line in the line style, thickness and write mode, both ends included,
// viewport-relative and clipped when clipping is on; the first end point
// becomes the current position.
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The rectangle with these corners (in any order), viewport-relative and
// inclusive: after SetLineStyle its outline (each pixel once, so XOR twice
// restores the screen), after SetFillStyle filled with the pattern, clipped
// when clipping is on.
void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// The pieces Line and Bar are made of. They draw with the PatternWord as
// it stands (Line and Bar load it from the style first).

// Row y from x1 to x2 inclusive (x1 <= x2, else nothing), viewport-relative,
// cut at the viewport's edges even with clipping off; the pattern continues
// as if the cut-off pixels had been drawn.
void HLine(int16_t x1, int16_t x2, int16_t y);
// Column x from y1 to y2 inclusive (y1 <= y2, else nothing), viewport-
// relative, cut at the viewport's edges even with clipping off.
void VLine(int16_t x, int16_t y1, int16_t y2);
// A one-pixel line between viewport-relative end points, both included,
// clipped to the viewport when clipping is on.
void ThinLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// A three-pixel line: ThinLine three times, shifted one pixel across the
// line's major axis each way, each starting the line style afresh.
void ThickLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// A one-pixel line between absolute screen points, both included, without
// viewport clipping; pixels off the screen are dropped.
void BresenhamLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Fills the whole mode area in copy mode, whatever the viewport and the
// drawing state; afterwards PatternWord is solid.
void ClearScreen(uint8_t color);

// Back to program start: no kind, style 0, thickness 0, position (0, 0).
// For tests.
void reset_draw_state();

}  // namespace vesa256
