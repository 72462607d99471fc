// SPDX-License-Identifier: MIT
#pragma once
// The program's speaker calls (Crt's Sound and NoSound), made through the
// PIT and speaker ports as a DOS program makes them:
//
//   sound(N): for N of 18 or less nothing changes; otherwise timer channel
//   2 gets the divisor 1193181 div N (mode byte B6h to port 43h when the
//   speaker was off, then the divisor's low and high byte to port 42h) and
//   bits 0 and 1 of port 61h are set.
//   no_sound(): clears bits 0 and 1 of port 61h.
//
// Each port access takes about as long as an I/O cycle on the ISA bus
// (kPortAccess), so that a call has the length the programs' sound effects
// count on: a click of 2000 sound() calls lasts a few milliseconds.

#include <chrono>
#include <cstdint>

namespace platform {

// How long one port access of sound() and no_sound() takes.
constexpr std::chrono::nanoseconds kPortAccess{500};

// Sound: the speaker sounds frequency_hz, as said above.
void sound(uint16_t frequency_hz);
// NoSound: the speaker falls silent.
void no_sound();

}  // namespace platform
