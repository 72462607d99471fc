// SPDX-License-Identifier: MIT
#pragma once
// The graphics core, vesa256: everything a program draws with.

#include "graphics/draw.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "graphics/mouse.h"
#include "graphics/palette.h"
#include "graphics/pcx.h"
#include "graphics/raster.h"
#include "graphics/utility.h"
#include "graphics/video_mode.h"

namespace vesa256 {

// Puts every part of the graphics core back to program-start state. For tests.
void reset_state();

}  // namespace vesa256
