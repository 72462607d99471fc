// SPDX-License-Identifier: MIT
#pragma once
// The backend without a screen: the display lives only in video memory,
// input comes from an InputSequence, and the speaker's tones are recorded.
// Each step is handed to the program only after it has polled
// polls_per_step times since the previous one (values below 1 count as 1),
// so that every loop of the program sees the state before the next step.
// A key wait skips ahead: wait_for_key hands over steps at once, ignoring
// waits (but not sleeps, which it sleeps through), until a key is in the
// buffer. When the program waits on input that will never come, it is
// ended with kExitInputExhausted and a message on the console.
//
// Moves, buttons and keys go to the PC through the hand-over every backend
// feeds (../hand_over.h), by its rule; the steps' own pacing is that rule
// with polls_per_step polls a state, so each goes as its turn comes. Keys
// wait behind a full BIOS buffer there, as on the other backends. Mouse
// moves are motion of the hand: the driver gets the difference from where
// the host believes the pointer is, the last place the program put it
// (pointer_placed) plus the moves since. After a placement the driver's
// rule (MouseDriver::sync_before_motion) makes the next move arrive whole,
// and a move the driver holds waits in the hand-over for a later poll.
//
// A snap step writes the screen (see snapshot.h); one that cannot be
// written ends the program with kExitBadScript and a message on the
// console. A sleep step lets real time pass while the program polls.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hardware/host_link.h"
#include "platform/host/hand_over.h"
#include "platform/host/headless/wav_recorder.h"
#include "platform/host/input_steps.h"

namespace platform::host {

// Polls per step for whole programs: a GUI main loop polls once per key
// test and once per button read of each window and widget (the tone
// keyboard's loop, with 34 buttons, an edit field and a window, makes
// about 40 to 80), and every one of those must see each state.
constexpr int kProgramPollsPerStep = 256;
// How long a program may go on polling once its script is used up: room
// for an exit sequence (a close box released, a last repaint), small
// enough that a program which never ends is stopped soon after.
constexpr int kProgramPollsAfterEnd = 20000;

// How a headless run hands its steps over and ends.
struct HeadlessOptions {
    int polls_per_step = 8;  // polls the program makes between two steps (below 1: 1)
    // Once the steps are used up, the program may poll this often more
    // before it is ended with kExitInputExhausted; 0 lets it poll forever.
    int polls_after_end = 0;
    // False for a run without a script: its end says there is no input
    // rather than that a script ended.
    bool scripted = true;
    // A program's run: a QOX_WAV write that fails while it runs ends it
    // with kExitRecordingFailed (see end_recording for its end).
    bool end_on_recording_failure = false;
};

// One change of the speaker's tone, as the headless backend records it.
struct ToneChange {
    uint64_t poll;  // polls seen when the tone changed
    uint32_t frequency_hz;  // the new tone; 0 silent
};

// The backend without a screen (see above).
class HeadlessBackend : public Backend {
public:
    // A run that hands over steps, in order, as options say.
    explicit HeadlessBackend(InputSequence steps = {}, HeadlessOptions options = {});
    ~HeadlessBackend() override;

    const char* name() const override { return "headless"; }  // "headless"
    void display_mode_changed(uint16_t width, uint16_t height) override;
    void poll(PollKind kind) override;
    void wait_for_key() override;
    void speaker_changed(uint32_t frequency_hz) override;
    void pointer_placed(int x, int y) override;

    // Appends steps after those still to come.
    void add_steps(const InputSequence& steps);
    bool steps_done() const { return steps_.empty() && !hand_.waiting(); }  // every step has been handed over
    uint64_t polls() const { return polls_; }  // polls the program has made
    const std::vector<ToneChange>& tones() const { return tones_; }  // every tone change, in order
    // The last display_mode_changed: 0 x 0 for text mode.
    uint16_t display_width() const { return display_width_; }
    uint16_t display_height() const { return display_height_; }  // as display_width, the height
    // Where the host believes the pointer is, in pixels of the mode: the
    // last pointer_placed plus the script's moves since, kept inside the
    // screen while a graphics mode is set (the program's own limits lie
    // inside it, so motion past the edge is lost there too).
    int pointer_x() const { return pointer_x_; }
    int pointer_y() const { return pointer_y_; }  // as pointer_x, the row

    // Records the speaker to a WAV file from now until finish_recording()
    // or the backend's end. False, with the reason, when it cannot be
    // created.
    [[nodiscard]] bool record_wav(const std::string& path, std::string& error);
    // Ends the WAV recording, if one runs, and completes its file.
    void finish_recording();
    // For a program's exit chain: finish_recording, and the program ends
    // with kExitRecordingFailed if the recording failed (fail_at_end).
    void end_recording();

private:
    using Clock = std::chrono::steady_clock;

    // may_defer: a move that the driver holds (see
    // MouseDriver::sync_before_motion) waits for a later poll.
    void hand_over_next(bool may_defer = true);
    Mickeys move_pointer(const HandEvent& motion);
    void snap(const std::string& path);
    bool sleeping();
    void sleep_through();
    void report_recording_failure();
    [[noreturn]] void input_exhausted(std::string_view message);

    InputSequence steps_;
    HeadlessOptions options_;
    HandOver hand_;
    uint64_t polls_ = 0;
    int polls_since_step_ = 0;
    int wait_left_ = 0;
    std::optional<Clock::time_point> sleep_until_;
    uint64_t polls_after_end_ = 0;
    // Set once poll() has ended the program: the exit handlers that run
    // next may still poll, and must not be cut short by a second end.
    bool ended_polling_ = false;
    int pointer_x_ = 0, pointer_y_ = 0;
    uint16_t display_width_ = 0, display_height_ = 0;
    std::vector<ToneChange> tones_;
    WavRecorder wav_;
    bool wav_failure_reported_ = false;
};

}  // namespace platform::host
