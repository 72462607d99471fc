// SPDX-License-Identifier: MIT
#pragma once
// The viewport, clipping of rectangles and lines against it, and the raster
// writers that put pixels, horizontal and vertical runs into video memory
// through the bank window, with the write mode and pattern.
//
// Coordinates: the viewport operations, PutPixel, PutPixelClip, GetPixel,
// ClipRect and ClipLine take coordinates relative to the viewport's
// top-left corner; the raster writers PlotPixel, HSpan and VSpan take
// absolute screen pixels and do no clipping against the viewport. Both
// are signed 16-bit, x to the right and y downwards.
//
// Write modes (WriteMode), each pixel's colour being DrawColor where the
// pattern bit is 1 and BackColor where it is 0 (a solid run is DrawColor
// throughout, PlotPixel uses the colour it is given):
//   0 copy: the colour;  1 XOR, 2 OR, 3 AND: the old pixel combined with it;
//   4 to 7: as 0 to 3 with the colour complemented (NOT colour);
//   8 transparent: PlotPixel leaves the pixel when the colour equals
//     BackColor; a solid HSpan draws nothing when DrawColor is 0; patterned
//     runs and VSpan draw the 1-bits in DrawColor (0 included) and leave the
//     pixels under 0-bits.
// Modes 9 to 255: HSpan draws nothing; PlotPixel and VSpan go by WriteMode
// AND 0Bh (0 copy, 8 transparent, 1 XOR, 2 OR, anything else AND) with the
// colours complemented when bit 2 is set. These are the numbers of
// ImageMode too.
//
// Patterns: for each pixel of a run (left to right, top to bottom) the
// 16-bit PatternWord is rotated left by one bit and the bit that left the
// top chooses the colour. HSpan keeps the rotated word, so the next run
// continues the pattern; VSpan starts from PatternWord every time and
// leaves it alone. kSolidPattern is never rotated.
//
// Off-screen rule: the raster writers (PlotPixel, HSpan, VSpan) draw only
// what lies inside the mode's screen (0..LastColumn, 0..LastRow), reading
// coordinates as signed. Pixels cut away still consume their pattern bits,
// as if drawn into nothing, so a run partly off the screen shows the same
// pattern as one fully on it. A run with x1 > x2 (or y1 > y2) draws
// nothing and leaves PatternWord alone. GetPixel off the screen is 0.

#include <cstdint>

namespace vesa256 {

// The viewport as callers save and restore it (GetViewport,
// SetViewportRec): absolute screen corners, both inclusive.
struct ViewportRec {
    int16_t left;  // ViewLeft
    int16_t top;  // ViewTop
    int16_t right;  // ViewRight
    int16_t bottom;  // ViewBottom
    bool clip;  // ViewClip: drawing outside the viewport is suppressed
};

// Module state of the viewport and of the raster writers; read-only outside
// raster.cpp (the drawing-state operations set it through the setters).
struct RasterState {
    // The viewport's corners in absolute screen pixels, inclusive.
    int16_t ViewLeft = 0, ViewTop = 0, ViewRight = 0, ViewBottom = 0;
    int16_t ViewHeight = 0;  // ViewBottom - ViewTop + 1
    bool ViewClip = false;  // true: nothing is drawn outside the viewport
    uint8_t DrawColor = 0;  // colour of pattern 1-bits and of solid runs
    uint8_t BackColor = 0;  // colour of pattern 0-bits
    uint8_t WriteMode = 0;  // 0 to 8, see the header's rules
    uint8_t BaseMode = 0;  // WriteMode AND 0Bh
    uint8_t InvertColors = 0;  // bit 2 of WriteMode: 1 complements the colours
    uint16_t PatternWord = 0;  // the run pattern, first pixel in bit 15
};

// The pattern of a solid run: every pixel DrawColor.
inline constexpr uint16_t kSolidPattern = 0xFFFF;

// The viewport and raster state, for reading.
const RasterState& raster_state();

// Sets DrawColor and BackColor (palette indices).
void SetRasterColors(uint8_t draw_color, uint8_t back_color);
// Sets WriteMode and the BaseMode and InvertColors worked out from it.
void SetRasterWriteMode(uint8_t write_mode);
// Sets PatternWord, the pattern of the next run.
void SetPatternWord(uint16_t pattern);

// Sets the viewport from two opposite corners in absolute screen pixels,
// given in either order; the corners are kept on the usable screen (left
// and top at least 0, right and bottom at most GetMaxX and GetMaxY). A
// viewport placed wholly off the screen ends with its left edge right of
// its right edge and accepts no pixel. clip: suppress drawing outside it.
void SetViewport(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip);
// Copies the viewport into rec.
void GetViewport(ViewportRec& rec);
// SetViewport with the record's corners and clip flag.
void SetViewportRec(const ViewportRec& rec);
// The whole usable screen with clipping on: SetViewport(0, 0, GetMaxX(),
// GetMaxY(), true).
void ResetViewport();

// Orders two corners: swaps x1 and x2 when x1 > x2, y1 and y2 when y1 > y2.
void SortRect(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);
// A corner and a signed size made positive: a width of 0 or less means the
// rectangle extends to the left, so x becomes x + w and w becomes -w; the
// same for y and h.
void NormalizeRect(int16_t& x, int16_t& y, int16_t& w, int16_t& h);
// Viewport-relative corners in, sorted absolute corners out, cut to the
// viewport while clipping is on. False, leaving the arguments unchanged,
// when the rectangle lies wholly outside; with clipping off always true.
bool ClipRect(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);
// Viewport-relative end points in, absolute end points of the visible piece
// out, in the caller's order (Cohen-Sutherland, each cut point rounded to
// the nearest pixel, halves away from zero). False when nothing of the line
// is visible; with clipping off always true, the points only moved by the
// viewport's origin.
bool ClipLine(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);

// One pixel at viewport-relative (x, y) in the write mode, clipped when
// ViewClip is on.
void PutPixel(int16_t x, int16_t y, uint8_t color);
// PutPixel with the clipping given by clip instead of ViewClip.
void PutPixelClip(int16_t x, int16_t y, uint8_t color, bool clip);
// The palette index at viewport-relative (x, y); 0 outside a clipping
// viewport and off the screen, like a pixel of colour 0.
uint8_t GetPixel(int16_t x, int16_t y);
// y * BytesPerLine + x, both taken as signed: the linear video-memory
// address of absolute pixel (x, y), for the image span routines.
int32_t PixelOffset(int16_t x, int16_t y);

// One pixel at absolute (x, y) in the write mode; not clipped to the
// viewport.
void PlotPixel(int16_t x, int16_t y, uint8_t color);
// The pixels x1 to x2, inclusive, of absolute row y, in the write mode and
// pattern; the pattern goes on from where the last run left it. Not
// clipped to the viewport; x1 > x2 draws nothing.
void HSpan(int16_t x1, int16_t x2, int16_t y);
// The pixels y1 to y2, inclusive, of absolute column x, in the write mode
// and pattern, starting from PatternWord each time. Not clipped to the
// viewport; y1 > y2 draws nothing.
void VSpan(int16_t x, int16_t y1, int16_t y2);
// HSpan (x1, x2, y) for every row y from y1 to y2, PatternWord being set
// before each row to the byte row_patterns[y & 7] in both halves: a pattern
// fill anchored to the screen's rows, with the same pixels, bank switches
// and final PatternWord as that loop, in one call.
void fill_rows(int16_t x1, int16_t x2, int16_t y1, int16_t y2, const uint8_t* row_patterns);

// Viewport and raster state back to program start (all zero, clipping
// off). For tests.
void reset_raster_state();

}  // namespace vesa256
