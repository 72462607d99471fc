#include "platform/host/headless/headless_backend.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/runtime.h"

namespace platform::host {
namespace {

// Script coordinates are arbitrary ints; sums and differences of them must
// not overflow.
int saturate(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

HeadlessBackend::HeadlessBackend(InputSequence steps, HeadlessOptions options)
    : steps_(std::move(steps)), options_(options) {}

void HeadlessBackend::display_mode_changed(uint16_t width, uint16_t height) {
    display_width_ = width;
    display_height_ = height;
}

void HeadlessBackend::poll(PollKind /*kind*/) {
    ++polls_;
    if (wait_left_ > 0) {
        --wait_left_;
        return;
    }
    if (steps_.empty()) {
        if (options_.polls_after_end > 0 && !ended_polling_ &&
            ++polls_after_end_ > static_cast<uint64_t>(options_.polls_after_end)) {
            ended_polling_ = true;
            input_exhausted("Input script ended while the program still polls for input.");
        }
        return;
    }
    if (++polls_since_step_ < std::max(options_.polls_per_step, 1)) return;
    hand_over_next();
}

void HeadlessBackend::wait_for_key() {
    // The program is blocked, so pending and scripted waits have elapsed.
    wait_left_ = 0;
    while (keyboard().empty()) {
        if (steps_.empty()) input_exhausted("Input script ended while the program waited for a key.");
        hand_over_next();
        wait_left_ = 0;
    }
}

void HeadlessBackend::speaker_changed(uint32_t frequency_hz) { tones_.push_back({polls_, frequency_hz}); }

void HeadlessBackend::pointer_placed(int x, int y) {
    pointer_x_ = x;
    pointer_y_ = y;
}

void HeadlessBackend::add_steps(const InputSequence& steps) {
    steps_.insert(steps_.end(), steps.begin(), steps.end());
    polls_after_end_ = 0;
    ended_polling_ = false;
}

void HeadlessBackend::hand_over_next() {
    const InputStep step = steps_.front();
    steps_.pop_front();
    polls_since_step_ = 0;
    switch (step.kind) {
        case InputStep::Kind::kMoveBy:
        case InputStep::Kind::kMoveTo: {
            int dx = step.x, dy = step.y;
            if (step.kind == InputStep::Kind::kMoveTo) {
                dx = saturate(int64_t{step.x} - pointer_x_);
                dy = saturate(int64_t{step.y} - pointer_y_);
            }
            pointer_x_ = saturate(int64_t{pointer_x_} + dx);
            pointer_y_ = saturate(int64_t{pointer_y_} + dy);
            mouse_driver().move(dx, dy);
            break;
        }
        case InputStep::Kind::kButtonDown:
            buttons_ = static_cast<uint8_t>(buttons_ | step.buttons);
            mouse_driver().set_buttons(buttons_);
            break;
        case InputStep::Kind::kButtonUp:
            buttons_ = static_cast<uint8_t>(buttons_ & ~step.buttons);
            mouse_driver().set_buttons(buttons_);
            break;
        case InputStep::Kind::kKey:
            // A full buffer drops the key, as the BIOS does.
            keyboard().push(step.key);
            break;
        case InputStep::Kind::kWait:
            wait_left_ = std::max(step.count, 0);
            break;
    }
}

void HeadlessBackend::input_exhausted(std::string_view message) {
    console::write_line(message);
    halt(kExitInputExhausted);
}

}  // namespace platform::host
