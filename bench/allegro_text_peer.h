#pragma once
// The text benchmark's peer: Allegro 4's textout_ex with its built-in 8 x 8
// font on an 8-bit memory bitmap, headless. Allegro's headers define macros
// that clash with ours, so they stay inside allegro_text_peer.cpp; this
// interface is plain C++. Without Allegro at build time, available() is
// false and the drawing calls do nothing.

#include <cstdint>

namespace allegro_text_peer {

struct Bitmap;

// Starts Allegro with no system driver and 8-bit colour, once. False when
// the build has no Allegro or it would not start.
bool available();
// Why the peer is missing, for the benchmark's label.
const char* missing_reason();

Bitmap* create_bitmap(int width, int height);
void destroy_bitmap(Bitmap* bitmap);
uint8_t* row(Bitmap* bitmap, int y);

// textout_ex with the built-in font: ink in color; background -1 leaves the
// other pixels of the cells alone, any other value fills them.
void textout(Bitmap* bitmap, const char* text, int x, int y, int color, int background);
// The built-in font's glyph size, 0 x 0 without Allegro.
int glyph_width();
int glyph_height();

}  // namespace allegro_text_peer
