#pragma once
// Bitmap fonts from BITMAPS.FNT and text drawn with them.

namespace vesa256 {

// Releases the loaded font, if any.
void FreeFont();

}  // namespace vesa256
