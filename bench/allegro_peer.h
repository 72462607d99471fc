#pragma once
// The benchmark peer: Allegro 4 drawing on 8-bit memory bitmaps, headless.
// Allegro's headers define macros that clash with ours, so they stay inside
// allegro_peer.cpp; this interface is plain C++. Without Allegro at build
// time, available() is false and every drawing call does nothing.

#include <cstdint>

namespace allegro_peer {

struct Bitmap;

// Starts Allegro with no system driver and 8-bit colour, once. False when
// the build has no Allegro or it would not start.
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

}  // namespace allegro_peer
