// SPDX-License-Identifier: MIT
#pragma once
// pcxtool's font commands: text drawn with a font of a BITMAPS.FNT file the
// way the library draws it (DrawText on the emulated PC, white on blue),
// written as an 8-bit indexed PNG with the default palette.
//
//   font      FONTFILE N TEXT OUT.PNG   fixed 8-pixel cells
//   pfont     FONTFILE N TEXT OUT.PNG   proportional spacing
//   fontsheet FONTFILE N OUT.PNG        all 256 glyphs, 16 x 16, 1-pixel gaps
//
// TEXT is UTF-8, drawn in code page 437 (characters it lacks become '?');
// at most 191 characters are drawn. Each returns the exit code.

#include <span>

namespace fonttools {

int run_font(std::span<char* const> args);
int run_pfont(std::span<char* const> args);
int run_fontsheet(std::span<char* const> args);

}  // namespace fonttools
