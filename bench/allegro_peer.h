// SPDX-License-Identifier: MIT
#pragma once
// The benchmarks' peer: Allegro 4, started headless, drawing, writing text
// and loading and saving PCX files on 8-bit memory bitmaps. Allegro's
// headers define macros that clash with ours, so they stay inside
// allegro_peer.cpp; this interface is plain C++. Without Allegro at build
// time, available() is false and every call does nothing (or fails).

#include <cstdint>

namespace allegro_peer {

struct Bitmap;

// Starts Allegro with no system driver, 8-bit colour and no colour
// conversion (so load_pcx gives 8-bit bitmaps as the file has them), once.
// False when the build has no Allegro or it would not start.
bool available();
// Why the peer is missing, for the benchmark's label.
const char* missing_reason();

Bitmap* create_bitmap(int width, int height);
void destroy_bitmap(Bitmap* bitmap);
// Start of row y of the bitmap's pixels, to fill it with test data.
uint8_t* row(Bitmap* bitmap, int y);

// The drawing mode of the calls below, until changed: plain stores, XOR
// with the screen, or the pixels of `pattern` tiled from the bitmap's
// origin (the colour argument is then ignored).
void solid_mode();
void xor_mode();
void pattern_mode(Bitmap* pattern);

void clear_to_color(Bitmap* bitmap, int color);
void rectfill(Bitmap* bitmap, int x1, int y1, int x2, int y2, int color);
void hline(Bitmap* bitmap, int x1, int y, int x2, int color);
void vline(Bitmap* bitmap, int x, int y1, int y2, int color);
void putpixel(Bitmap* bitmap, int x, int y, int color);
void line(Bitmap* bitmap, int x1, int y1, int x2, int y2, int color);
void blit(Bitmap* source, Bitmap* dest, int source_x, int source_y, int dest_x, int dest_y, int width, int height);
// Like blit, but source pixels of colour 0 leave the destination alone.
void masked_blit(Bitmap* source, Bitmap* dest, int source_x, int source_y, int dest_x, int dest_y, int width,
                 int height);

// textout_ex with the built-in font: ink in color; background -1 leaves the
// other pixels of the cells alone, any other value fills them.
void textout(Bitmap* bitmap, const char* text, int x, int y, int color, int background);
// The built-in font's glyph size, 0 x 0 without Allegro.
int glyph_width();
int glyph_height();

// load_pcx of the file into a new memory bitmap, which is then destroyed.
// False when Allegro cannot load it.
bool load_pcx(const char* path);

// An 8-bit memory bitmap with a palette, to be saved with save_pcx().
struct Picture;
Picture* make_picture(const uint8_t* pixels, int width, int height, const uint8_t* palette);
void free_picture(Picture* picture);
// save_pcx of the picture; false when Allegro fails.
bool save_pcx(const char* path, const Picture* picture);

}  // namespace allegro_peer
