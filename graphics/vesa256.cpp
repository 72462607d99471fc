// SPDX-License-Identifier: MIT
#include "graphics/vesa256.h"

namespace vesa256 {

// Runs the modules' own reset functions one after another, starting with the mouse.
void reset_state() {
    reset_mouse_state();
    reset_video_mode_state();
    reset_raster_state();
    reset_draw_state();
    reset_palette_state();
    reset_font_state();
    reset_pcx_state();
}

}  // namespace vesa256
