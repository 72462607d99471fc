// SPDX-License-Identifier: MIT
#include "platform/host/headless/wav_recorder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace platform::host {
namespace {

// Turns timed tone changes into square-wave samples, their number set by the time elapsed since
// the start. open writes a header for an empty recording; set_tone and finish first extend the
// data to the given time with the old tone, then rewrite the header to match. A non-null file_
// means recording: fail clears it, so callers test recording() again after a step that may fail.
constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kBytesPerSample = 2;
// The RIFF sizes are 32-bit: the data may grow to just under 4 GB (about
// 13 hours), after which the recording stops.
constexpr uint64_t kMaxSamples = (uint64_t{0xFFFFFFFF} - (kHeaderBytes - 8)) / kBytesPerSample;

// Low byte first, as WAV requires, whatever the host's byte order: 44100 (0xAC44) becomes 44 AC.
void put16(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v & 0xFF);
    at[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

void put32(uint8_t* at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
}

// Samples from the start up to t, without overflow however long the run.
uint64_t samples_until(WavRecorder::Clock::duration elapsed) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    if (ns <= 0) return 0;
    // Split because nanoseconds times 44100 would overflow 64 bits after about five days. 1.5 s
    // gives 44100 + 22050 = 66150 samples.
    const auto whole_seconds = static_cast<uint64_t>(ns / 1'000'000'000);
    const auto rest_ns = static_cast<uint64_t>(ns % 1'000'000'000);
    return whole_seconds * WavRecorder::kSampleRate + rest_ns * WavRecorder::kSampleRate / 1'000'000'000;
}

}  // namespace

WavRecorder::~WavRecorder() { finish(); }

bool WavRecorder::open(const std::string& path, uint32_t frequency_hz, std::string& error, Clock::time_point start) {
    finish();
    if (!out_.open(path, error)) return false;
    file_ = out_.stream();
    path_ = path;
    start_ = start;
    samples_ = 0;
    frequency_hz_ = frequency_hz;
    phase_ = 0;
    failure_.clear();
    if (!write_header()) {
        error = failure_;
        return false;
    }
    return true;
}

void WavRecorder::set_tone(uint32_t frequency_hz, Clock::time_point when) {
    if (!recording()) return;
    // Must come before the frequency changes: the time up to `when` still belongs to the old tone.
    advance_to(when);
    if (frequency_hz != frequency_hz_) {
        frequency_hz_ = frequency_hz;
        // Every tone starts at the beginning of its period.
        phase_ = 0;
    }
    if (recording()) write_header();
}

void WavRecorder::finish(Clock::time_point when) {
    if (!recording()) return;
    advance_to(when);
    if (!recording()) return;
    write_header();
    if (!recording()) return;
    // Cleared before the commit, so recording() is false even if that fails.
    file_ = nullptr;
    std::string error;
    if (!out_.commit(error)) failure_ = "write " + path_ + ": " + error;
}

void WavRecorder::advance_to(Clock::time_point when) {
    // Counted from the start rather than the last change, so rounding does not add up. A `when`
    // before the samples already written adds nothing.
    const uint64_t target = std::min(samples_until(when - start_), kMaxSamples);
    const bool audible = frequency_hz_ > 0 && frequency_hz_ <= kSampleRate / 2;
    std::array<uint8_t, 8192> chunk;
    while (samples_ < target) {
        const auto count = static_cast<std::size_t>(std::min<uint64_t>(target - samples_, chunk.size() / 2));
        for (std::size_t i = 0; i < count; ++i) {
            int16_t value = 0;
            if (audible) {
                // At 11025 Hz the phase runs 0, 11025, 22050, 33075: two samples high, two low.
                // Audible tones are at most half the rate, so one subtraction wraps the phase.
                value = 2 * phase_ < kSampleRate ? kAmplitude : static_cast<int16_t>(-kAmplitude);
                phase_ += frequency_hz_;
                if (phase_ >= kSampleRate) phase_ -= kSampleRate;
            }
            put16(&chunk[2 * i], static_cast<uint16_t>(value));
        }
        if (std::fwrite(chunk.data(), kBytesPerSample, count, file_) != count) {
            fail("write");
            return;
        }
        samples_ += count;
    }
}

bool WavRecorder::write_header() {
    std::array<uint8_t, kHeaderBytes> h{};
    const auto data_bytes = static_cast<uint32_t>(samples_ * kBytesPerSample);
    std::memcpy(&h[0], "RIFF", 4);
    // Counts what follows the first 8 bytes: one second, 88200 data bytes, gives 88236.
    put32(&h[4], kHeaderBytes - 8 + data_bytes);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    put32(&h[16], 16);  // size of the format chunk
    put16(&h[20], 1);   // PCM
    put16(&h[22], 1);   // mono
    put32(&h[24], kSampleRate);
    put32(&h[28], kSampleRate * kBytesPerSample);
    put16(&h[32], kBytesPerSample);
    put16(&h[34], 16);  // bits per sample
    std::memcpy(&h[36], "data", 4);
    put32(&h[40], data_bytes);
    // Returns to the end so that the next samples append; the flush hands the bytes to the system
    // in case the program dies.
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file_) != h.size() ||
        std::fseek(file_, 0, SEEK_END) != 0 || std::fflush(file_) != 0) {
        fail("write");
        return false;
    }
    return true;
}

void WavRecorder::fail(const char* what) {
    // Built before discard, which could change errno.
    failure_ = std::string(what) + " " + path_ + ": " + std::strerror(errno);
    out_.discard();
    file_ = nullptr;
}

}  // namespace platform::host
