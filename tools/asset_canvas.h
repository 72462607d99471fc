// SPDX-License-Identifier: MIT
#pragma once
// A drawing surface for the asset generators: the emulated PC in a
// 640 x 480 mode with the default palette and no mouse driver (so that no
// cursor files are needed yet), and a PCX writer on the library's own codec.

#include <functional>
#include <string>

namespace qox_tools {

// Runs draw() on a fresh 640 x 480 screen cleared to colour 0, inside
// directory dir (created if missing). Returns the program's exit code.
int with_canvas(const std::string& dir, const std::function<void()>& draw);

}  // namespace qox_tools
