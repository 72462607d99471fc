// SPDX-License-Identifier: MIT
#pragma once
// The PC speaker as the sound card plays it: a square wave at the speaker's
// frequency, faded in and out over a few milliseconds so that a tone never
// starts or stops with a click. Band-limited edges keep high tones from
// folding back as audible whistles. Runs on the audio thread; the target
// frequency comes from the main thread with each block.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform::host::sdl {

class SquareWave {
public:
    static constexpr float kAmplitude = 0.2f;
    static constexpr double kRampSeconds = 0.003;

    explicit SquareWave(int sample_rate);

    // Fills out with count samples heading for target_hz (0 = silence).
    // A new frequency while sounding takes over at once, in phase; a start
    // or stop ramps. Tones the card cannot play (at or above half the sample
    // rate) are silence, as they are to the ear.
    void render(float* out, std::size_t count, uint32_t target_hz);

    int sample_rate() const { return rate_; }
    int ramp_samples() const { return ramp_samples_; }
    // True once a stop has faded out completely; readable from any thread.
    bool silent() const { return silent_.load(std::memory_order_acquire); }

private:
    int rate_;
    int ramp_samples_;
    uint32_t frequency_hz_ = 0;  // what sounds, kept while fading out
    double phase_ = 0.0;         // 0..1 through one period
    float gain_ = 0.0f;
    std::atomic<bool> silent_{true};
};

}  // namespace platform::host::sdl
