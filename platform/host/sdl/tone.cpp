// SPDX-License-Identifier: MIT
#include "platform/host/sdl/tone.h"

#include <algorithm>
#include <cmath>

namespace platform::host::sdl {
namespace {

// Polynomial band-limited step: the correction of a naive edge at phase t,
// for a phase step of dt per sample.
double blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

SquareWave::SquareWave(int sample_rate)
    : rate_(std::max(sample_rate, 1)), ramp_samples_(std::max(1, static_cast<int>(rate_ * kRampSeconds))) {}

void SquareWave::render(float* out, std::size_t count, uint32_t target_hz) {
    if (2 * uint64_t{target_hz} >= static_cast<uint64_t>(rate_)) target_hz = 0;
    const bool sounding = target_hz != 0;
    if (sounding) {
        if (frequency_hz_ == 0) phase_ = 0.0;  // a new tone starts at the start of a period
        frequency_hz_ = target_hz;
    }
    const float step = 1.0f / static_cast<float>(ramp_samples_);
    const float goal = sounding ? 1.0f : 0.0f;
    const double dt = static_cast<double>(frequency_hz_) / rate_;
    for (std::size_t i = 0; i < count; ++i) {
        gain_ = gain_ < goal ? std::min(goal, gain_ + step) : std::max(goal, gain_ - step);
        if (gain_ == 0.0f) {
            out[i] = 0.0f;
            continue;
        }
        double half_shifted = phase_ + 0.5;
        if (half_shifted >= 1.0) half_shifted -= 1.0;
        const double v = (phase_ < 0.5 ? 1.0 : -1.0) + blep(phase_, dt) - blep(half_shifted, dt);
        out[i] = gain_ * kAmplitude * static_cast<float>(v);
        phase_ += dt;
        if (phase_ >= 1.0) phase_ -= 1.0;
    }
    if (!sounding && gain_ == 0.0f) frequency_hz_ = 0;
    silent_.store(gain_ == 0.0f, std::memory_order_release);
}

}  // namespace platform::host::sdl
