// SPDX-License-Identifier: MIT
#pragma once
// Bitmap fonts from BITMAPS.FNT and text drawn with them.
//
// BITMAPS.FNT (current directory, name found without regard to case) is a
// sequence of 5126-byte records; font n (1 to 61) starts at (n - 1) * 5126.
// A record is 4 unused bytes, the glyph height H, 1 unused byte, then the 256
// glyphs of H row bytes each (bit 7 = leftmost column, set = ink), room for
// H up to 20. One font at a time is in memory, read when a different font is
// asked for.
//
// Rules for files that do not fit that layout:
// - A missing file stops the program with run-time error 2 (the open's DOS
//   error); a record that ends before its 6 header bytes and H * 256 glyph
//   bytes stops it with error 100 (disk read). Both happen at the first
//   DrawText (or LoadFont) that needs the font.
// - GlyphRow handles heights 6 to 14 and 16. A font of any other height
//   (0 to 5, 15, 17 to 255) still loads, so it is read once like any other,
//   but has no defined glyphs: GlyphRow gives 0 and DrawText draws nothing.
//   Above 20 rows the record has no room for the glyphs, so none are read.
// - A text is a string of bytes: every byte is a character, 0 included
//   (glyph 0 is drawn like any other). The form that takes a C string reads
//   up to its first zero byte, a null pointer as empty.
// - DrawText draws at most the first 191 characters of a text and reads no
//   byte of it beyond them.

#include <array>
#include <cstdint>
#include <string_view>

#include "graphics/image.h"

namespace vesa256 {

inline constexpr uint8_t kFirstFont = 1;  // the lowest font number
inline constexpr uint8_t kLastFont = 61;  // the highest font number
inline constexpr int32_t kFontRecordSize = 5126;  // bytes of one font's record in BITMAPS.FNT
inline constexpr uint8_t kFontHeaderSize = 6;  // bytes before a record's glyphs
inline constexpr uint8_t kMaxRecordHeight = 20;  // the tallest glyphs a record has room for, in rows
inline constexpr uint16_t kTextStripSize = 5200;  // bytes of the image block text is rendered into
inline constexpr uint8_t kStripCharacters = 40;  // characters rendered and put per strip
inline constexpr uint8_t kMaxTextCharacters = 191;  // characters DrawText draws at most

// Module state of the text routines; read-only outside font.cpp.
struct FontState {
    uint8_t CurrentFont = 0;  // 0: none
    bool FontLoaded = false;  // GlyphData and TextStrip hold the current font
    uint16_t GlyphHeight = 0;  // rows per glyph of the current font, as its record says
    uint8_t* GlyphData = nullptr;      // GlyphHeight * 256 bytes (none above 20 rows)
    ImageBlock* TextStrip = nullptr;   // kTextStripSize bytes while a font is loaded
    // Per character: high nibble = first column drawn, low nibble = columns.
    std::array<uint8_t, 256> SpacingTable{};
    uint8_t SpacingFont = 0;  // the font SpacingTable was built for; 0: none
};

// The text routines' state, for reading.
const FontState& font_state();

// Whether GlyphRow has glyphs for fonts of this height.
bool GlyphHeightHandled(uint16_t height);

// Makes font n current (0 counts as 1, above 61 as 61); nothing if it is.
void LoadFont(uint8_t n);
// Releases the glyphs and the text strip, if a font is loaded.
void FreeFont();
// Row r of glyph ch of the current font; 0 with no font, for a height
// GlyphRow does not handle, or for r outside 0..H-1.
uint8_t GlyphRow(uint8_t ch, uint16_t r);
// Makes font current (clamped as in LoadFont) and fills SpacingTable from
// its glyphs: the inked columns of each plus one blank column after them.
void BuildSpacingTable(uint8_t font);

// Draws text with the top-left corner of its first character cell at (x, y),
// viewport-relative, in fixed 8-pixel cells or proportionally, ink pixels in
// foreground and the rest of each cell in background, each strip of up to 40
// characters put on the screen with PutImage in the given ImageMode.
void DrawText(int16_t x, int16_t y, std::string_view text, bool proportional, uint8_t font, uint8_t foreground,
              uint8_t background, ImageMode mode);
// DrawText of a C string: its bytes up to the first zero byte; null draws
// nothing.
void DrawText(int16_t x, int16_t y, const char* text, bool proportional, uint8_t font, uint8_t foreground,
              uint8_t background, ImageMode mode);

// Back to program start: no font, empty spacing table. For tests.
void reset_font_state();

}  // namespace vesa256
