// SPDX-License-Identifier: MIT
#include "platform/hardware/speaker.h"

namespace platform {
namespace {
// Control word fields of the 8253/8254.
constexpr uint8_t kSelectChannel2 = 0x80;
constexpr uint8_t kSelectMask = 0xC0;
constexpr uint8_t kAccessMask = 0x30;
constexpr uint8_t kAccessLowHigh = 0x30;
}  // namespace

void Speaker::reset() { *this = Speaker{}; }

void Speaker::write_43(uint8_t value) {
    if ((value & kSelectMask) != kSelectChannel2) return;
    control_ = value;
    // A new control word restarts the byte pair: a low byte latched earlier is dropped and the
    // next byte counts as low again.
    expect_high_ = false;
}

void Speaker::write_42(uint8_t value) {
    if ((control_ & kAccessMask) != kAccessLowHigh) {
        divisor_ = value;  // low byte only
        loaded_ = true;
        ++generation_;
        return;
    }
    if (!expect_high_) {
        // Only latched: divisor_ keeps its old value, and so the old tone sounds, until the high
        // byte arrives.
        latch_low_ = value;
        expect_high_ = true;
        return;
    }
    // A9h followed by 04h gives 04A9h, which is 1193.
    divisor_ = static_cast<uint16_t>(latch_low_ | (value << 8));
    loaded_ = true;
    expect_high_ = false;
    ++generation_;
}

void Speaker::write_61(uint8_t value) {
    port61_ = value;
    ++generation_;
}

uint32_t Speaker::frequency_hz() const {
    if ((port61_ & (kGateTimer2 | kGateSpeakerData)) != (kGateTimer2 | kGateSpeakerData) || !loaded_)
        return 0;
    // A divisor of 0 counts 65536.
    const uint32_t divisor = divisor_ == 0 ? 65536u : divisor_;
    // Whole hertz, rounded down: divisor 1193 gives 1000, and the 65536 that stands for 0 gives
    // 18.
    return kPitClockHz / divisor;
}

}  // namespace platform
