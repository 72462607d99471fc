// SPDX-License-Identifier: MIT
#pragma once
// Host keys and typed text as the BIOS keystrokes the programs read, the
// same for every backend: keys are named by their USB HID usage (which SDL's
// scancodes are, and which the page's KeyboardEvent.code maps to), typed
// text arrives as UTF-8 and becomes code page 437.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/dos/cp437.h"

namespace platform::host {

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
}  // namespace platform::host
