// SPDX-License-Identifier: MIT
#include "platform/host/headless/wav_recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "file_size_limit.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/host_link.h"
#include "platform/hardware/machine.h"
#include "platform/hardware/speaker.h"
#include "platform/host/headless/headless_backend.h"
#include "platform/power_on.h"
#include "power_on.h"
#include "temp_dir.h"

namespace platform {
namespace {

using host::WavRecorder;
using qox_test::FileSizeLimit;
using Clock = WavRecorder::Clock;
using std::chrono::milliseconds;

// Checks recorded speaker sound by parsing the finished WAV bytes back into samples and comparing
// them with the timeline that produced them. The plain recorder tests pass invented time points,
// so sample counts come out exact and nothing sleeps. The fixture tests instead play tones through
// the emulated ports into a headless backend on the real clock, so they can only bound where a
// sample falls. Either way a recording must be opened first and finished, or its backend replaced,
// before the file at its final path is read.
constexpr double kRate = WavRecorder::kSampleRate;

// A failed check leaves ok false, with why naming the first one that failed; samples are filled
// only once the whole header has passed.
struct Wav {
    bool ok = false;
    std::string why;
    std::vector<int16_t> samples;
};

// The top byte is widened to unsigned before its shift, because a value of 0x80 or more moved up
// 24 places would not fit a signed int. There is no bounds check here: callers must know that at +
// 3 lies inside the file.
uint32_t le32(const std::vector<uint8_t>& f, std::size_t at) {
    return f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | (uint32_t{f[at + 3]} << 24);
}
uint16_t le16(const std::vector<uint8_t>& f, std::size_t at) { return static_cast<uint16_t>(f[at] | (f[at + 1] << 8)); }

// The file as a player reads it: every header field checked against the
// format the recorder promises and against the file's own length.
Wav read_wav(const std::string& path) {
    Wav w;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> f{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // This must stay the first check, since the fixed offsets read below go up to byte 43. The
    // comma form stores the reason, then returns w with ok still false.
    if (f.size() < 44) return w.why = "shorter than a header", w;
    if (std::string(f.begin(), f.begin() + 4) != "RIFF" || std::string(f.begin() + 8, f.begin() + 16) != "WAVEfmt ")
        return w.why = "not a WAVE file", w;
    // The RIFF size leaves out its own 8-byte chunk header, and the data size further down leaves
    // out all 44 header bytes. For 17640 samples the file has 35324 bytes, so the two fields hold
    // 35316 and 35280.
    if (le32(f, 4) != f.size() - 8) return w.why = "RIFF size differs from the file", w;
    if (le32(f, 16) != 16 || le16(f, 20) != 1 || le16(f, 22) != 1 || le32(f, 24) != 44100 || le32(f, 28) != 88200 ||
        le16(f, 32) != 2 || le16(f, 34) != 16)
        return w.why = "not mono 16-bit PCM at 44100 Hz", w;
    if (std::string(f.begin() + 36, f.begin() + 40) != "data" || le32(f, 40) != f.size() - 44)
        return w.why = "data size differs from the file", w;
    // The cast to int16_t brings back the sign, so 0x8000 and above become the low half of the
    // wave. An odd byte at the end would be ignored.
    for (std::size_t at = 44; at + 1 < f.size(); at += 2) w.samples.push_back(static_cast<int16_t>(le16(f, at)));
    w.ok = true;
    return w;
}

// Rising edges of the square wave in [from, to): their count and the first
// and last position.
struct Edges {
    int count = 0;
    std::size_t first = 0, last = 0;
};
// An edge needs a negative sample directly followed by a positive one, so a tone that starts out
// of silence (0 to high) does not count its own onset. The caller keeps to within s.size().
Edges rising_edges(const std::vector<int16_t>& s, std::size_t from, std::size_t to) {
    Edges e;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] > 0) {
            // The count is tested before it grows, so first is set by the first edge alone while
            // last moves with each one; a single edge leaves both equal.
            if (e.count++ == 0) e.first = i;
            e.last = i;
        }
    }
    return e;
}

TEST(WavRecorder, SegmentsLandAtTheirTimes) {
    qox_test::TempDir dir;
    ASSERT_TRUE(dir.make("qox-wav"));
    const std::string path = dir.file("segments.wav");
    const auto t0 = Clock::now();
    WavRecorder rec;
    std::string error;
    // An opening frequency of 0 starts the recording in silence, and t0 becomes sample 0 for the
    // times that follow.
    ASSERT_TRUE(rec.open(path, 0, error, t0)) << error;
    rec.set_tone(441, t0 + milliseconds(100));
    rec.set_tone(30000, t0 + milliseconds(200));  // above half the sample rate: silence
    rec.set_tone(0, t0 + milliseconds(300));
    rec.finish(t0 + milliseconds(400));
    rec.finish(t0 + milliseconds(900));  // already finished: nothing changes

    const Wav w = read_wav(path);
    ASSERT_TRUE(w.ok) << w.why;
    // 400 ms at 44.1 samples a millisecond is 17640; the second finish at 900 ms must not lengthen
    // it.
    ASSERT_EQ(w.samples.size(), 17640u);
    for (std::size_t i = 0; i < w.samples.size(); ++i) {
        // The tone runs from 100 ms to 200 ms, samples 4410 up to but not including 8820. Outside
        // it the samples must be exactly 0, which also covers the 30000 Hz stretch.
        const bool tone = i >= 4410 && i < 8820;
        if (tone) {
            // 441 Hz is 100 samples a period: 50 high, then 50 low.
            const int16_t want = ((i - 4410) % 100) < 50 ? WavRecorder::kAmplitude : -WavRecorder::kAmplitude;
            ASSERT_EQ(w.samples[i], want) << i;
        } else {
            ASSERT_EQ(w.samples[i], 0) << i;
        }
    }
    std::filesystem::remove(path);
}

TEST(WavRecorder, UnwritableFileIsReported) {
    WavRecorder rec;
    std::string error;
    EXPECT_FALSE(rec.open("/nonexistent-dir/x.wav", 0, error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(rec.recording());
}

// Runs each test on a freshly powered machine with its own directory, and powers on again
// afterwards so that a tone or backend from one test does not carry into the next.
class WavRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        qox_test::power_on();
        ASSERT_TRUE(dir_.make("qox-wav"));
        path_ = dir_.file("run.wav");
    }
    void TearDown() override {
        qox_test::power_on();
        dir_.remove();
    }

    // The reference is taken before the move, because set_backend receives the ownership; it must
    // not be used once another backend is set. Recording starts before the backend is installed.
    // EXPECT is used because ASSERT cannot return from a function with a result.
    host::HeadlessBackend& recording_backend() {
        auto backend = std::make_unique<host::HeadlessBackend>();
        host::HeadlessBackend& ref = *backend;
        std::string error;
        EXPECT_TRUE(ref.record_wav(path_, error)) << error;
        host::set_backend(std::move(backend));
        return ref;
    }

    // The program's tone service: divisor to channel 2, then the gate.
    static void start_tone(uint16_t hz) {
        // The division truncates: 1000 Hz gives 1193, sent as 0xA9 and then 0x04. hz must be at
        // least 19, or the divisor no longer fits 16 bits.
        const auto divisor = static_cast<uint16_t>(kPitClockHz / hz);
        port_out(kPortPitControl, 0xB6);
        port_out(kPortPitChannel2, static_cast<uint8_t>(divisor & 0xFF));
        port_out(kPortPitChannel2, static_cast<uint8_t>(divisor >> 8));
        port_out(kPortSpeakerGate, static_cast<uint8_t>(port_in(kPortSpeakerGate) | 0x03));
    }
    // Clears just the two bits that start_tone sets and writes the others back as read; the
    // channel's divisor stays loaded.
    static void stop_tone() { port_out(kPortSpeakerGate, static_cast<uint8_t>(port_in(kPortSpeakerGate) & ~0x03)); }

    qox_test::TempDir dir_;
    std::string path_;
};

// Sample positions of a moment measured between two clock reads: the
// recording cannot have started before `open_after` nor after
// `open_before`, so the moment's sample lies between the two bounds.
struct Window {
    double low, high;
    // Two samples of slack on either side absorb rounding to whole samples.
    bool holds(double v) const { return v >= low - 2 && v <= high + 2; }
};
Window samples_between(Clock::time_point start_lo, Clock::time_point start_hi, Clock::time_point at_lo,
                       Clock::time_point at_hi) {
    const auto secs = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    // The earliest position pairs the earliest moment with the latest start, and the latest
    // position does the opposite. With a start between 0 and 1 ms and a moment between 50 and 52
    // ms, the window is 49 to 52 ms, or about 2161 to 2293 samples.
    return {secs(at_lo - start_hi) * kRate, secs(at_hi - start_lo) * kRate};
}

TEST_F(WavRunTest, HeldToneLastsItsRealTimeAtItsFrequency) {
    // Each action from here on is bracketed by two clock reads, so a delay on a busy machine
    // widens the window instead of failing the test.
    const auto open_lo = Clock::now();
    host::HeadlessBackend& host = recording_backend();
    const auto open_hi = Clock::now();
    std::this_thread::sleep_for(milliseconds(50));

    const auto on_lo = Clock::now();
    start_tone(1000);
    const auto on_hi = Clock::now();
    const uint32_t frequency = speaker().frequency_hz();
    ASSERT_EQ(frequency, 1000u);  // 1193181 div 1193
    std::this_thread::sleep_for(milliseconds(300));
    const auto off_lo = Clock::now();
    stop_tone();
    const auto off_hi = Clock::now();
    std::this_thread::sleep_for(milliseconds(50));

    const auto end_lo = Clock::now();
    host.finish_recording();
    const auto end_hi = Clock::now();

    const Wav w = read_wav(path_);
    ASSERT_TRUE(w.ok) << w.why;
    // However slow the machine was, the file is as long as the time that
    // passed, and the tone starts and ends where it did.
    const Window total = samples_between(open_lo, open_hi, end_lo, end_hi);
    EXPECT_TRUE(total.holds(static_cast<double>(w.samples.size())))
        << w.samples.size() << " not in " << total.low << ".." << total.high;
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < w.samples.size(); ++i) {
        if (w.samples[i] == 0) continue;
        // Index 0 can stand for "not found yet" because the 50 ms sleep before the tone puts
        // silence at the start of the file.
        if (first == 0) first = i;
        last = i;
    }
    ASSERT_GT(last, first);
    const Window start = samples_between(open_lo, open_hi, on_lo, on_hi);
    const Window stop = samples_between(open_lo, open_hi, off_lo, off_hi);
    EXPECT_TRUE(start.holds(static_cast<double>(first))) << first << " not in " << start.low << ".." << start.high;
    // The stop is the first silent sample, one past the last sounding one.
    EXPECT_TRUE(stop.holds(static_cast<double>(last + 1))) << last << " not in " << stop.low << ".." << stop.high;

    const Edges edges = rising_edges(w.samples, first, last + 1);
    ASSERT_GT(edges.count, 100);
    // Edges enclose one period fewer than their count: 300 edges span 299 periods. Dividing by the
    // distance between them gives the frequency without depending on where the tone was cut.
    const double measured = (edges.count - 1) * kRate / static_cast<double>(edges.last - edges.first);
    EXPECT_NEAR(measured, frequency, frequency * 0.01);
}

TEST_F(WavRunTest, RecordingIsCompleteAfterEveryKindOfEnd) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to the plain function pointer that
        // run_program is given.
        void (*body)();
        int code;
    };
    const Case cases[] = {
        {"normal end", [] { start_tone(500); }, 0},
        {"halt", [] { start_tone(500); halt(3); }, 3},
        {"run-time error", [] { start_tone(500); run_error(kErrHeapOverflow); }, kErrHeapOverflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qox_test::power_on();
        recording_backend();
        std::this_thread::sleep_for(milliseconds(10));
        EXPECT_EQ(run_program(c.body), c.code);
        std::this_thread::sleep_for(milliseconds(20));
        // The backend's end writes what is left: the tone still sounding.
        host::set_backend(nullptr);
        host::set_backend(nullptr);
        const Wav w = read_wav(path_);
        ASSERT_TRUE(w.ok) << w.why;
        const auto tone_samples = std::count_if(w.samples.begin(), w.samples.end(), [](int16_t s) { return s != 0; });
        // The tone is still on when the program ends, so the 20 ms sleep alone must add about 882
        // sounding samples. There is no upper bound, as a sleep may overrun.
        EXPECT_GE(tone_samples, static_cast<long>(0.020 * kRate) - 2);
    }
}

TEST_F(WavRunTest, FileIsPlayableUpToTheLastChangeWhileRecording) {
    recording_backend();
    start_tone(2000);
    std::this_thread::sleep_for(milliseconds(20));
    // The change of tone is what gets the finished stretch written out; the silence that follows
    // is not in the file yet, so its last sample still belongs to the tone.
    stop_tone();
    // Not finished: a program that died here would leave the temporary file
    // beside path_, and path_ not yet made.
    EXPECT_FALSE(std::filesystem::exists(path_));
    const std::filesystem::path dir = std::filesystem::path(path_).parent_path();
    const std::string prefix = "~" + std::filesystem::path(path_).filename().string() + ".";
    std::string partial;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with(prefix)) partial = entry.path().string();
    ASSERT_FALSE(partial.empty());
    const Wav w = read_wav(partial);
    ASSERT_TRUE(w.ok) << w.why;
    EXPECT_GE(w.samples.size(), static_cast<std::size_t>(0.020 * kRate) - 2);
    EXPECT_NE(w.samples.back(), 0);
}

// A recording replaces the file at its path only when it is finished; one
// whose write fails (here: the file size limit, which holds for root as
// well) keeps the old file byte for byte and leaves no temporary file.
TEST(WavRecorder, ReplacesTheOldFileOnlyWhenComplete) {
    qox_test::TempDir dir;
    ASSERT_TRUE(dir.make("qox-wav"));
    const std::string path = dir.file("old.wav");
    const std::string old_bytes = "an older recording";
    // The temporary stream closes at the end of this statement, so the old bytes are on disk
    // before the recorder opens the path.
    std::ofstream(path, std::ios::binary) << old_bytes;
    const auto slurp = [](const std::string& p) { return qox_test::file_text(p); };
    const auto t0 = Clock::now();
    {
        WavRecorder rec;
        std::string error;
        ASSERT_TRUE(rec.open(path, 441, error, t0)) << error;
        rec.set_tone(0, t0 + milliseconds(100));
        EXPECT_EQ(slurp(path), old_bytes);
        // The 100 ms of tone alone take 8820 bytes, so the whole recording cannot fit in 4096. The
        // limit ends with this block, before the second recording needs to succeed.
        FileSizeLimit limit(4096);
        rec.finish(t0 + milliseconds(500));
        EXPECT_NE(rec.failure(), "");
    }
    EXPECT_EQ(slurp(path), old_bytes);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "old.wav");

    WavRecorder rec;
    std::string error;
    ASSERT_TRUE(rec.open(path, 441, error, t0)) << error;
    rec.finish(t0 + milliseconds(100));
    EXPECT_EQ(rec.failure(), "");
    const Wav w = read_wav(path);
    ASSERT_TRUE(w.ok) << w.why;
    EXPECT_EQ(w.samples.size(), 4410u);
}

}  // namespace
}  // namespace platform
