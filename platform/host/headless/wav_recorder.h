// SPDX-License-Identifier: MIT
#pragma once
// What the PC speaker plays, as a WAV file in real time: mono 16-bit PCM at
// 44100 Hz, a square wave at the speaker's frequency and silence while it
// is off, so that a tone held for one second lasts one second in the file.
// Frequencies above half the sample rate cannot be represented and are
// written as silence (the speaker's own cone would not follow them either).
//
// The recording goes to a temporary file beside the path (atomic_file.h),
// which finish() completes and renames over it: a file that stood there is
// kept until then, and kept as it was when the recording fails. Samples are
// written up to each tone change as it happens, and the header is kept
// valid after every write, so that a program that dies abruptly still
// leaves a playable temporary file up to its last change.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/host/atomic_file.h"

namespace platform::host {

// The speaker's tones as a square wave in a WAV file, written as time
// passes.
class WavRecorder {
public:
    using Clock = std::chrono::steady_clock;  // the clock tone changes are timed by
    static constexpr uint32_t kSampleRate = 44100;  // samples per second (mono, 16-bit)
    static constexpr int16_t kAmplitude = 8000;  // the square wave's peak sample value

    WavRecorder() = default;
    ~WavRecorder();
    WavRecorder(const WavRecorder&) = delete;  // it owns its file: not copied
    WavRecorder& operator=(const WavRecorder&) = delete;  // not assigned either

    // Starts a recording that will create or replace path; the recording starts at `start` with the
    // speaker sounding frequency_hz. False, with the reason, when the file
    // cannot be written.
    [[nodiscard]] bool open(const std::string& path, uint32_t frequency_hz, std::string& error,
              Clock::time_point start = Clock::now());
    bool recording() const { return file_ != nullptr; }  // open and not yet finished

    // The speaker sounds frequency_hz (0 = silent) from `when` on.
    void set_tone(uint32_t frequency_hz, Clock::time_point when = Clock::now());
    // Writes up to `when` and closes the file. Does nothing when not
    // recording, so it may be called more than once.
    void finish(Clock::time_point when = Clock::now());

    uint64_t samples_written() const { return samples_; }  // samples in the file so far
    // The file the samples go to while recording (empty otherwise).
    const std::string& file_being_written() const { return out_.temporary_path(); }
    // Set when a write failed: the recording stopped there, and nothing
    // replaced path.
    const std::string& failure() const { return failure_; }

private:
    void advance_to(Clock::time_point when);
    bool write_header();
    void fail(const char* what);

    AtomicFile out_;
    std::FILE* file_ = nullptr;  // out_'s stream while recording
    std::string path_;
    Clock::time_point start_{};
    uint64_t samples_ = 0;
    uint32_t frequency_hz_ = 0;
    // Position in the current period in 1/kSampleRate of a period, counted
    // in whole numbers so that a long tone does not drift.
    uint32_t phase_ = 0;
    std::string failure_;
};

}  // namespace platform::host
