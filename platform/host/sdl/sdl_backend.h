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

#include <memory>

#include "platform/host/backend.h"

namespace platform::host {

// The backend, with the window titled title; nullptr, with the reason on
// stderr, when SDL finds no display to open windows on. A window that
// cannot be opened later ends the program with kExitNoBackend.
std::unique_ptr<Backend> make_sdl_backend(const char* title);

}  // namespace platform::host
