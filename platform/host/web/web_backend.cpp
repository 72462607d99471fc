// SPDX-License-Identifier: MIT
#include "platform/host/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/bios/mouse_driver.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/speaker.h"
#include "platform/hardware/vbe_adapter.h"
#include "platform/hardware/vga_dac.h"
#include "platform/host/pacing.h"
#include "platform/host/sdl/frame.h"
#include "platform/host/sdl/translate.h"
#include "platform/host/web/keys.h"
#include "platform/machine.h"

// The page's side (web/qox.js keeps the queue and the canvas).
// clang-format off
// The next event; with keys_only, the first key event, past the mouse's.
EM_JS(int, qox_web_take_event, (int* numbers, char* text, int text_size, int keys_only), {
    const queue = Module.qoxEvents;
    if (!queue || queue.length === 0) return 0;
    const index = keys_only ? queue.findIndex(function(e) { return e.type === 3; }) : 0;
    if (index < 0) return 0;
    const e = queue.splice(index, 1)[0];
    for (let i = 0; i < 4; ++i) HEAP32[(numbers >> 2) + i] = e.n[i] | 0;
    stringToUTF8((e.code || "") + "\u0001" + (e.key || ""), text, text_size);
    return e.type;
});
// The page sizes the canvas for the mode (0 x 0 in text mode): a whole
// multiple of it.
EM_JS(void, qox_web_canvas_size, (int mode_width, int mode_height, int* width, int* height), {
    const size = Module.qoxCanvasSize ? Module.qoxCanvasSize(mode_width, mode_height) : [640, 480];
    HEAP32[width >> 2] = size[0];
    HEAP32[height >> 2] = size[1];
});
EM_JS(void, qox_web_put_rows, (const uint32_t* pixels, int width, int first, int end), {
    if (Module.qoxPutRows) Module.qoxPutRows(HEAPU8.subarray(pixels + first * width * 4, pixels + end * width * 4),
                                              width, first, end - first);
});
EM_JS(void, qox_web_picture, (int x, int y, int width, int height, int mode_width, int mode_height), {
    Module.qoxPicture = {x: x, y: y, width: width, height: height, modeWidth: mode_width, modeHeight: mode_height};
    if (Module.qoxModeChanged) Module.qoxModeChanged(Module.qoxPicture);
});
EM_JS(void, qox_web_text_entry, (int editing), {
    if (Module.qoxTextEntry) Module.qoxTextEntry(editing !== 0);
});
EM_JS(void, qox_web_tone, (int frequency_hz), {
    if (Module.qoxTone) Module.qoxTone(frequency_hz);
});
// clang-format on

namespace platform::host {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// As on the desktop (platform/host/pacing.h): 60 Hz frames, 1.4 ms of
// retrace in each, every motion sample in turn. Polls in quick succession take the
// page's events at most this often.
constexpr Clock::duration kTakeInterval = 1ms;
// The least time between two changes of the buttons, as a hand takes at
// least that for a click: a program that polls the mouse more than once
// a round of its loop still sees a tap's press.
constexpr Clock::duration kButtonHold = 20ms;

// The page's event types (web/qox.js).
enum EventType : int {
    kEventMove = 1,     // n: x, y in canvas pixels
    kEventButton = 2,   // n: x, y, button bit, down
    kEventKey = 3,      // n: modifier bits; text: code, key
    kEventResize = 4,   // the canvas changed size
    kEventRelease = 5,  // the page lost focus: every button up
};
constexpr int kModShift = 1, kModCtrl = 2, kModAlt = 4, kModAltGr = 8, kModNumLock = 16;

// emscripten_sleep's milliseconds until then, from 1 to 17.
unsigned sleep_ms_until(Clock::time_point then) { return static_cast<unsigned>(whole_ms_until(Clock::now(), then)); }

// The DAC entry as a canvas pixel: red, green, blue, alpha in memory order.
uint32_t canvas_pixel(const DacEntry& e) {
    return uint32_t{sdl::expand_dac_component(e.red)} | uint32_t{sdl::expand_dac_component(e.green)} << 8 |
           uint32_t{sdl::expand_dac_component(e.blue)} << 16 | 0xFF000000u;
}

class WebBackend final : public Backend {
public:
    WebBackend() {
        dac().set_retrace_clock(&real_time_retrace);
        last_change_ = last_input_ = last_poll_end_ = last_yield_ = next_take_ = Clock::now();
        frames_.restart(last_change_);
    }
    ~WebBackend() override { qox_web_tone(0); }

    const char* name() const override { return "web"; }
    void display_mode_changed(uint16_t width, uint16_t height) override;
    void poll(PollKind kind) override;
    void wait_for_key() override;
    void speaker_changed(uint32_t frequency_hz) override { qox_web_tone(static_cast<int>(frequency_hz)); }
    void pointer_placed(int x, int y) override;
    void text_entry(bool editing) override { qox_web_text_entry(editing ? 1 : 0); }

private:
    void take_events();
    void handle_key(int modifiers, std::string_view code, std::string_view key);
    void motion_to(int x, int y) { motion_.add(x, y, Clock::now()); }
    bool deliver_motion(bool at_frame = false);
    void set_buttons(uint8_t buttons);
    void change_buttons(uint8_t buttons);
    void queue_key(KeyStroke key);
    void feed_keys() { keys_.feed(); }
    void sleep_until_frame();
    void frame_if_due();
    void configure_canvas();
    void present();
    void input() {
        last_change_ = last_input_ = Clock::now();
        ++inputs_;
    }

    int mode_width_ = 0, mode_height_ = 0;
    int canvas_width_ = 0, canvas_height_ = 0;
    std::vector<uint8_t> shown_;
    std::vector<uint32_t> canvas_;
    sdl::FrameScaler scaler_;
    sdl::Palette32 palette_{};
    uint64_t palette_generation_ = 0;
    bool redraw_all_ = true;
    bool resized_ = false;

    sdl::PointerTracker pointer_;
    MotionQueue motion_;  // where the hand went, not yet handed over
    uint64_t inputs_ = 0;
    sdl::HeldButton held_button_;
    uint8_t buttons_ = 0;
    uint64_t mouse_polls_ = 0, buttons_changed_at_ = UINT64_MAX;
    Clock::time_point buttons_changed_time_{};
    HostKeys keys_;

    FrameClock frames_;
    Clock::time_point next_take_{}, last_change_{}, last_input_{}, last_poll_end_{}, last_yield_{};
};

void WebBackend::display_mode_changed(uint16_t width, uint16_t height) {
    held_button_.clear();
    set_buttons(0);
    mode_width_ = width;
    mode_height_ = height;
    shown_.assign(static_cast<std::size_t>(width) * height, 0);
    motion_.clear();
    configure_canvas();
    if (width == 0 || height == 0) {
        // Text mode: the canvas goes black.
        std::fill(canvas_.begin(), canvas_.end(), 0xFF000000u);
        if (!canvas_.empty()) qox_web_put_rows(canvas_.data(), canvas_width_, 0, canvas_height_);
        return;
    }
    pointer_.start(width, height, scaler_.picture());
    frames_.restart(Clock::now());
    last_change_ = Clock::now();
}

void WebBackend::configure_canvas() {
    int w = 0, h = 0;
    qox_web_canvas_size(mode_width_, mode_height_, &w, &h);
    canvas_width_ = std::max(w, 1);
    canvas_height_ = std::max(h, 1);
    canvas_.assign(static_cast<std::size_t>(canvas_width_) * canvas_height_, 0xFF000000u);
    if (mode_width_ > 0 && mode_height_ > 0) {
        scaler_.configure(mode_width_, mode_height_, canvas_width_, canvas_height_);
        pointer_.set_picture(scaler_.picture());
        const sdl::PictureRect& p = scaler_.picture();
        qox_web_picture(p.x, p.y, p.width, p.height, mode_width_, mode_height_);
    }
    redraw_all_ = true;
}

void WebBackend::poll(PollKind kind) {
    if (kind == PollKind::kMouse) ++mouse_polls_;
    held_button_.polled();
    motion_.polled();
    if (kind == PollKind::kRetrace) dac().set_retrace_clock(&real_time_retrace);
    const Clock::time_point now = Clock::now();
    const bool polling_in_a_loop = now - last_poll_end_ < kBusyGap;
    if (now >= next_take_) {
        take_events();
        next_take_ = now + kTakeInterval;
    }
    feed_keys();
    deliver_motion();
    frame_if_due();
    const bool quiet = now - last_change_ >= kIdleAfter;
    const bool motion_answered = motion_.answered() && now - last_input_ >= kIdleAfter;
    // In text mode there is no picture to wait for: the installer's pauses
    // poll the mouse many times each and keep their own time.
    const bool graphics_mode = mode_width_ > 0;
    if (kind != PollKind::kRetrace && graphics_mode && polling_in_a_loop && (quiet || motion_answered) &&
        !motion_.waiting()) {
        sleep_until_frame();
    } else if (Clock::now() - last_yield_ >= kFramePeriod) {
        // A program at work still lets the page show its frames and take
        // events once a frame.
        emscripten_sleep(0);
        last_yield_ = Clock::now();
        take_events();
        feed_keys();
        frame_if_due();
    }
    last_poll_end_ = Clock::now();
}

// Hands the browser the time until the next frame, or less when keys or
// buttons arrive sooner; motion alone waits for the frame.
void WebBackend::sleep_until_frame() {
    const uint64_t inputs_before = inputs_;
    for (;;) {
        emscripten_sleep(std::min(sleep_ms_until(frames_.next()), 4u));
        last_yield_ = Clock::now();
        take_events();
        next_take_ = last_yield_ + kTakeInterval;
        if (inputs_ != inputs_before || held_button_.held() || Clock::now() >= frames_.next()) break;
    }
    feed_keys();
    frame_if_due();
}

void WebBackend::wait_for_key() {
    feed_keys();
    for (;;) {
        held_button_.polled();  // a held button goes to the driver at once here
        motion_.polled();
        take_events();
        feed_keys();
        if (!keyboard().empty()) break;
        frame_if_due();
        emscripten_sleep(sleep_ms_until(frames_.next()));
        last_yield_ = Clock::now();
    }
    last_poll_end_ = Clock::now();
}

void WebBackend::pointer_placed(int x, int y) {
    if (mode_width_ == 0) return;
    // A page cannot move the host pointer: the program's cursor goes where
    // it was placed, and the hand's next motion brings it back under the
    // hand. The driver keeps the resynchronisation the placement calls for.
    pointer_.placed({x, y});
    motion_.clear();
}

void WebBackend::take_events() {
    // A held button follows the motion before it, and there is one change
    // of the buttons between two of the program's mouse polls: a tap's
    // press and release, come together, are each seen. The mouse's events
    // wait meanwhile; the keys do not.
    const auto buttons_wait = [&] {
        return buttons_changed_at_ == mouse_polls_ || Clock::now() - buttons_changed_time_ < kButtonHold;
    };
    const auto mouse_waits = [&] { return buttons_wait() || held_button_.held(); };
    if (!buttons_wait() && !motion_.waiting())
        if (const auto change = held_button_.take()) change_buttons(change->applied_to(buttons_));
    int n[4] = {};
    char text[128];
    while (const int type = qox_web_take_event(n, text, sizeof text, mouse_waits() ? 1 : 0)) {
        if (mode_width_ == 0 && type != kEventResize) continue;
        switch (type) {
            case kEventMove: motion_to(n[0], n[1]); break;
            case kEventButton: {
                // Motion first, then the button. The program polls in
                // between, as it would between the mouse's interrupts: a
                // drag loop sees every place the hand got to before the
                // release.
                motion_to(n[0], n[1]);
                const sdl::HeldButton::Change change{
                    static_cast<uint8_t>(n[2] & (kButtonLeft | kButtonRight | kButtonMiddle)), n[3] != 0};
                if (deliver_motion() || motion_.waiting()) held_button_.hold(change);
                else change_buttons(change.applied_to(buttons_));
                break;
            }
            case kEventKey: {
                const std::string_view both(text, strnlen(text, sizeof text));
                const std::size_t split = both.find('\x01');
                handle_key(n[0], both.substr(0, split),
                           split == std::string_view::npos ? std::string_view{} : both.substr(split + 1));
                break;
            }
            case kEventResize: resized_ = true; break;
            case kEventRelease: set_buttons(0); break;
            default: break;
        }
    }
}

void WebBackend::handle_key(int modifiers, std::string_view code, std::string_view key) {
    const sdl::KeyModifiers mods{
        .shift = (modifiers & kModShift) != 0,
        .ctrl = (modifiers & kModCtrl) != 0,
        .alt = (modifiers & kModAlt) != 0,
        .alt_gr = (modifiers & kModAltGr) != 0,
        .num_lock = (modifiers & kModNumLock) != 0,
    };
    for (const KeyStroke& k : web::key_strokes(code, key, mods)) queue_key(k);
}

// The next sample to the driver when it is due (see deliver_motion).
bool WebBackend::deliver_motion(bool at_frame) {
    return host::deliver_motion(
        motion_, at_frame, [this](int x, int y) { return pointer_.moved_to({x, y}); }, [](int, int) {});
}

void WebBackend::change_buttons(uint8_t buttons) {
    if (buttons == buttons_) return;
    set_buttons(buttons);
    buttons_changed_at_ = mouse_polls_;
    buttons_changed_time_ = Clock::now();
}

void WebBackend::set_buttons(uint8_t buttons) {
    if (buttons == buttons_) return;
    buttons_ = buttons;
    mouse_driver().set_buttons(buttons);
    input();
}

void WebBackend::queue_key(KeyStroke key) {
    keys_.queue(key);
    input();
}

void WebBackend::frame_if_due() {
    if (!frames_.due(Clock::now())) return;
    motion_.frame();
    deliver_motion(true);
    present();
}

void WebBackend::present() {
    if (mode_width_ == 0) return;
    const VbeAdapter& adapter_state = adapter();
    if (adapter_state.width() != mode_width_ || adapter_state.height() != mode_height_) return;
    if (std::exchange(resized_, false)) configure_canvas();

    const uint64_t generation = dac().generation();
    if (redraw_all_ || generation != palette_generation_) {
        const auto& entries = dac().entries();
        for (std::size_t i = 0; i < entries.size(); ++i) palette_[i] = canvas_pixel(entries[i]);
        palette_generation_ = generation;
        redraw_all_ = true;
    }
    const std::span<const uint8_t> memory = adapter().video_memory();
    sdl::RowSpan rows = sdl::changed_rows(memory, shown_, mode_width_, mode_height_);
    if (redraw_all_) rows = {0, mode_height_};
    if (rows.empty()) return;
    sdl::copy_rows(memory, shown_, mode_width_, mode_height_, rows);
    const auto pitch = static_cast<std::size_t>(canvas_width_);
    if (redraw_all_) scaler_.fill_bars(canvas_.data(), pitch, 0xFF000000u);
    scaler_.draw_rows(shown_, rows, palette_, canvas_.data(), pitch);
    const sdl::RowSpan band = redraw_all_ ? sdl::RowSpan{0, canvas_height_} : scaler_.target_rows(rows);
    if (!band.empty()) qox_web_put_rows(canvas_.data(), canvas_width_, band.begin, band.end);
    redraw_all_ = false;
    last_change_ = Clock::now();
}

}  // namespace

std::unique_ptr<Backend> make_web_backend() { return std::make_unique<WebBackend>(); }

}  // namespace platform::host
