#pragma once
// The program-side palette (8-bit components) and the DAC (6-bit), written
// only when the two differ visibly.

#include <array>
#include <cstdint>

namespace vesa256 {

using Palette = std::array<uint8_t, 768>;

struct Rgb {
    uint8_t red, green, blue;
};

extern const std::array<Rgb, 16> BaseColors;

// The shared palette, 256 entries of red, green, blue.
Palette& PaletteBuffer();

void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void LoadPaletteBuffer(const uint8_t* source);
void ApplyPalette();
void DefaultPalette();
void SetDacPalette(const uint8_t* source);
void GetDacPalette(uint8_t* destination);
bool PalettesMatch(const uint8_t* a, const uint8_t* b);

void reset_palette_state();

}  // namespace vesa256
