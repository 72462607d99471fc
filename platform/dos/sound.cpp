#include "platform/dos/sound.h"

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
    const Clock::time_point end = Clock::now() + accesses * kPortAccess;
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
