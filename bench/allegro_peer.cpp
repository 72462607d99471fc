#include "bench/allegro_peer.h"

#ifdef QOX_HAVE_ALLEGRO

#include <allegro.h>

#include <cerrno>
#include <cstdlib>

namespace allegro_peer {
namespace {

BITMAP* bmp(Bitmap* b) { return reinterpret_cast<BITMAP*>(b); }

}  // namespace

bool available() {
    static const bool started = [] {
        if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) return false;
        set_color_depth(8);
        return true;
    }();
    return started;
}

const char* missing_reason() { return available() ? "" : "peer missing: Allegro 4 would not start"; }

void solid_mode() { ::solid_mode(); }
void xor_mode() { drawing_mode(DRAW_MODE_XOR, nullptr, 0, 0); }
void pattern_mode(Bitmap* pattern) { drawing_mode(DRAW_MODE_COPY_PATTERN, bmp(pattern), 0, 0); }

Bitmap* create_bitmap(int width, int height) {
    return reinterpret_cast<Bitmap*>(::create_bitmap_ex(8, width, height));
}
void destroy_bitmap(Bitmap* bitmap) { ::destroy_bitmap(bmp(bitmap)); }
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

}  // namespace allegro_peer

#else

namespace allegro_peer {

bool available() { return false; }
const char* missing_reason() { return "peer missing: built without Allegro 4 (liballegro4-dev)"; }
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

}  // namespace allegro_peer

#endif
