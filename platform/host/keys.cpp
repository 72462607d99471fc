// SPDX-License-Identifier: MIT
#include "platform/host/keys.h"

#include <array>
#include <cstdint>

#include "platform/dos/cp437.h"

namespace platform::host {
namespace {

// Scan codes (set 1) by HID usage, from 0x04 (A) to 0x63 (keypad period).
constexpr uint8_t kScanCodes[] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // a-m
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // n-z
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,                    // 1-0
    0x1C, 0x01, 0x0E, 0x0F, 0x39,                                                  // Enter Esc BS Tab Space
    0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x2B, 0x27, 0x28, 0x29, 0x33, 0x34, 0x35,        // - = [ ] \ # ; ' ` , . /
    0x3A,                                                                          // Caps Lock
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,        // F1-F12
    0x00, 0x46, 0x00,                                                              // PrtSc ScrLk Pause
    0x52, 0x47, 0x49, 0x53, 0x4F, 0x51,                                            // Ins Home PgUp Del End PgDn
    0x4D, 0x4B, 0x50, 0x48,                                                        // Right Left Down Up
    0x45, 0x35, 0x37, 0x4A, 0x4E, 0x1C,                                            // NumLk / * - + Enter
    0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53,              // keypad 1-9 0 .
};
static_assert(sizeof kScanCodes == usage::kKeypadPeriod - usage::kA + 1);
constexpr int kNonUsBackslash = 0x64;

// Scan codes of the keys that reach the program as extended keys (ASCII 0).
enum : uint8_t {
    kScanHome = 71,
    kScanUp = 72,
    kScanPageUp = 73,
    kScanLeft = 75,
    kScanRight = 77,
    kScanEnd = 79,
    kScanDown = 80,
    kScanPageDown = 81,
    kScanInsert = 82,
    kScanDelete = 83,
    kScanF1 = 59,
    kScanShiftF1 = 84,
    kScanCtrlF1 = 94,
    kScanAltF1 = 104,
    kScanAlt1 = 120,  // Alt+1 to Alt+0: 120 to 129
};

// The BIOS reports some extended keys under other codes while Ctrl is down.
uint8_t ctrl_extended(uint8_t scan) {
    switch (scan) {
        case kScanLeft: return 115;
        case kScanRight: return 116;
        case kScanEnd: return 117;
        case kScanPageDown: return 118;
        case kScanHome: return 119;
        case kScanPageUp: return 132;
        default: return scan;
    }
}

// The extended key of a usage (cursor block, and the keypad with Num Lock
// off), 0 when the key is not one.
uint8_t extended_scan(int hid_usage, bool num_lock) {
    switch (hid_usage) {
        case usage::kInsert: return kScanInsert;
        case usage::kHome: return kScanHome;
        case usage::kPageUp: return kScanPageUp;
        case usage::kDelete: return kScanDelete;
        case usage::kEnd: return kScanEnd;
        case usage::kPageDown: return kScanPageDown;
        case usage::kRight: return kScanRight;
        case usage::kLeft: return kScanLeft;
        case usage::kDown: return kScanDown;
        case usage::kUp: return kScanUp;
        default: break;
    }
    const bool keypad_digit = hid_usage >= usage::kKeypad1 && hid_usage <= usage::kKeypadPeriod;
    // Keypad 5 has no second meaning.
    if (keypad_digit && !num_lock && hid_usage != usage::kKeypad1 + 4) return pc_scan_code(hid_usage);
    return 0;
}

KeyPress stroke(uint8_t ascii, uint8_t scan, bool swallow_text = false) {
    return {KeyPress::Kind::kStroke, {ascii, scan}, swallow_text};
}

}  // namespace

uint8_t pc_scan_code(int hid_usage) {
    if (hid_usage >= usage::kA && hid_usage <= usage::kKeypadPeriod) return kScanCodes[hid_usage - usage::kA];
    if (hid_usage == kNonUsBackslash) return 0x56;
    return 0;
}

KeyPress translate_key_down(int hid_usage, int32_t layout_char, KeyModifiers mods) {
    const uint8_t scan = pc_scan_code(hid_usage);
    const bool any_alt = mods.alt || mods.alt_gr;
    const bool enter = hid_usage == usage::kEnter || hid_usage == usage::kKeypadEnter;
    if (enter && any_alt) return {KeyPress::Kind::kToggleFullScreen, {}, true};

    if (const uint8_t ext = extended_scan(hid_usage, mods.num_lock)) return stroke(0, mods.ctrl ? ctrl_extended(ext) : ext);
    if (hid_usage >= usage::kF1 && hid_usage <= usage::kF10) {
        const auto n = static_cast<uint8_t>(hid_usage - usage::kF1);
        const uint8_t base = mods.alt ? kScanAltF1 : mods.ctrl ? kScanCtrlF1 : mods.shift ? kScanShiftF1 : kScanF1;
        return stroke(0, static_cast<uint8_t>(base + n));
    }
    if (hid_usage == usage::kF11 || hid_usage == usage::kF12) return stroke(0, scan);

    switch (hid_usage) {
        case usage::kEnter:
        case usage::kKeypadEnter: return stroke(mods.ctrl ? 10 : 13, 0x1C);
        case usage::kEscape: return stroke(27, scan);
        case usage::kBackspace: return stroke(mods.ctrl ? 127 : 8, scan);
        case usage::kTab: return mods.shift ? stroke(0, scan) : stroke(9, scan);
        default: break;
    }

    // Ctrl and Alt combinations with letters follow the layout's letter;
    // AltGr types characters and is left to the text.
    const bool plain_letter_key = hid_usage >= usage::kA && hid_usage <= usage::kZ;
    int letter = -1;
    if (layout_char >= 'a' && layout_char <= 'z') {
        letter = layout_char - 'a';
    } else if (layout_char >= 'A' && layout_char <= 'Z') {
        letter = layout_char - 'A';
    } else if (plain_letter_key && (layout_char < 0x20 || layout_char > 0x7E)) {
        letter = hid_usage - usage::kA;  // a layout without Latin letters
    }
    if (letter >= 0 && !mods.alt_gr) {
        // Scan code of the key that carries that letter on a US keyboard.
        const uint8_t letter_scan = pc_scan_code(usage::kA + letter);
        if (mods.ctrl && !mods.alt) return stroke(static_cast<uint8_t>(letter + 1), letter_scan, true);
        if (mods.alt && !mods.ctrl) return stroke(0, letter_scan, true);
    }
    if (mods.alt && !mods.ctrl && !mods.alt_gr && hid_usage >= usage::k1 && hid_usage <= usage::k0)
        return stroke(0, static_cast<uint8_t>(kScanAlt1 + (hid_usage - usage::k1)), true);

    if (scan == 0) return {};
    return {KeyPress::Kind::kText, {0, scan}, false};
}

void append_text_keystrokes(std::string_view utf8, uint8_t scan, std::vector<KeyStroke>& out) {
    while (!utf8.empty()) {
        const std::optional<char32_t> cp = next_code_point(utf8);
        if (!cp) continue;
        if (const std::optional<uint8_t> c = cp437_from_unicode(*cp)) {
            out.push_back({*c, scan});
            scan = 0;
        }
    }
}

}  // namespace platform::host
