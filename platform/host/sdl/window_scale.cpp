// SPDX-License-Identifier: MIT
#include "platform/host/sdl/window_scale.h"

#include <algorithm>

namespace platform::host::sdl {

// Takes the smaller whole quotient of the two axes: 320x200 on 1920x1080 gives min(6, 1016/200 =
// 5) = 5; a smaller desktop still gives 1.
int initial_scale(int mode_width, int mode_height, int desktop_width, int desktop_height) {
    if (mode_width < 1 || mode_height < 1) return 1;
    return std::max(1, std::min(desktop_width / mode_width, (desktop_height - kWindowFrameAllowance) / mode_height));
}

}  // namespace platform::host::sdl
