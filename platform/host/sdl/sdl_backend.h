// SPDX-License-Identifier: MIT
#pragma once
// The desktop backend: the emulated PC's display in an SDL2 window, the
// host's mouse and keyboard as its mouse driver and keyboard BIOS, and its
// speaker on the sound card.
//
// A window opens whenever the adapter enters a graphics mode and closes in
// text mode. It shows the mode through the DAC at a whole-number scale that
// fits the desktop, letterboxed when resized, Alt+Enter toggling full
// screen. Frames are shown at about 60 Hz when video memory or the DAC
// changed, and the retrace bit of port 3DAh follows the same real-time
// clock. Closing the window ends the program as a normal end does (halt 0).
// Without a sound card everything else works, silently.
//
// F12 writes the mode area as a PNG to the current directory under a fresh
// name, PROGRAM-NNNN.png. With a record path (QOX_RECORD) every input
// handed to the emulated PC is written there as an input script that
// replays the run headless (see recorder.h).

#include <memory>
#include <string>

#include "platform/hardware/host_link.h"

namespace platform::host {

// The backend, with the window titled "TITLE - WxH"; nullptr, with the
// reason on stderr, when SDL finds no display to open windows on or the
// record path (when not empty) cannot be created. A window that
// cannot be opened later ends the program with kExitNoBackend.
std::unique_ptr<Backend> make_sdl_backend(const char* title, const std::string& record_path = {});

}  // namespace platform::host
