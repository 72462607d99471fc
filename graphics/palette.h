// SPDX-License-Identifier: MIT
#pragma once
// The program-side palette (8-bit components) and the DAC (6-bit), written
// only when the two differ visibly.

#include <array>
#include <cstdint>

namespace vesa256 {

// 256 entries of red, green, blue, each component 0 to 255 (8-bit; the DAC
// keeps the top 6 bits).
using Palette = std::array<uint8_t, 768>;

// One palette entry, 8-bit components.
struct Rgb {
    uint8_t red, green, blue;  // 0 to 255 each
};

// The 16 colours DefaultPalette puts in entries 0 to 15: black, blue, green,
// cyan, red, magenta, brown, light grey, dark grey, then the bright blue,
// green, cyan, red, magenta, yellow and white.
extern const std::array<Rgb, 16> BaseColors;

// The shared palette, 256 entries of red, green, blue.
Palette& PaletteBuffer();

// Sets entry index (0 to 255) of the shared palette to red, green, blue
// (0 to 255 each). The screen shows it after ApplyPalette.
void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
// Copies 768 bytes (256 entries of red, green, blue, 8-bit) from source into
// the shared palette; the screen shows them after ApplyPalette.
void LoadPaletteBuffer(const uint8_t* source);
// Shows the shared palette: writes it to the DAC unless the DAC already
// holds it within 4 of every component (then nothing changes). Writing it
// marks the mouse cursor's shapes for reloading, as they are mapped to the
// palette.
void ApplyPalette();
// The start-up palette, applied: BaseColors in 0 to 15, then from 16 a
// 6 x 6 x 6 colour cube (components 0, 51 ... 255, red changing slowest,
// blue fastest) whose first 24 colours repeat in 232 to 255.
void DefaultPalette();
// Writes 768 bytes of 8-bit components from source to the DAC, after
// waiting for the vertical retrace; each component keeps its top 6 bits.
// The shared palette is left alone.
void SetDacPalette(const uint8_t* source);
// Reads the DAC's 256 entries into 768 bytes at destination as 8-bit
// components (the 6-bit values times 4).
void GetDacPalette(uint8_t* destination);
// Whether two 768-byte palettes agree within 4 in every component, so
// that the screen would look the same.
bool PalettesMatch(const uint8_t* a, const uint8_t* b);

// Back to program start: the shared palette all zero. For tests.
void reset_palette_state();

}  // namespace vesa256
