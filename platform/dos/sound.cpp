// SPDX-License-Identifier: MIT
#include "platform/dos/sound.h"

#include <chrono>
#include <utility>

#include "platform/hardware/machine.h"
#include "platform/hardware/speaker.h"

namespace platform {
namespace {

constexpr uint16_t kLowestFrequency = 18;  // the divisor would not fit 16 bits
constexpr uint8_t kChannel2SquareWave = 0xB6;
constexpr uint8_t kSpeakerBits = kGateTimer2 | kGateSpeakerData;

using Clock = std::chrono::steady_clock;

// The bus cycles of `accesses` port accesses, spent after they were made.
void bus_time(int accesses) {
    Clock::duration owed = accesses * kPortAccess;
#ifdef __EMSCRIPTEN__
    // A page's clock moves in steps of up to 0.1 ms, so that spinning for a
    // few microseconds would last a whole step: the time is owed until it
    // makes a few steps, and then spent at once.
    static Clock::duration debt{};
    debt += owed;
    if (debt < std::chrono::microseconds(500)) return;
    owed = std::exchange(debt, Clock::duration{});
#endif
    const Clock::time_point end = Clock::now() + owed;
    while (Clock::now() < end) {
    }
}

}  // namespace

void sound(uint16_t frequency_hz) {
    if (frequency_hz <= kLowestFrequency) return;
    const auto divisor = static_cast<uint16_t>(kPitClockHz / frequency_hz);
    const uint8_t gate = port_in(kPortSpeakerGate);
    int accesses = 4;
    if ((gate & kSpeakerBits) == 0) {
        port_out(kPortPitControl, kChannel2SquareWave);
        ++accesses;
    }
    port_out(kPortPitChannel2, static_cast<uint8_t>(divisor & 0xFF));
    port_out(kPortPitChannel2, static_cast<uint8_t>(divisor >> 8));
    port_out(kPortSpeakerGate, static_cast<uint8_t>(gate | kSpeakerBits));
    bus_time(accesses);
}

void no_sound() {
    port_out(kPortSpeakerGate, static_cast<uint8_t>(port_in(kPortSpeakerGate) & ~kSpeakerBits));
    bus_time(2);
}

}  // namespace platform
