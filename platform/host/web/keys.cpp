// SPDX-License-Identifier: MIT
#include "platform/host/web/keys.h"

#include <utility>

namespace platform::host::web {
namespace {

namespace usage = usage;

// Named codes that are not a run of letters, digits, function keys or
// keypad digits (those are computed below).
constexpr std::pair<std::string_view, int> kNamedCodes[] = {
    {"Enter", usage::kEnter},
    {"Escape", usage::kEscape},
    {"Backspace", usage::kBackspace},
    {"Tab", usage::kTab},
    {"Space", usage::kSpace},
    {"Minus", 0x2D},
    {"Equal", 0x2E},
    {"BracketLeft", 0x2F},
    {"BracketRight", 0x30},
    {"Backslash", 0x31},
    {"Semicolon", 0x33},
    {"Quote", 0x34},
    {"Backquote", 0x35},
    {"Comma", 0x36},
    {"Period", 0x37},
    {"Slash", 0x38},
    {"IntlBackslash", 0x64},
    {"CapsLock", 0x39},
    {"F11", usage::kF11},
    {"F12", usage::kF12},
    {"Insert", usage::kInsert},
    {"Home", usage::kHome},
    {"PageUp", usage::kPageUp},
    {"Delete", usage::kDelete},
    {"End", usage::kEnd},
    {"PageDown", usage::kPageDown},
    {"ArrowRight", usage::kRight},
    {"ArrowLeft", usage::kLeft},
    {"ArrowDown", usage::kDown},
    {"ArrowUp", usage::kUp},
    {"NumLock", 0x53},
    {"NumpadDivide", 0x54},
    {"NumpadMultiply", 0x55},
    {"NumpadSubtract", 0x56},
    {"NumpadAdd", 0x57},
    {"NumpadEnter", usage::kKeypadEnter},
    {"NumpadDecimal", usage::kKeypadPeriod},
};

// The number after prefix in code, when code is prefix followed by one or
// two decimal digits; -1 otherwise.
int numbered(std::string_view code, std::string_view prefix) {
    if (!code.starts_with(prefix)) return -1;
    const std::string_view digits = code.substr(prefix.size());
    // The limit of two digits keeps n at 99 or less, and an empty rest means the prefix stood
    // alone, as in the letter key's "F".
    if (digits.empty() || digits.size() > 2) return -1;
    int n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

int hid_usage_from_code(std::string_view code) {
    // The length is tested first, so code[3] exists when it is read.
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return usage::kA + (code[3] - 'A');
    // HID usages run from 1 to 9 and then 0, so zero is handled apart: "Digit3" gives k1 + 2,
    // "Digit0" gives k0. The keypad below follows the same order.
    if (const int d = numbered(code, "Digit"); d >= 0 && d <= 9) return d == 0 ? usage::k0 : usage::k1 + d - 1;
    if (const int k = numbered(code, "Numpad"); k >= 0 && k <= 9)
        return k == 0 ? usage::kKeypad0 : usage::kKeypad1 + k - 1;
    // "F11" and "F12" are also numbers here but outside the range, so they fall through to the
    // table.
    if (const int f = numbered(code, "F"); f >= 1 && f <= 10) return usage::kF1 + f - 1;
    for (const auto& [name, value] : kNamedCodes)
        if (name == code) return value;
    return 0;
}

int32_t layout_char_from_key(std::string_view key) {
    // One UTF-8 sequence, of one to four bytes.
    if (key.empty()) return 0;
    const auto lead = static_cast<uint8_t>(key[0]);
    // The lead byte's high bits tell the length; a continuation byte or an impossible lead gives 0
    // and is refused below.
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // The sequence must fill the whole key: "Enter" starts with a one-byte character but is five
    // bytes long, so it gives 0.
    if (length == 0 || key.size() != length) return 0;
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For the bytes C3 A9 that leaves 3, and the loop makes it 3 << 6 | 0x29 = 0xE9.
    int32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<uint8_t>(key[i]);
        if ((b & 0xC0) != 0x80) return 0;
        code_point = (code_point << 6) | (b & 0x3F);
    }
    // Only A to Z are lower-cased; other capitals, such as 0xC4, stay as they are.
    if (code_point >= 'A' && code_point <= 'Z') code_point += 'a' - 'A';
    return code_point;
}

std::vector<KeyStroke> key_strokes(std::string_view code, std::string_view key, KeyModifiers mods) {
    const int32_t layout_char = layout_char_from_key(key);
    const KeyPress press = translate_key_down(hid_usage_from_code(code), layout_char, mods);
    std::vector<KeyStroke> strokes;
    switch (press.kind) {
        case KeyPress::Kind::kStroke: strokes.push_back(press.stroke); break;
        // The text comes from key, not from layout_char, which has lost its capitals: for "A" the
        // latter holds 'a'.
        case KeyPress::Kind::kText:
            // Named keys ("Dead", "Unidentified") type nothing.
            if (layout_char != 0) append_text_keystrokes(key, press.stroke.scan, strokes);
            break;
        // The full-screen toggle gives an empty list, so the caller cannot tell it from an ignored
        // key.
        case KeyPress::Kind::kToggleFullScreen:
        case KeyPress::Kind::kIgnored: break;
    }
    return strokes;
}

}  // namespace platform::host::web
