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
// The program runs in a worker of its own (web/worker.js), straight
// through: the page (web/qox.js) writes the browser's events into a channel
// it shares with the worker, and the backend takes them when the program
// polls. A program that idles blocks the worker until the next frame, or
// until the page writes.

#include <memory>

#include "platform/hardware/host_link.h"

namespace platform::host {

std::unique_ptr<Backend> make_web_backend();

// The signal number the page's Stop (or the choice of another program)
// asks the program to end with, 0 while it asks nothing: the end request
// source (end_signals.h) of the browser build, which make_web_backend and
// attach_terminal install.
int page_end_asked();

}  // namespace platform::host
