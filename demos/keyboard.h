// SPDX-License-Identifier: MIT
#pragma once
// keyboard: PC-speaker tones from an on-screen keyboard. The window "Key
// Board" holds 30 narrow keys, key i playing 66 x i Hz, an "On" and an
// "Off" button, a label with the current frequency and an edit field for
// typing one. In Off mode (the start) a key sounds while it is held; after
// "On" the keys latch, and a clicked key or a typed frequency keeps
// sounding until "Off". Esc or the close box ends the program, which then
// closes the desktop.
//
// Of our own: the tone stops whenever the program ends, by Esc, the close
// box or a run-time error, so that none outlives it.

namespace keyboard {

// The whole program on a freshly powered-on PC, with the host backend that
// the environment chooses (platform::start_program). Returns the exit code.
int run();

}  // namespace keyboard
