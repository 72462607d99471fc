#pragma once
// Allegro 4's PCX loader and saver, the PCX benchmark's peer, behind a plain
// interface: Allegro's headers define macros that clash with ordinary code,
// so they stay inside allegro_pcx_peer.cpp.

#include <cstdint>

namespace allegro_pcx_peer {

// Starts Allegro without a display, 8-bit colour and no colour conversion,
// so that load_pcx gives 8-bit bitmaps as the file has them. False when
// Allegro cannot start.
bool start();

// load_pcx of the file into a new memory bitmap, which is then destroyed.
// False when Allegro cannot load it.
bool load(const char* path);

// An 8-bit memory bitmap with a palette, to be saved with save().
struct Picture;
Picture* make_picture(const uint8_t* pixels, int width, int height, const uint8_t* palette);
void free_picture(Picture* picture);
// save_pcx of the picture; false when Allegro fails.
bool save(const char* path, const Picture* picture);

}  // namespace allegro_pcx_peer
