// SPDX-License-Identifier: MIT
#include "platform/host/headless/headless_backend.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <thread>
#include <utility>

#include "platform/bios/keyboard.h"
#include "platform/bios/mouse_driver.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/host_link.h"
#include "platform/hardware/speaker.h"
#include "platform/host/end_signals.h"
#include "platform/host/headless/snapshot.h"
#include "platform/machine.h"

namespace platform::host {
namespace {

// Script coordinates are arbitrary ints; sums and differences of them must
// not overflow.
int saturate(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

// The translation captures this, so hand_ must not outlive or leave this object. Script steps and
// mouse states are paced by the same polls_per_step.
HeadlessBackend::HeadlessBackend(InputSequence steps, HeadlessOptions options)
    : steps_(std::move(steps)), options_(options), hand_(options.polls_per_step) {
    hand_.set_translation([this](const HandEvent& motion) { return move_pointer(motion); });
}

HeadlessBackend::~HeadlessBackend() { finish_recording(); }

void HeadlessBackend::display_mode_changed(uint16_t width, uint16_t height) {
    display_width_ = width;
    display_height_ = height;
}

// Goes through its cases in a fixed order: events still waiting in hand_, a wait step, a sleep,
// the end of the script, and last the next step. Each of the earlier cases returns, so a step
// starts only when everything before it is over.
void HeadlessBackend::poll(PollKind /*kind*/) {
    ++polls_;
    if (hand_.waiting()) {
        // A move the driver held: the next step's polls count from when it goes.
        hand_.polled();
        if (!hand_.waiting()) polls_since_step_ = 0;
        return;
    }
    hand_.polled();
    if (wait_left_ > 0) {
        --wait_left_;
        return;
    }
    if (sleeping()) return;
    if (steps_.empty()) {
        // A limit of 0 or less lets the program poll on for good. With a limit of 1000, the 1001st
        // poll after the end stops the program. The flag is set first, so that a poll made while
        // the program is ending does not report again.
        if (options_.polls_after_end > 0 && !ended_polling_ &&
            ++polls_after_end_ > static_cast<uint64_t>(options_.polls_after_end)) {
            ended_polling_ = true;
            input_exhausted(options_.scripted ? "Input script ended while the program still polls for input."
                                              : "No input (headless without an input script) while the program "
                                                "still polls for input.");
        }
        return;
    }
    // With polls_per_step 3, two polls pass and the third hands the step over; values below 1
    // count as 1.
    if (++polls_since_step_ < std::max(options_.polls_per_step, 1)) return;
    hand_over_next();
}

void HeadlessBackend::wait_for_key() {
    // The program is blocked, so pending and scripted waits have elapsed;
    // real time has to pass for a sleep all the same.
    wait_left_ = 0;
    sleep_through();
    hand_.hand_over_all();
    // Mouse steps, waits and snaps are worked through until a step leaves a key in the buffer.
    while (keyboard().empty()) {
        if (steps_.empty())
            input_exhausted(options_.scripted ? "Input script ended while the program waited for a key."
                                              : "No input (headless without an input script) while the program "
                                                "waited for a key.");
        // Passing false hands the step over at once, since a blocked program makes no polls that
        // could release it later.
        hand_over_next(false);
        wait_left_ = 0;
        sleep_through();
    }
}

// tones_ dates each change by the poll count. The failure check follows at once because set_tone
// may be where the recording fails.
void HeadlessBackend::speaker_changed(uint32_t frequency_hz) {
    tones_.push_back({polls_, frequency_hz});
    wav_.set_tone(frequency_hz);
    report_recording_failure();
}

// Keeps the script's idea of the pointer in step with the program's placement, so the next move to
// a point is measured from there.
void HeadlessBackend::pointer_placed(int x, int y) {
    pointer_x_ = x;
    pointer_y_ = y;
}

// Resets the end-of-script count, so the polls allowed after the end are counted anew once these
// steps have run out.
void HeadlessBackend::add_steps(const InputSequence& steps) {
    steps_.insert(steps_.end(), steps.begin(), steps.end());
    polls_after_end_ = 0;
    ended_polling_ = false;
}

// The current frequency goes along so that the recording starts with the speaker as it is.
// Clearing the flag lets a new recording report its own failure.
bool HeadlessBackend::record_wav(const std::string& path, std::string& error) {
    wav_failure_reported_ = false;
    return wav_.open(path, speaker().frequency_hz(), error);
}

void HeadlessBackend::finish_recording() {
    wav_.finish();
    report_recording_failure();
}

// steps_ must not be empty. Input steps go into hand_, while waits and sleeps only set what poll
// and wait_for_key look at afterwards.
void HeadlessBackend::hand_over_next(bool may_defer) {
    const InputStep step = std::move(steps_.front());
    steps_.pop_front();
    polls_since_step_ = 0;
    switch (step.kind) {
        case InputStep::Kind::kMoveBy: hand_.move_by(step.x, step.y); break;
        case InputStep::Kind::kMoveTo: hand_.pointer_at(step.x, step.y); break;
        case InputStep::Kind::kButtonDown: hand_.button(step.buttons, true); break;
        case InputStep::Kind::kButtonUp: hand_.button(step.buttons, false); break;
        case InputStep::Kind::kKey: hand_.key(step.key); break;
        case InputStep::Kind::kWait:
            wait_left_ = std::max(step.count, 0);
            break;
        case InputStep::Kind::kSleep:
            sleep_until_ = Clock::now() + std::chrono::milliseconds(std::max(step.count, 0));
            break;
        case InputStep::Kind::kSnap:
            // Earlier events have left the queue of hand_ by now, so the picture is not taken
            // ahead of them.
            snap(step.path);
            break;
    }
    // The step's polls have passed: it goes now, unless the driver holds a move.
    if (may_defer) {
        hand_.hand_over_due();
    } else {
        hand_.hand_over_all();
    }
}

// Turns a point into a distance from the tracked position and moves that position along. The
// position is clamped to the screen but the distance returned is not: at x 630 in a mode 640 wide,
// a move to 700 returns 70 and leaves the pointer at 639.
Mickeys HeadlessBackend::move_pointer(const HandEvent& motion) {
    int dx = motion.x, dy = motion.y;
    if (motion.kind == HandEvent::Kind::kPointerAt) {
        dx = saturate(int64_t{motion.x} - pointer_x_);
        dy = saturate(int64_t{motion.y} - pointer_y_);
    }
    pointer_x_ = saturate(int64_t{pointer_x_} + dx);
    pointer_y_ = saturate(int64_t{pointer_y_} + dy);
    const VbeAdapter& card = adapter();
    if (card.in_graphics_mode() && card.width() > 0 && card.height() > 0) {
        pointer_x_ = std::clamp(pointer_x_, 0, card.width() - 1);
        pointer_y_ = std::clamp(pointer_y_, 0, card.height() - 1);
    }
    return {dx, dy};
}

// In text mode a picture is still written, after a note on stderr. A file that cannot be written
// ends the run with kExitBadScript.
void HeadlessBackend::snap(const std::string& path) {
    if (!adapter().in_graphics_mode()) {
        std::fprintf(stderr, "snap %s: the screen is in text mode; wrote a 1 x 1 black picture\n", path.c_str());
    }
    std::string error;
    if (!write_picture(capture_screen(), path, error)) {
        console::write_line("Script snap " + path + " could not be written: " + error + ".");
        halt(kExitBadScript);
    }
}

// Never blocks: the program keeps polling during a sleep step, and the first call past the
// deadline clears it.
bool HeadlessBackend::sleeping() {
    if (!sleep_until_) return false;
    if (Clock::now() < *sleep_until_) return true;
    sleep_until_.reset();
    return false;
}

// The blocking counterpart of sleeping, for a program that is not polling.
void HeadlessBackend::sleep_through() {
    if (!sleep_until_) return;
    // In slices: a program blocked on a key still acts on a signal.
    while (Clock::now() < *sleep_until_) {
        act_on_end_signal();
        // At most 20 ms at a time, so a 50 ms sleep looks for a signal about three times.
        std::this_thread::sleep_until(std::min(*sleep_until_, Clock::now() + std::chrono::milliseconds(20)));
    }
    sleep_until_.reset();
}

void HeadlessBackend::report_recording_failure() {
    // Called after each use of wav_, so the flag keeps one failure from being reported again by
    // the next tone or by the destructor.
    if (wav_failure_reported_ || wav_.failure().empty()) return;
    wav_failure_reported_ = true;
    std::fprintf(stderr, "QOX_WAV: %s; the recording stops there.\n", wav_.failure().c_str());
    // As a snap that cannot be written: the run has failed. Inside the exit
    // chain the end is under way; end_recording gives the code.
    if (options_.end_on_recording_failure && !in_exit_chain()) halt(kExitRecordingFailed);
}

void HeadlessBackend::end_recording() {
    finish_recording();
    // Passes the failure on as the exit code even if it was reported earlier or did not halt the
    // program.
    if (!wav_.failure().empty()) fail_at_end(kExitRecordingFailed);
}

void HeadlessBackend::input_exhausted(std::string_view message) {
    console::write_line(message);
    halt(kExitInputExhausted);
}

}  // namespace platform::host
