// SPDX-License-Identifier: MIT
#include "bench/allegro_peer.h"

#ifdef QOX_HAVE_ALLEGRO

#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace allegro_peer {
namespace {

// Runs the benchmarks' drawing, text and PCX calls on Allegro, handing out its BITMAP pointers as
// opaque Bitmap handles that bmp() casts back. available() starts the library, and the drawing and
// PCX calls do not check for that, so it has to have returned true before they are used. The
// drawing mode is global state inside Allegro, so a mode set once governs the primitives that
// follow. A build without QOX_HAVE_ALLEGRO gets stubs with the same signatures, which draw nothing
// and report failure.
BITMAP* bmp(Bitmap* b) { return reinterpret_cast<BITMAP*>(b); }

}  // namespace

struct Picture {
    BITMAP* bitmap;
    PALETTE palette;
};

// The static's initialiser runs on the first call and its result is kept, so a failed start is not
// tried again. install_allegro returns 0 on success and uses std::atexit to register its own
// shutdown.
bool available() {
    static const bool started = [] {
        if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) return false;
        set_color_depth(8);
        set_color_conversion(COLORCONV_NONE);
        return true;
    }();
    return started;
}

// Goes through available(), so asking for the reason can itself start Allegro.
const char* missing_reason() { return available() ? "" : "peer missing: Allegro 4 would not start"; }

// The leading :: selects Allegro's function; without it the wrapper would call itself.
void solid_mode() { ::solid_mode(); }
void xor_mode() { drawing_mode(DRAW_MODE_XOR, nullptr, 0, 0); }
void pattern_mode(Bitmap* pattern) { drawing_mode(DRAW_MODE_COPY_PATTERN, bmp(pattern), 0, 0); }

Bitmap* create_bitmap(int width, int height) {
    return reinterpret_cast<Bitmap*>(::create_bitmap_ex(8, width, height));
}
// Accepts null, so callers can release a handle they never had to create.
void destroy_bitmap(Bitmap* bitmap) {
    if (bitmap) ::destroy_bitmap(bmp(bitmap));
}
uint8_t* row(Bitmap* bitmap, int y) { return bmp(bitmap)->line[y]; }

void clear_to_color(Bitmap* bitmap, int color) { ::clear_to_color(bmp(bitmap), color); }
void rectfill(Bitmap* bitmap, int x1, int y1, int x2, int y2, int color) { ::rectfill(bmp(bitmap), x1, y1, x2, y2, color); }

void hline(Bitmap* bitmap, int x1, int y, int x2, int color) { ::hline(bmp(bitmap), x1, y, x2, color); }

void vline(Bitmap* bitmap, int x, int y1, int y2, int color) { ::vline(bmp(bitmap), x, y1, y2, color); }
void putpixel(Bitmap* bitmap, int x, int y, int color) { ::putpixel(bmp(bitmap), x, y, color); }
void line(Bitmap* bitmap, int x1, int y1, int x2, int y2, int color) { ::line(bmp(bitmap), x1, y1, x2, y2, color); }

void blit(Bitmap* source, Bitmap* dest, int source_x, int source_y, int dest_x, int dest_y, int width, int height) {
    ::blit(bmp(source), bmp(dest), source_x, source_y, dest_x, dest_y, width, height);
}

void masked_blit(Bitmap* source, Bitmap* dest, int source_x, int source_y, int dest_x, int dest_y, int width,
                 int height) {
    ::masked_blit(bmp(source), bmp(dest), source_x, source_y, dest_x, dest_y, width, height);
}

void textout(Bitmap* bitmap, const char* text, int x, int y, int color, int background) {
    ::textout_ex(bmp(bitmap), font, text, x, y, color, background);
}
int glyph_width() { return text_length(font, "M"); }
int glyph_height() { return text_height(font); }

bool load_pcx(const char* path) {
    // Receives the file's colours and is dropped on return, as only the loading matters here.
    PALETTE palette;
    BITMAP* bitmap = ::load_pcx(path, palette);
    if (!bitmap) return false;
    ::destroy_bitmap(bitmap);
    return true;
}

// Copies the pixels, packed at `width` bytes a row, and 256 r, g, b triples, so the caller keeps
// both buffers. Null when the bitmap cannot be created.
Picture* make_picture(const uint8_t* pixels, int width, int height, const uint8_t* palette) {
    BITMAP* bitmap = ::create_bitmap_ex(8, width, height);
    if (!bitmap) return nullptr;
    for (int y = 0; y < height; ++y) std::memcpy(bitmap->line[y], pixels + y * width, static_cast<std::size_t>(width));
    auto* picture = new Picture{bitmap, {}};
    // Allegro keeps 6-bit components.
    for (int i = 0; i < 256; ++i) {
        // Dropping the two low bits maps 0..255 to 0..63: 255 becomes 63 and 130 becomes 32.
        picture->palette[i].r = static_cast<unsigned char>(palette[3 * i] >> 2);
        picture->palette[i].g = static_cast<unsigned char>(palette[3 * i + 1] >> 2);
        picture->palette[i].b = static_cast<unsigned char>(palette[3 * i + 2] >> 2);
    }
    return picture;
}

void free_picture(Picture* picture) {
    if (!picture) return;
    ::destroy_bitmap(picture->bitmap);
    delete picture;
}

bool save_pcx(const char* path, const Picture* picture) {
    RGB* palette = const_cast<RGB*>(picture->palette);
    // Allegro returns 0 for success, which becomes true here.
    return ::save_pcx(path, picture->bitmap, palette) == 0;
}

}  // namespace allegro_peer

#else

namespace allegro_peer {

bool available() { return false; }
const char* missing_reason() { return "peer missing: built without Allegro 4 (liballegro4-dev)"; }
// The null handle goes through every stub below unharmed, since none of them reads its arguments.
Bitmap* create_bitmap(int, int) { return nullptr; }
void destroy_bitmap(Bitmap*) {}
uint8_t* row(Bitmap*, int) { return nullptr; }
void clear_to_color(Bitmap*, int) {}
void rectfill(Bitmap*, int, int, int, int, int) {}
void solid_mode() {}
void xor_mode() {}
void pattern_mode(Bitmap*) {}
void hline(Bitmap*, int, int, int, int) {}
void vline(Bitmap*, int, int, int, int) {}
void putpixel(Bitmap*, int, int, int) {}
void line(Bitmap*, int, int, int, int, int) {}
void blit(Bitmap*, Bitmap*, int, int, int, int, int, int) {}
void masked_blit(Bitmap*, Bitmap*, int, int, int, int, int, int) {}
void textout(Bitmap*, const char*, int, int, int, int) {}
int glyph_width() { return 0; }
int glyph_height() { return 0; }
bool load_pcx(const char*) { return false; }
Picture* make_picture(const uint8_t*, int, int, const uint8_t*) { return nullptr; }
void free_picture(Picture*) {}
bool save_pcx(const char*, const Picture*) { return false; }

}  // namespace allegro_peer

#endif
