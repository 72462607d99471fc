// SPDX-License-Identifier: MIT
#include "graphics/palette.h"

#include <cstdlib>
#include <cstring>

#include "graphics/mouse.h"
#include "graphics/video_mode.h"
#include "platform/hardware/machine.h"
#include "platform/hardware/vga_dac.h"

namespace vesa256 {
namespace {
// Colour changes collect in one shared buffer and reach the hardware in a separate step.
// ApplyPalette reads the DAC back, compares it with the buffer and writes all 768 bytes only on a
// mismatch, so repeated calls with an unchanged palette skip the retrace wait and the cursor
// reload.
Palette palette_buffer{};
// Must be at least 3, the most the 6-bit round trip loses: 255 is stored as 63 and reads back as
// 252.
constexpr int kTolerance = 4;
}  // namespace

const std::array<Rgb, 16> BaseColors{{
    {0, 0, 0},     {0, 0, 160},    {0, 160, 0},    {0, 160, 160},
    {160, 28, 28}, {160, 0, 160},  {160, 120, 0},  {196, 196, 196},
    {104, 104, 104}, {0, 0, 252},  {36, 252, 36},  {0, 252, 252},
    {252, 40, 40}, {164, 0, 252},  {252, 252, 18}, {252, 252, 252},
}};

Palette& PaletteBuffer() { return palette_buffer; }

void reset_palette_state() { palette_buffer.fill(0); }

void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    palette_buffer[index * 3u] = red;
    palette_buffer[index * 3u + 1] = green;
    palette_buffer[index * 3u + 2] = blue;
}

void LoadPaletteBuffer(const uint8_t* source) { std::memcpy(palette_buffer.data(), source, palette_buffer.size()); }

void SetDacPalette(const uint8_t* source) {
    WaitRetrace();
    // The index is set once; the DAC advances by itself after every three data bytes.
    platform::port_out(platform::kPortDacWriteIndex, 0);
    for (int i = 0; i < 768; ++i) platform::port_out(platform::kPortDacData, static_cast<uint8_t>(source[i] >> 2));
}

void GetDacPalette(uint8_t* destination) {
    platform::port_out(platform::kPortDacReadIndex, 0);
    for (int i = 0; i < 768; ++i)
        destination[i] = static_cast<uint8_t>(platform::port_in(platform::kPortDacData) << 2);
}

bool PalettesMatch(const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < 768; ++i)
        if (std::abs(a[i] - b[i]) > kTolerance) return false;
    return true;
}

void ApplyPalette() {
    Palette dac;
    GetDacPalette(dac.data());
    if (PalettesMatch(dac.data(), palette_buffer.data())) return;
    MarkCursorReloadPending();
    SetDacPalette(palette_buffer.data());
}

void DefaultPalette() {
    for (int i = 0; i < 16; ++i)
        SetPaletteEntry(static_cast<uint8_t>(i), BaseColors[i].red, BaseColors[i].green, BaseColors[i].blue);
    // For example, i = 47 gives red 1 * 51, green (7 % 6) * 51 and blue 5 * 51, so entry 63 is
    // (51, 51, 255).
    for (int i = 0; i < 240; ++i)
        SetPaletteEntry(static_cast<uint8_t>(16 + i), static_cast<uint8_t>((i / 36) % 6 * 51),
                        static_cast<uint8_t>((i / 6) % 6 * 51), static_cast<uint8_t>(i % 6 * 51));
    ApplyPalette();
}

}  // namespace vesa256
