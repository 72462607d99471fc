// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/host/web/keys.h"

namespace platform::host::web {
namespace {

using Strokes = std::vector<std::pair<int, int>>;  // ascii, scan

// Checks how a browser key event, given as its code, its key text and the modifiers held, becomes
// the ASCII and scan code pairs of the BIOS. strokes() turns the result of key_strokes into plain
// pairs, so that a whole list is compared at once and an empty list means that the event types
// nothing. The second test feeds malformed names and byte sequences to the two lookups for codes
// and key texts.
Strokes strokes(const char* code, const char* key, KeyModifiers mods = {}) {
    Strokes out;
    for (const KeyStroke& k : key_strokes(code, key, mods)) out.emplace_back(k.ascii, k.scan);
    return out;
}

// The browser's names for keys reach the desktop's tables as the same keys,
// so a program gets in the page what it gets in a window.
TEST(WebKeys, BrowserKeyEventsBecomeTheBiosCodes) {
    struct Case {
        const char* what;
        const char* code;
        const char* key;
        KeyModifiers mods;
        Strokes expected;
    };
    // Keys without a character give ASCII 0 and are told apart by scan code. Ctrl keeps the low
    // five bits of the letter: 's' is 0x73, which gives 0x13, or 19. For Ctrl with code KeyY and
    // key "z", both numbers are those of Z (26, 0x2C), yet AltGr with Q keeps the scan code 0x10.
    // The bytes C3 A9 are U+00E9, which code page 437 has at 0x82.
    const Case cases[] = {
        {"a letter", "KeyA", "a", {}, {{'a', 0x1E}}},
        {"a capital", "KeyI", "I", {.shift = true}, {{'I', 0x17}}},
        {"the last letter", "KeyZ", "z", {}, {{'z', 0x2C}}},
        {"a digit", "Digit1", "1", {}, {{'1', 0x02}}},
        {"digit 0", "Digit0", "0", {}, {{'0', 0x0B}}},
        {"a full stop", "Period", ".", {}, {{'.', 0x34}}},
        {"space", "Space", " ", {}, {{' ', 0x39}}},
        {"Enter", "Enter", "Enter", {}, {{13, 0x1C}}},
        {"keypad Enter", "NumpadEnter", "Enter", {}, {{13, 0x1C}}},
        {"Esc", "Escape", "Escape", {}, {{27, 0x01}}},
        {"Backspace", "Backspace", "Backspace", {}, {{8, 0x0E}}},
        {"Tab", "Tab", "Tab", {}, {{9, 0x0F}}},
        {"an arrow", "ArrowLeft", "ArrowLeft", {}, {{0, 0x4B}}},
        {"Delete", "Delete", "Delete", {}, {{0, 0x53}}},
        {"F1", "F1", "F1", {}, {{0, 0x3B}}},
        {"F10", "F10", "F10", {}, {{0, 0x44}}},
        {"keypad 7 without Num Lock is Home", "Numpad7", "Home", {}, {{0, 0x47}}},
        {"keypad 7 with Num Lock types 7", "Numpad7", "7", {.num_lock = true}, {{'7', 0x47}}},
        {"Ctrl+S", "KeyS", "s", {.ctrl = true}, {{19, 0x1F}}},
        {"Ctrl follows the layout's letter", "KeyY", "z", {.ctrl = true}, {{26, 0x2C}}},
        {"Alt+F", "KeyF", "f", {.alt = true}, {{0, 0x21}}},
        {"AltGr types its character", "KeyQ", "@", {.alt_gr = true}, {{'@', 0x10}}},
        {"a code page 437 character", "Semicolon", "\xC3\xA9", {}, {{0x82, 0x27}}},
        {"a character code page 437 lacks", "KeyE", "\xE2\x82\xAC", {}, {}},
        {"a dead key types nothing yet", "BracketLeft", "Dead", {}, {}},
        {"Shift alone", "ShiftLeft", "Shift", {.shift = true}, {}},
        {"Alt+Enter is the host's", "Enter", "Enter", {.alt = true}, {}},
        {"an unknown code", "Lang1", "x", {}, {}},
        {"no code at all", "", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(strokes(c.code, c.key, c.mods), c.expected);
    }
}

TEST(WebKeys, CodesOutsideTheNamedRunsAreNotTakenForThem) {
    // Each name starts like a valid one but has too little, too much or a wrong ending. Matching
    // the start alone would take F1x for F1 and Digit10 for Digit1.
    for (const char* code : {"Key", "KeyAA", "Keya", "Digit", "Digit10", "F0", "F13", "Numpad10", "F1x"})
        EXPECT_EQ(hid_usage_from_code(code), 0) << code;
    // C3 announces one more byte, and here the string ends instead.
    EXPECT_EQ(layout_char_from_key("\xC3"), 0) << "a cut sequence";
    EXPECT_EQ(layout_char_from_key("\xC3\x28"), 0) << "a bad continuation";
    // Key names such as "Enter" arrive in the same string, so text of more than one character is
    // not a character.
    EXPECT_EQ(layout_char_from_key("ab"), 0);
    // Four bytes carry 0, 0x1F, 0x18 and 0: 0x1F000 + 0x600 = 0x1F600, which needs more than 16
    // bits.
    EXPECT_EQ(layout_char_from_key("\xF0\x9F\x98\x80"), 0x1F600);
}

}  // namespace
}  // namespace platform::host::web
