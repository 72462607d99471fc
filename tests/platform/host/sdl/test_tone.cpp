// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/host/sdl/tone.h"

namespace platform::host::sdl {
namespace {

// Renders the SDL square wave into plain buffers and checks its level, fades and frequency without
// an audio device. A wave object carries its phase and fade level from one render call to the
// next, so several tests first render a tone to reach full level and then look at the following
// block.
constexpr int kRate = 48000;
constexpr float kA = SquareWave::kAmplitude;
// Band-limited edges may overshoot the plateau a little.
constexpr float kEdgeSlack = 0.02f;

std::vector<float> render(SquareWave& wave, std::size_t count, uint32_t hz) {
    // Prefilled with a value far outside the wave's range, so a sample that render skipped fails
    // the level checks.
    std::vector<float> out(count, 99.0f);
    wave.render(out.data(), count, hz);
    return out;
}

// Zero counts as not negative. A steady tone changes sign twice a period, so one second of 1000 Hz
// gives about 2000.
int sign_changes(const std::vector<float>& s) {
    int n = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    return n;
}

TEST(SdlTone, AToneFadesInWithoutAClickAndSoundsAtItsFrequency) {
    SquareWave wave(kRate);
    const int ramp = wave.ramp_samples();
    EXPECT_EQ(ramp, 144);  // 3 ms
    const std::vector<float> s = render(wave, kRate, 1000);
    // The allowed level grows linearly: at i = 71 it is half of kA, plus the slack.
    for (int i = 0; i < ramp; ++i)
        ASSERT_LE(std::fabs(s[static_cast<std::size_t>(i)]), kA * (static_cast<float>(i + 1) / static_cast<float>(ramp)) + kEdgeSlack) << i;
    const float peak = *std::max_element(s.begin() + ramp, s.end());
    EXPECT_NEAR(peak, kA, kEdgeSlack);
    EXPECT_NEAR(sign_changes(s), 2000, 2);
    EXPECT_FALSE(wave.silent());
}

TEST(SdlTone, AStopFadesOutToExactSilence) {
    SquareWave wave(kRate);
    render(wave, 4800, 440);
    // The first 144 samples may still fade; the other 856 must be exactly zero.
    const std::vector<float> s = render(wave, 1000, 0);
    const int ramp = wave.ramp_samples();
    for (int i = 0; i < ramp; ++i)
        ASSERT_LE(std::fabs(s[static_cast<std::size_t>(i)]), kA * (1.0f - static_cast<float>(i) / static_cast<float>(ramp)) + kEdgeSlack) << i;
    EXPECT_TRUE(std::all_of(s.begin() + ramp, s.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(wave.silent());
}

TEST(SdlTone, ANewFrequencyTakesOverAtOnceAtFullLevel) {
    SquareWave wave(kRate);
    render(wave, 4800, 440);
    const std::vector<float> s = render(wave, kRate / 10, 2000);
    // No dip: the first millisecond already reaches full level.
    EXPECT_NEAR(*std::max_element(s.begin(), s.begin() + kRate / 1000), kA, kEdgeSlack);
    EXPECT_NEAR(sign_changes(s), 400, 2);
}

TEST(SdlTone, BlocksOfAnySizeGiveTheSameWave) {
    SquareWave whole(kRate), pieces(kRate);
    const std::vector<float> a = render(whole, 3000, 523);
    std::vector<float> b;
    // The sizes add up to 3000, and the first cuts, after samples 1 and 8, fall inside the
    // fade-in.
    for (const std::size_t n : {1u, 7u, 256u, 500u, 2236u}) {
        const std::vector<float> part = render(pieces, n, 523);
        b.insert(b.end(), part.begin(), part.end());
    }
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_FLOAT_EQ(a[i], b[i]) << i;
}

TEST(SdlTone, TonesTheCardCannotPlayAreSilence) {
    // 24000 Hz is exactly half the sample rate, so the limit itself is already silent.
    for (const uint32_t hz : {24000u, 1193181u}) {
        SquareWave wave(kRate);
        const std::vector<float> s = render(wave, 2000, hz);
        EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return v == 0.0f; })) << hz;
        EXPECT_TRUE(wave.silent());
    }
}

}  // namespace
}  // namespace platform::host::sdl
