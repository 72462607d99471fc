/*
 * Draws text with Allegro 4 on 8-bit memory bitmaps, or does nothing when QOX_HAVE_ALLEGRO is not
 * defined. Callers check available() first, which starts the library, then create a bitmap, write
 * text to it and destroy it.
 */
#include "bench/allegro_text_peer.h"

#ifdef QOX_HAVE_ALLEGRO

#include <allegro.h>

#include <cerrno>
#include <cstdlib>

namespace allegro_text_peer {
namespace {

BITMAP* bmp(Bitmap* b) { return reinterpret_cast<BITMAP*>(b); }

}  // namespace

bool available() {
    // Runs once and keeps the result, so later calls cost only a check of the static.
    static const bool started = [] {
        if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) return false;
        set_color_depth(8);
        return true;
    }();
    return started;
}

const char* missing_reason() { return available() ? "" : "peer missing: Allegro 4 would not start"; }

// The result is a BITMAP* under an opaque type; bmp() turns it back for each call.
Bitmap* create_bitmap(int width, int height) {
    return reinterpret_cast<Bitmap*>(::create_bitmap_ex(8, width, height));
}
void destroy_bitmap(Bitmap* bitmap) {
    if (bitmap) ::destroy_bitmap(bmp(bitmap));
}
uint8_t* row(Bitmap* bitmap, int y) { return bmp(bitmap)->line[y]; }

void textout(Bitmap* bitmap, const char* text, int x, int y, int color, int background) {
    ::textout_ex(bmp(bitmap), font, text, x, y, color, background);
}
// The built-in font is fixed-width, so the width of "M" holds for the other characters too.
int glyph_width() { return text_length(font, "M"); }
int glyph_height() { return text_height(font); }

}  // namespace allegro_text_peer

#else

namespace allegro_text_peer {

// The stubs keep the same signatures, so callers compile and link either way.
bool available() { return false; }
const char* missing_reason() { return "peer missing: built without Allegro 4 (liballegro4-dev)"; }
Bitmap* create_bitmap(int, int) { return nullptr; }
void destroy_bitmap(Bitmap*) {}
uint8_t* row(Bitmap*, int) { return nullptr; }
void textout(Bitmap*, const char*, int, int, int, int) {}
int glyph_width() { return 0; }
int glyph_height() { return 0; }

}  // namespace allegro_text_peer

#endif
