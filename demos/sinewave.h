// SPDX-License-Identifier: MIT
#pragma once
// sinewave: one themed window with a sine curve in it. Dragging the title
// bar redraws window and curve at the new place; the close box or Esc ends
// the program, and the graphics core's exit handler puts the display back
// into text mode 3.

namespace sinewave {

// The whole program on a freshly powered-on PC, with the host backend that
// the environment chooses (platform::start_program). Returns the exit code.
int run();

}  // namespace sinewave
