/*
 * Forwards PCX loading and saving to Allegro 4. start() comes first, since it sets the 8-bit depth
 * and turns colour conversion off for later loads. load() keeps nothing of what it reads, while
 * make_picture() builds a Picture that save() can write any number of times until free_picture()
 * releases it.
 */
#include "bench/allegro_pcx_peer.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace allegro_pcx_peer {

struct Picture {
    BITMAP* bitmap;
    PALETTE palette;
};

bool start() {
    // The initialiser of a static local runs once, so a failed start is remembered and not tried
    // again.
    static const bool started = [] {
        if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) return false;
        set_color_depth(8);
        set_color_conversion(COLORCONV_NONE);
        return true;
    }();
    return started;
}

bool load(const char* path) {
    PALETTE palette;
    BITMAP* bitmap = load_pcx(path, palette);
    if (!bitmap) return false;
    destroy_bitmap(bitmap);
    return true;
}

Picture* make_picture(const uint8_t* pixels, int width, int height, const uint8_t* palette) {
    BITMAP* bitmap = create_bitmap_ex(8, width, height);
    if (!bitmap) return nullptr;
    for (int y = 0; y < height; ++y) std::memcpy(bitmap->line[y], pixels + y * width, static_cast<std::size_t>(width));
    auto* picture = new Picture{bitmap, {}};
    // Allegro keeps 6-bit components.
    for (int i = 0; i < 256; ++i) {
        // Dropping the two low bits maps 0..255 to 0..63: 255 becomes 63 and 128 becomes 32. The
        // source palette must hold 768 bytes.
        picture->palette[i].r = static_cast<unsigned char>(palette[3 * i] >> 2);
        picture->palette[i].g = static_cast<unsigned char>(palette[3 * i + 1] >> 2);
        picture->palette[i].b = static_cast<unsigned char>(palette[3 * i + 2] >> 2);
    }
    return picture;
}

void free_picture(Picture* picture) {
    if (!picture) return;
    destroy_bitmap(picture->bitmap);
    delete picture;
}

bool save(const char* path, const Picture* picture) {
    RGB* palette = const_cast<RGB*>(picture->palette);
    return save_pcx(path, picture->bitmap, palette) == 0;
}

}  // namespace allegro_pcx_peer
