// SPDX-License-Identifier: MIT
#pragma once
// What the desktop backend translates between the host and the emulated PC,
// as pure functions without SDL types: where the picture lies in the window,
// host pointer positions to driver motion, a button held for the program's
// next poll, and host keys and text to BIOS keystrokes. Keys are named by their USB HID usage, which is also what
// SDL's scancodes are.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/dos/cp437.h"

namespace platform::host::sdl {

struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Where the mode's picture lies in a window, in window pixels.
struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// The window scale for a new mode: the largest integer at which the mode
// fits the desktop's usable area with room for the window's frame, at
// least 1.
int initial_scale(int mode_width, int mode_height, int desktop_width, int desktop_height);
constexpr int kWindowFrameAllowance = 64;

// The picture in a window of the given size: the largest whole multiple of
// the mode that fits, centred (letterbox), so pixels stay square and equal;
// a window smaller than the mode shows it shrunk to fit, aspect kept.
PictureRect fit_picture(int mode_width, int mode_height, int window_width, int window_height);

// The mode pixel shown at a window pixel (sampled at its centre, as the
// picture is drawn), clamped to the mode.
Point window_to_mode(const PictureRect& picture, int mode_width, int mode_height, Point window);
// A window pixel that shows the mode pixel, in the middle of its run.
Point mode_to_window(const PictureRect& picture, int mode_width, int mode_height, Point mode);

// Follows the program's cursor in mode pixels and turns the host pointer's
// absolute window positions into driver motion, so that the cursor stays
// under the hand at any scale: summed relative motion would lose the
// fractions of a scaled window and the jumps of leaving and re-entering it.
class PointerTracker {
public:
    // A new mode: the program's cursor counts as centred until it is placed.
    void start(int mode_width, int mode_height, const PictureRect& picture);
    // The window was resized.
    void set_picture(const PictureRect& picture) { picture_ = picture; }
    // The host pointer is at this window point: the motion in mickeys that
    // brings the program's cursor under it.
    Point moved_to(Point window);
    // The program put its cursor at this mode pixel: where the host pointer
    // has to go. A motion event at that point then moves nothing.
    Point placed(Point mode);
    Point position() const { return position_; }
    const PictureRect& picture() const { return picture_; }

private:
    int mode_width_ = 1, mode_height_ = 1;
    PictureRect picture_{0, 0, 1, 1};
    Point position_;
};

// A press or release that brought motion with it reaches the driver at the
// program's next poll (the backends take it only once the motion before it
// has been handed over), so that a drag loop sees the motion before the
// button, as it would between the mouse's interrupts: a drag let go at the
// end of a quick move ends where the hand let go.
class HeldButton {
public:
    struct Change {
        uint8_t bit = 0;
        bool down = false;
        uint8_t applied_to(uint8_t buttons) const {
            return static_cast<uint8_t>(down ? buttons | bit : buttons & ~bit);
        }
    };
    // The program polled (or waits, which counts as a poll).
    void polled() { ++polls_; }
    void hold(Change change) {
        change_ = change;
        held_at_ = polls_;
    }
    bool held() const { return change_.has_value(); }
    // The held change once the program has polled since it was held.
    std::optional<Change> take() {
        if (!change_ || polls_ == held_at_) return std::nullopt;
        const Change change = *change_;
        change_.reset();
        return change;
    }
    void clear() { change_.reset(); }

private:
    std::optional<Change> change_;
    uint64_t polls_ = 0, held_at_ = 0;
};

// USB HID usages of the keys the translation names.
namespace usage {
constexpr int kA = 0x04;
constexpr int kZ = 0x1D;
constexpr int k1 = 0x1E;
constexpr int k0 = 0x27;
constexpr int kEnter = 0x28;
constexpr int kEscape = 0x29;
constexpr int kBackspace = 0x2A;
constexpr int kTab = 0x2B;
constexpr int kSpace = 0x2C;
constexpr int kF1 = 0x3A;
constexpr int kF10 = 0x43;
constexpr int kF11 = 0x44;
constexpr int kF12 = 0x45;
constexpr int kInsert = 0x49;
constexpr int kHome = 0x4A;
constexpr int kPageUp = 0x4B;
constexpr int kDelete = 0x4C;
constexpr int kEnd = 0x4D;
constexpr int kPageDown = 0x4E;
constexpr int kRight = 0x4F;
constexpr int kLeft = 0x50;
constexpr int kDown = 0x51;
constexpr int kUp = 0x52;
constexpr int kKeypadEnter = 0x58;
constexpr int kKeypad1 = 0x59;
constexpr int kKeypad9 = 0x61;
constexpr int kKeypad0 = 0x62;
constexpr int kKeypadPeriod = 0x63;
}  // namespace usage

// The PC (scan code set 1) scan code of a key, 0 for keys the PC lacks.
uint8_t pc_scan_code(int hid_usage);

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;     // left Alt
    bool alt_gr = false;  // right Alt or Mode switch: types characters
    bool num_lock = false;
};

struct KeyPress {
    enum class Kind : uint8_t {
        kIgnored,           // nothing for the program
        kText,              // the character comes as text next; stroke.scan is its scan code
        kStroke,            // stroke goes to the keyboard buffer
        kToggleFullScreen,  // Alt+Enter, for the host
    };
    Kind kind = Kind::kIgnored;
    KeyStroke stroke;
    // The host may also send this key's character as text (Ctrl and Alt
    // combinations): that text is not typed.
    bool swallow_text = false;
};

// A key press as the BIOS reports it. layout_char is the character the key
// carries in the user's layout ('a' to 'z' for letters; SDL's keycode), so
// that Ctrl+letter follows the layout; other values fall back to the key's
// place on a US keyboard.
KeyPress translate_key_down(int hid_usage, int32_t layout_char, KeyModifiers mods);

// The code page 437 character for a Unicode code point (platform/dos/cp437.h).
using platform::cp437_from_unicode;

// Typed UTF-8 text as keystrokes, in order; characters code page 437 lacks
// and malformed sequences are dropped. The first keystroke carries scan.
void append_text_keystrokes(std::string_view utf8, uint8_t scan, std::vector<KeyStroke>& out);

}  // namespace platform::host::sdl
