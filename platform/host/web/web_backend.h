// SPDX-License-Identifier: MIT
#pragma once
// The web backend: the emulated PC in a browser page, built with
// Emscripten. The mode is drawn into the page's canvas through the DAC at
// the largest whole scale that fits it, letterboxed, only the rows that
// changed converted; the pointer and keys go through what the backends
// share (platform/host/hand_over.h, pointer.h, keys.h, frame.h), so the
// program sees what it sees in a window. The speaker is a square wave in
// Web Audio.
//
// The page (web/qox.js) queues the browser's events; the backend takes them
// when the program polls. The program's polling loops hand control back to
// the browser with Asyncify's emscripten_sleep: once a frame (60 Hz) while
// the program works, and until the next frame while it idles.

#include <memory>

#include "platform/hardware/host_link.h"

namespace platform::host {

std::unique_ptr<Backend> make_web_backend();

}  // namespace platform::host
