// SPDX-License-Identifier: MIT
#pragma once
// The desktop window's first size for a mode, as a pure function testable
// without a display.

namespace platform::host::sdl {

// The window scale for a new mode: the largest integer at which the mode
// fits the desktop's usable area with room for the window's frame, at
// least 1.
int initial_scale(int mode_width, int mode_height, int desktop_width, int desktop_height);
constexpr int kWindowFrameAllowance = 64;
}  // namespace platform::host::sdl
