#pragma once
// The drawing state that every primitive draws with, and the primitives
// built on the raster writers.

#include <cstdint>

namespace vesa256 {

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

void SetLineStyle(uint8_t color, uint8_t style, uint8_t thickness, uint8_t write_mode);
void SetFillStyle(uint8_t color, uint8_t pattern, uint8_t write_mode);
void SaveDrawState(DrawState& rec);
void RestoreDrawState(const DrawState& rec);

// Fills the whole mode area in copy mode, whatever the viewport and the
// drawing state; afterwards PatternWord is solid.
void ClearScreen(uint8_t color);

void reset_draw_state();

}  // namespace vesa256
