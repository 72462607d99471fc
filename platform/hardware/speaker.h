// SPDX-License-Identifier: MIT
#pragma once
// PIT channel 2 (ports 42h, 43h) and the speaker gate (port 61h bits 0 and 1).

#include <cstdint>

namespace platform {

constexpr uint16_t kPortPitChannel2 = 0x42;  // channel 2's counter: the divisor
constexpr uint16_t kPortPitControl = 0x43;  // the timer's control word
constexpr uint16_t kPortSpeakerGate = 0x61;  // the speaker gate bits
constexpr uint32_t kPitClockHz = 1193181;  // the timer's input clock
constexpr uint8_t kGateTimer2 = 0x01;  // bit of 61h: channel 2 counts
constexpr uint8_t kGateSpeakerData = 0x02;  // bit of 61h: channel 2 drives the speaker

// The PC speaker and the timer channel that gives its tone.
class Speaker {
public:
    // Power-on: no divisor loaded, both gate bits off (silent).
    void reset();
    // Port 42h: a byte of the divisor; with the control word's low-then-high
    // access the low byte first, then the high one, otherwise the low byte
    // alone.
    void write_42(uint8_t value);
    // Port 43h: a control word; only those that select channel 2 count.
    void write_43(uint8_t value);
    // Port 61h: the gate bits (kGateTimer2, kGateSpeakerData).
    void write_61(uint8_t value);
    uint8_t read_61() const { return port61_; }  // port 61h as last written

    uint16_t divisor() const { return divisor_; }  // the divisor loaded; 0 counts as 65536
    // What the speaker sounds now: 1193181 div divisor while both gate bits
    // are set and the divisor is loaded, otherwise 0 (silent).
    uint32_t frequency_hz() const;
    // Bumped whenever frequency_hz() may have changed.
    uint64_t generation() const { return generation_; }

private:
    uint16_t divisor_ = 0;
    bool loaded_ = false;
    uint8_t latch_low_ = 0;
    bool expect_high_ = false;
    uint8_t control_ = 0;
    uint8_t port61_ = 0;
    uint64_t generation_ = 0;
};

}  // namespace platform
