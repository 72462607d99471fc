#pragma once
// The viewport, clipping of rectangles and lines against it, and the raster
// writers that put pixels, horizontal and vertical runs into video memory
// through the bank window, with the write mode and pattern.
//
// Off-screen rule: the raster writers (PlotPixel, HSpan, VSpan) draw only
// what lies inside the mode's screen (0..LastColumn, 0..LastRow), reading
// coordinates as signed. Pixels cut away still consume their pattern bits,
// as if drawn into nothing, so a run partly off the screen shows the same
// pattern as one fully on it. A run with x1 > x2 (or y1 > y2) draws
// nothing and leaves PatternWord alone. GetPixel off the screen is 0.

#include <cstdint>

namespace vesa256 {

struct ViewportRec {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
    bool clip;
};

struct RasterState {
    int16_t ViewLeft = 0, ViewTop = 0, ViewRight = 0, ViewBottom = 0;
    int16_t ViewHeight = 0;
    bool ViewClip = false;
    uint8_t DrawColor = 0;
    uint8_t BackColor = 0;
    uint8_t WriteMode = 0;
    uint8_t BaseMode = 0;
    uint8_t InvertColors = 0;
    uint16_t PatternWord = 0;
};

inline constexpr uint16_t kSolidPattern = 0xFFFF;

const RasterState& raster_state();

// Raster-state setters for the drawing-state operations.
void SetRasterColors(uint8_t draw_color, uint8_t back_color);
void SetRasterWriteMode(uint8_t write_mode);
void SetPatternWord(uint16_t pattern);

void SetViewport(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip);
void GetViewport(ViewportRec& rec);
void SetViewportRec(const ViewportRec& rec);
void ResetViewport();

void SortRect(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);
void NormalizeRect(int16_t& x, int16_t& y, int16_t& w, int16_t& h);
bool ClipRect(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);
bool ClipLine(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);

void PutPixel(int16_t x, int16_t y, uint8_t color);
void PutPixelClip(int16_t x, int16_t y, uint8_t color, bool clip);
uint8_t GetPixel(int16_t x, int16_t y);
int32_t PixelOffset(int16_t x, int16_t y);

void PlotPixel(int16_t x, int16_t y, uint8_t color);
void HSpan(int16_t x1, int16_t x2, int16_t y);
void VSpan(int16_t x, int16_t y1, int16_t y2);
// HSpan (x1, x2, y) for every row y from y1 to y2, PatternWord being set
// before each row to the byte row_patterns[y & 7] in both halves: a pattern
// fill anchored to the screen's rows, with the same pixels, bank switches
// and final PatternWord as that loop, in one call.
void fill_rows(int16_t x1, int16_t x2, int16_t y1, int16_t y2, const uint8_t* row_patterns);

void reset_raster_state();

}  // namespace vesa256
