#pragma once
// The backend without a screen: the display lives only in video memory,
// input comes from an InputSequence, and the speaker's tones are recorded.
// Each step is handed to the program only after it has polled
// polls_per_step times since the previous one (values below 1 count as 1),
// so that every loop of the program sees the state before the next step.
// A key wait skips ahead: wait_for_key hands over steps at once, ignoring
// waits, until a key is in the buffer. When the program waits on input
// that will never come, it is ended with kExitInputExhausted and a message
// on the console.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/backend.h"
#include "platform/input_steps.h"

namespace platform::host {

struct HeadlessOptions {
    int polls_per_step = 8;
    // Once the steps are used up, the program may poll this often more
    // before it is ended with kExitInputExhausted; 0 lets it poll forever.
    int polls_after_end = 0;
};

struct ToneChange {
    uint64_t poll;  // polls seen when the tone changed
    uint32_t frequency_hz;
};

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(InputSequence steps = {}, HeadlessOptions options = {});

    const char* name() const override { return "headless"; }
    void display_mode_changed(uint16_t width, uint16_t height) override;
    void poll(PollKind kind) override;
    void wait_for_key() override;
    void speaker_changed(uint32_t frequency_hz) override;
    void pointer_placed(int x, int y) override;

    void add_steps(const InputSequence& steps);
    bool steps_done() const { return steps_.empty(); }
    uint64_t polls() const { return polls_; }
    const std::vector<ToneChange>& tones() const { return tones_; }
    // The last display_mode_changed: 0 x 0 for text mode.
    uint16_t display_width() const { return display_width_; }
    uint16_t display_height() const { return display_height_; }
    // Where the host believes the pointer is, in pixels of the mode: the sum
    // of the script's moves since the last pointer_placed.
    int pointer_x() const { return pointer_x_; }
    int pointer_y() const { return pointer_y_; }

private:
    void hand_over_next();
    [[noreturn]] void input_exhausted(std::string_view message);

    InputSequence steps_;
    HeadlessOptions options_;
    uint64_t polls_ = 0;
    int polls_since_step_ = 0;
    int wait_left_ = 0;
    uint64_t polls_after_end_ = 0;
    // Set once poll() has ended the program: the exit handlers that run
    // next may still poll, and must not be cut short by a second end.
    bool ended_polling_ = false;
    uint8_t buttons_ = 0;
    int pointer_x_ = 0, pointer_y_ = 0;
    uint16_t display_width_ = 0, display_height_ = 0;
    std::vector<ToneChange> tones_;
};

}  // namespace platform::host
