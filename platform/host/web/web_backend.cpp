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
#include "platform/host/end_signals.h"
#include "platform/host/hand_over.h"
#include "platform/host/pacing.h"
#include "platform/host/frame.h"
#include "platform/host/keys.h"
#include "platform/host/pointer.h"
#include "platform/host/web/keys.h"
#include "platform/machine.h"

// The page's side: web/worker.js, the program's worker, which hands over
// what web/qox.js writes into their shared channel and posts the rest to
// the page.
// clang-format off
// The next event, oldest first.
EM_JS(int, qox_web_take_event, (int* numbers, char* text, int text_size), {
    if (Module.qoxDrain) Module.qoxDrain();
    const queue = Module.qoxEvents;
    if (!queue || queue.length === 0) return 0;
    const e = queue.shift();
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
// Blocks the worker for up to ms, or until the page writes.
EM_JS(void, qox_web_wait, (int ms), {
    if (Module.qoxSleep) Module.qoxSleep(ms);
});
// The signal number the page's Stop (or a switch) asks the program to end
// with; 0 while it asks nothing.
EM_JS(int, qox_web_end_asked, (), {
    return Module.qoxEndAsked ? Module.qoxEndAsked() : 0;
});
// clang-format on

namespace platform::host {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// As on the desktop (platform/host/pacing.h, hand_over.h): 60 Hz frames,
// 1.4 ms of retrace in each, the hand's events by the one rule. Polls in
// quick succession take the page's events at most this often.
constexpr Clock::duration kTakeInterval = 1ms;

// The page's event types (web/qox.js).
enum EventType : int {
    kEventMove = 1,     // n: x, y in canvas pixels
    kEventButton = 2,   // n: x, y, button bit, down
    kEventKey = 3,      // n: modifier bits; text: code, key
    kEventResize = 4,   // the canvas changed size
    kEventRelease = 5,  // the page lost focus: every button up
};
constexpr int kModShift = 1, kModCtrl = 2, kModAlt = 4, kModAltGr = 8, kModNumLock = 16;

// The wait's milliseconds until then, from 1 to 17.
unsigned sleep_ms_until(Clock::time_point then) { return static_cast<unsigned>(whole_ms_until(Clock::now(), then)); }

// The DAC entry as a canvas pixel: red, green, blue, alpha in memory order.
uint32_t canvas_pixel(const DacEntry& e) {
    return uint32_t{expand_dac_component(e.red)} | uint32_t{expand_dac_component(e.green)} << 8 |
           uint32_t{expand_dac_component(e.blue)} << 16 | 0xFF000000u;
}

class WebBackend final : public Backend {
public:
    WebBackend() {
        dac().set_retrace_clock(&real_time_retrace);
        hand_.set_translation([this](const HandEvent& e) {
            const Point motion = pointer_.moved_to({e.x, e.y});
            return Mickeys{motion.x, motion.y};
        });
        last_change_ = last_input_ = last_poll_end_ = next_take_ = Clock::now();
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
    void queue_key(KeyStroke key);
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
    FrameScaler scaler_;
    Palette32 palette_{};
    uint64_t palette_generation_ = 0;
    // Set when unchanged rows need drawing too: after a new canvas or a new palette.
    bool redraw_all_ = true;
    bool resized_ = false;

    PointerTracker pointer_;
    HandOver hand_;  // the hand's events on their way to the PC
    uint64_t inputs_ = 0;

    FrameClock frames_;
    Clock::time_point next_take_{}, last_change_{}, last_input_{}, last_poll_end_{};
};

void WebBackend::display_mode_changed(uint16_t width, uint16_t height) {
    hand_.buttons_to(0);
    mode_width_ = width;
    mode_height_ = height;
    shown_.assign(static_cast<std::size_t>(width) * height, 0);
    hand_.clear_motion();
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
        const PictureRect& p = scaler_.picture();
        qox_web_picture(p.x, p.y, p.width, p.height, mode_width_, mode_height_);
    }
    redraw_all_ = true;
}

void WebBackend::poll(PollKind kind) {
    if (kind == PollKind::kRetrace) dac().set_retrace_clock(&real_time_retrace);
    const Clock::time_point now = Clock::now();
    const bool polling_in_a_loop = now - last_poll_end_ < kBusyGap;
    if (now >= next_take_) {
        take_events();
        next_take_ = now + kTakeInterval;
    }
    hand_.polled();
    frame_if_due();
    const bool quiet = now - last_change_ >= kIdleAfter;
    const bool motion_answered = hand_.answered() && now - last_input_ >= kIdleAfter;
    // In text mode there is no picture to wait for: the installer's pauses
    // poll the mouse many times each and keep their own time.
    const bool graphics_mode = mode_width_ > 0;
    if (kind != PollKind::kRetrace && graphics_mode && polling_in_a_loop && (quiet || motion_answered) &&
        !hand_.waiting()) {
        sleep_until_frame();
    }
    last_poll_end_ = Clock::now();
}

// Hands the browser the time until the next frame, or less when keys or
// buttons arrive sooner; motion alone waits for the frame.
void WebBackend::sleep_until_frame() {
    const uint64_t inputs_before = inputs_;
    for (;;) {
        qox_web_wait(static_cast<int>(std::min(sleep_ms_until(frames_.next()), 4u)));
        take_events();
        next_take_ = Clock::now() + kTakeInterval;
        if (inputs_ != inputs_before || Clock::now() >= frames_.next()) break;
    }
    frame_if_due();
}

void WebBackend::wait_for_key() {
    // A program blocked on a key reads no mouse: everything goes at once.
    hand_.hand_over_all();
    for (;;) {
        take_events();
        hand_.hand_over_all();
        if (!keyboard().empty()) break;
        frame_if_due();
        act_on_end_signal();  // a wait is a poll too
        qox_web_wait(static_cast<int>(sleep_ms_until(frames_.next())));
    }
    last_poll_end_ = Clock::now();
}

void WebBackend::pointer_placed(int x, int y) {
    if (mode_width_ == 0) return;
    // A page cannot move the host pointer: the program's cursor goes where
    // it was placed, and the hand's next motion brings it back under the
    // hand. The driver keeps the resynchronisation the placement calls for.
    pointer_.placed({x, y});
    hand_.clear_motion();
}

// Every event of the page, in order, into the hand-over.
void WebBackend::take_events() {
    int n[4] = {};
    char text[128];
    while (const int type = qox_web_take_event(n, text, sizeof text)) {
        if (mode_width_ == 0 && type != kEventResize) continue;
        switch (type) {
            case kEventMove: hand_.pointer_at(n[0], n[1]); break;
            case kEventButton:
                // The place of a press or release first, then the button.
                hand_.pointer_at(n[0], n[1]);
                hand_.button(static_cast<uint8_t>(n[2] & (kButtonLeft | kButtonRight | kButtonMiddle)), n[3] != 0);
                input();
                break;
            case kEventKey: {
                const std::string_view both(text, strnlen(text, sizeof text));
                const std::size_t split = both.find('\x01');
                handle_key(n[0], both.substr(0, split),
                           split == std::string_view::npos ? std::string_view{} : both.substr(split + 1));
                break;
            }
            case kEventResize: resized_ = true; break;
            case kEventRelease:
                hand_.buttons_to(0);
                input();
                break;
            default: break;
        }
    }
}

void WebBackend::handle_key(int modifiers, std::string_view code, std::string_view key) {
    const KeyModifiers mods{
        .shift = (modifiers & kModShift) != 0,
        .ctrl = (modifiers & kModCtrl) != 0,
        .alt = (modifiers & kModAlt) != 0,
        .alt_gr = (modifiers & kModAltGr) != 0,
        .num_lock = (modifiers & kModNumLock) != 0,
    };
    for (const KeyStroke& k : web::key_strokes(code, key, mods)) queue_key(k);
}

void WebBackend::queue_key(KeyStroke key) {
    // A dropped key is no input (hand_over.h).
    if (hand_.key(key)) input();
}

void WebBackend::frame_if_due() {
    if (!frames_.due(Clock::now())) return;
    hand_.frame();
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
    RowSpan rows = changed_rows(memory, shown_, mode_width_, mode_height_);
    if (redraw_all_) rows = {0, mode_height_};
    if (rows.empty()) return;
    copy_rows(memory, shown_, mode_width_, mode_height_, rows);
    const auto pitch = static_cast<std::size_t>(canvas_width_);
    if (redraw_all_) scaler_.fill_bars(canvas_.data(), pitch, 0xFF000000u);
    scaler_.draw_rows(shown_, rows, palette_, canvas_.data(), pitch);
    const RowSpan band = redraw_all_ ? RowSpan{0, canvas_height_} : scaler_.target_rows(rows);
    if (!band.empty()) qox_web_put_rows(canvas_.data(), canvas_width_, band.begin, band.end);
    redraw_all_ = false;
    last_change_ = Clock::now();
}

}  // namespace

int page_end_asked() { return qox_web_end_asked(); }

std::unique_ptr<Backend> make_web_backend() {
    set_end_request_source(&page_end_asked);
    return std::make_unique<WebBackend>();
}

}  // namespace platform::host
