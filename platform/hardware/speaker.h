#pragma once
// PIT channel 2 (ports 42h, 43h) and the speaker gate (port 61h bits 0 and 1).

#include <cstdint>

namespace platform {

constexpr uint16_t kPortPitChannel2 = 0x42;
constexpr uint16_t kPortPitControl = 0x43;
constexpr uint16_t kPortSpeakerGate = 0x61;
constexpr uint32_t kPitClockHz = 1193181;
constexpr uint8_t kGateTimer2 = 0x01;
constexpr uint8_t kGateSpeakerData = 0x02;

class Speaker {
public:
    void reset();
    void write_42(uint8_t value);
    void write_43(uint8_t value);
    void write_61(uint8_t value);
    uint8_t read_61() const { return port61_; }

    uint16_t divisor() const { return divisor_; }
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
