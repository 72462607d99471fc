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
    uint8_t kind;
    uint8_t color;
    uint8_t backColor;
    uint8_t style;
    uint8_t thickness;
    uint8_t writeMode;
};

constexpr uint8_t kDrawOutline = 1;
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

void SetLineStyle(uint8_t color, uint8_t style, uint8_t thickness, uint8_t write_mode);
void SetFillStyle(uint8_t color, uint8_t pattern, uint8_t write_mode);
void SaveDrawState(DrawState& rec);
void RestoreDrawState(const DrawState& rec);

void MoveTo(int16_t x, int16_t y);
int16_t GetX();
int16_t GetY();

// Viewport-relative; the first end point becomes the current position.
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// An outline (DrawKind 1) or a pattern fill, viewport-relative corners.
void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// The pieces Line and Bar are made of. HLine and VLine (x1 <= x2, y1 <= y2)
// are cut at the viewport's edges even with clipping off; ThinLine and
// ThickLine take viewport-relative points, BresenhamLine absolute ones.
void HLine(int16_t x1, int16_t x2, int16_t y);
void VLine(int16_t x, int16_t y1, int16_t y2);
void ThinLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void ThickLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void BresenhamLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Fills the whole mode area in copy mode, whatever the viewport and the
// drawing state; afterwards PatternWord is solid.
void ClearScreen(uint8_t color);

void reset_draw_state();

}  // namespace vesa256
