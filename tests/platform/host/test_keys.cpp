// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/keys.h"
#include "platform/host/pointer.h"

namespace platform::host {
namespace {

using Kind = KeyPress::Kind;

// Checks the two ways a host key reaches a program: as a finished BIOS keystroke, or as typed text
// turned into code page 437 characters. translate_key_down decides which way a key goes. For a
// text key it supplies only the scan code, and append_text_keystrokes later joins that code to the
// characters. The tests are tables of cases, with separate checks for the scan codes and the
// character mapping that both ways rest on.
struct KeyCase {
    const char* what;
    // The place of the key on the keyboard, whatever the layout prints on it; layout_char holds
    // the character the layout gives, or 0 for none.
    int usage;
    int32_t layout_char;
    KeyModifiers mods;
    Kind kind;
    // ascii is compared only for strokes, and scan for strokes and text, so the zeros in the other
    // rows are fillers.
    uint8_t ascii, scan;
    // Set where Ctrl or Alt turns a character key into a command, so that text the host may send
    // for the same press is not typed as well.
    bool swallow_text;
};

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kAltGr{.alt_gr = true};
constexpr KeyModifiers kNumLock{.num_lock = true};

TEST(Keys, KeysBecomeTheBiosCodesTheProgramsRead) {
    // Ctrl and a letter give the letter's number, 'a' as 1 and 'z' as 26. Keys without a character
    // give ascii 0 and are told apart by scan code: F1 is 59, with Shift 84, and Alt+F2 is 105.
    // With Ctrl the layout's letter wins over the key's place, so 'a' on the US Q key gives scan
    // 0x1E and not 0x10; if the layout has no Latin letter there, the place decides, and kA + 2
    // counts as C, code 3.
    const KeyCase cases[] = {
        {"Enter", usage::kEnter, '\r', kNone, Kind::kStroke, 13, 0x1C, false},
        {"keypad Enter", usage::kKeypadEnter, 0, kNone, Kind::kStroke, 13, 0x1C, false},
        {"Ctrl+Enter", usage::kEnter, '\r', kCtrl, Kind::kStroke, 10, 0x1C, false},
        {"Esc", usage::kEscape, 27, kNone, Kind::kStroke, 27, 0x01, false},
        {"Backspace", usage::kBackspace, 8, kNone, Kind::kStroke, 8, 0x0E, false},
        {"Tab", usage::kTab, 9, kNone, Kind::kStroke, 9, 0x0F, false},
        {"Shift+Tab", usage::kTab, 9, kShift, Kind::kStroke, 0, 0x0F, false},
        {"Ctrl+A", usage::kA, 'a', kCtrl, Kind::kStroke, 1, 0x1E, true},
        {"Ctrl+Z", usage::kZ, 'z', kCtrl, Kind::kStroke, 26, 0x2C, true},
        // The letter follows the layout: on AZERTY the A is where US has Q.
        {"Ctrl+A on AZERTY", usage::kA + 16, 'a', kCtrl, Kind::kStroke, 1, 0x1E, true},
        {"Ctrl+letter without Latin letters", usage::kA + 2, 0x0441, kCtrl, Kind::kStroke, 3, 0x2E, true},
        {"Alt+X", usage::kA + 23, 'x', kAlt, Kind::kStroke, 0, 0x2D, true},
        {"Alt+1", usage::k1, '1', kAlt, Kind::kStroke, 0, 120, true},
        {"Home", usage::kHome, 0, kNone, Kind::kStroke, 0, 71, false},
        {"Up", usage::kUp, 0, kNone, Kind::kStroke, 0, 72, false},
        {"PgUp", usage::kPageUp, 0, kNone, Kind::kStroke, 0, 73, false},
        {"Left", usage::kLeft, 0, kNone, Kind::kStroke, 0, 75, false},
        {"Right", usage::kRight, 0, kNone, Kind::kStroke, 0, 77, false},
        {"End", usage::kEnd, 0, kNone, Kind::kStroke, 0, 79, false},
        {"Down", usage::kDown, 0, kNone, Kind::kStroke, 0, 80, false},
        {"PgDn", usage::kPageDown, 0, kNone, Kind::kStroke, 0, 81, false},
        {"Ins", usage::kInsert, 0, kNone, Kind::kStroke, 0, 82, false},
        {"Del", usage::kDelete, 0, kNone, Kind::kStroke, 0, 83, false},
        {"Ctrl+Left", usage::kLeft, 0, kCtrl, Kind::kStroke, 0, 115, false},
        {"Ctrl+Home", usage::kHome, 0, kCtrl, Kind::kStroke, 0, 119, false},
        {"Ctrl+PgUp", usage::kPageUp, 0, kCtrl, Kind::kStroke, 0, 132, false},
        {"F1", usage::kF1, 0, kNone, Kind::kStroke, 0, 59, false},
        {"F10", usage::kF10, 0, kNone, Kind::kStroke, 0, 68, false},
        {"Shift+F1", usage::kF1, 0, kShift, Kind::kStroke, 0, 84, false},
        {"Ctrl+F10", usage::kF10, 0, kCtrl, Kind::kStroke, 0, 103, false},
        {"Alt+F2", usage::kF1 + 1, 0, kAlt, Kind::kStroke, 0, 105, false},
        {"keypad 7, Num Lock off", usage::kKeypad9 - 2, 0, kNone, Kind::kStroke, 0, 71, false},
        {"keypad 0, Num Lock off", usage::kKeypad0, 0, kNone, Kind::kStroke, 0, 82, false},
        {"keypad period, Num Lock off", usage::kKeypadPeriod, 0, kNone, Kind::kStroke, 0, 83, false},
        {"keypad 7, Num Lock on", usage::kKeypad9 - 2, '7', kNumLock, Kind::kText, 0, 0x47, false},
        {"a", usage::kA, 'a', kNone, Kind::kText, 0, 0x1E, false},
        {"Shift+1", usage::k1, '1', kShift, Kind::kText, 0, 0x02, false},
        {"space", usage::kSpace, ' ', kNone, Kind::kText, 0, 0x39, false},
        // AltGr types characters (@ on a German Q): they come as text.
        {"AltGr+Q", usage::kA + 16, 'q', kAltGr, Kind::kText, 0, 0x10, false},
        {"Alt+Enter", usage::kEnter, '\r', kAlt, Kind::kToggleFullScreen, 0, 0, true},
        {"AltGr+Enter", usage::kEnter, '\r', kAltGr, Kind::kToggleFullScreen, 0, 0, true},
        {"left Ctrl alone", 0xE0, 0, kCtrl, Kind::kIgnored, 0, 0, false},
        {"unknown key", 0, 0, kNone, Kind::kIgnored, 0, 0, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyPress press = translate_key_down(c.usage, c.layout_char, c.mods);
        EXPECT_EQ(press.kind, c.kind);
        // A text key's character depends on the layout and arrives separately, so there is no
        // ascii to compare for it here.
        if (c.kind == Kind::kStroke) {
            EXPECT_EQ(press.stroke.ascii, c.ascii);
        }
        if (c.kind == Kind::kStroke || c.kind == Kind::kText) {
            EXPECT_EQ(press.stroke.scan, c.scan);
        }
        EXPECT_EQ(press.swallow_text, c.swallow_text);
    }
}

TEST(Keys, EveryLetterAndDigitHasItsPcScanCode) {
    // The rows of a PC keyboard, in scan code order.
    const std::string rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // The scan code of the leftmost key in each row. Codes rise by one along a row, so 'd', third
    // in its row, is 0x1E + 2 = 0x20, and '0', last in its row, is 0x02 + 9 = 0x0B.
    const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2C};
    for (int r = 0; r < 4; ++r) {
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
            const char c = rows[r][i];
            // Letters follow each other from kA and digits from k1, but 0 comes after 9 and not
            // before 1, so it needs its own constant.
            const int u = c >= 'a' ? usage::kA + (c - 'a') : c == '0' ? usage::k0 : usage::k1 + (c - '1');
            EXPECT_EQ(pc_scan_code(u), first[r] + i) << c;
        }
    }
    // Usages below or far above the known keys have to give 0, the answer for no key.
    EXPECT_EQ(pc_scan_code(-1), 0);
    EXPECT_EQ(pc_scan_code(0x1000), 0);
}

TEST(Keys, CodePage437CoversItsCharactersAndNothingElse) {
    struct Case {
        char32_t code_point;
        int cp437;  // -1: none
    };
    // Two bytes are reached from two code points each: 0xE1 from sharp s and from beta, 0xE6 from
    // the micro sign and from mu. Control codes have no mapping, and neither do characters the
    // page lacks, such as the euro sign.
    const Case cases[] = {
        {U' ', 0x20},   {U'~', 0x7E},      {U'\u00C7', 0x80}, {U'\u00E9', 0x82}, {U'\u00E4', 0x84},
        {U'\u00DC', 0x9A}, {U'\u20A7', 0x9E}, {U'\u00E1', 0xA0}, {U'\u00BD', 0xAB}, {U'\u2591', 0xB0},
        {U'\u2502', 0xB3}, {U'\u2510', 0xBF}, {U'\u2514', 0xC0}, {U'\u256C', 0xCE}, {U'\u2580', 0xDF},
        {U'\u03B1', 0xE0}, {U'\u00DF', 0xE1}, {U'\u03B2', 0xE1}, {U'\u00B5', 0xE6}, {U'\u03BC', 0xE6},
        {U'\u2229', 0xEF}, {U'\u2261', 0xF0}, {U'\u00B0', 0xF8}, {U'\u25A0', 0xFE}, {U'\u00A0', 0xFF},
        {U'\x01', -1},  {U'\x1F', -1},     {U'\x7F', -1},     {U'\u0085', -1},   {U'\u20AC', -1},
        {U'\u00A4', -1}, {U'\U0001F600', -1},
    };
    for (const Case& c : cases) {
        const std::optional<uint8_t> got = cp437_from_unicode(c.code_point);
        if (c.cp437 < 0) {
            // The cast makes a failure print the code point as a number; C++20 streams do not
            // accept char32_t.
            EXPECT_FALSE(got.has_value()) << static_cast<uint32_t>(c.code_point);
        } else {
            EXPECT_EQ(got, std::optional<uint8_t>(static_cast<uint8_t>(c.cp437))) << static_cast<uint32_t>(c.code_point);
        }
    }
    // Every upper character is reachable, each from its own code point.
    std::vector<int> seen(256, 0);
    // The range runs past U+25A0, the block at 0xFE, and starts at U+00A0, the no-break space at
    // 0xFF.
    for (char32_t cp = 0xA0; cp < 0x2600; ++cp)
        if (const auto c = cp437_from_unicode(cp)) ++seen[*c];
    // At least one, not exactly one, because 0xE1 and 0xE6 are counted twice.
    for (int b = 0x80; b < 0x100; ++b) EXPECT_GE(seen[b], 1) << b;
}

std::vector<KeyStroke> typed(std::string_view utf8, uint8_t scan = 0) {
    std::vector<KeyStroke> out;
    append_text_keystrokes(utf8, scan, out);
    return out;
}

std::vector<int> chars(const std::vector<KeyStroke>& strokes) {
    std::vector<int> out;
    // Widening to int makes a failed comparison list numbers instead of raw characters.
    for (const KeyStroke& k : strokes) out.push_back(k.ascii);
    return out;
}

TEST(Keys, TypedTextBecomesCodePage437Keystrokes) {
    struct Case {
        const char* what;
        std::string_view utf8;
        std::vector<int> want;
    };
    // Bad sequences are dropped and decoding goes on at the next good byte, so in the cut sequence
    // before "d" the letter must not be eaten as the missing third byte. The overlong C0 AF would
    // decode to a slash and must give nothing. Some literals are split in two because a hex escape
    // takes in all hex digits that follow: "\x82d" would be a single escape.
    const Case cases[] = {
        {"ASCII", "Az9", {'A', 'z', '9'}},
        {"accents", "\xC3\xA9\xC3\xA4\xC3\x9F", {0x82, 0x84, 0xE1}},
        {"box drawing", "\xE2\x95\x94\xE2\x95\x90", {0xC9, 0xCD}},
        {"characters code page 437 lacks are dropped", "a\xE2\x82\xAC" "b", {'a', 'b'}},
        {"control characters are dropped", "\x01\x7F" "c", {'c'}},
        {"a cut sequence", "\xC3", {}},
        {"a cut sequence before ASCII", "\xE2\x82" "d", {'d'}},
        {"an overlong encoding", "\xC0\xAF" "e", {'e'}},
        {"a surrogate", "\xED\xA0\x80" "f", {'f'}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80" "g", {'g'}},
        {"a stray continuation byte", "\x80h", {'h'}},
        {"four bytes", "\xF0\x9F\x98\x80i", {'i'}},
    };
    for (const Case& c : cases) EXPECT_EQ(chars(typed(c.utf8)), c.want) << c.what;

    // The key's scan code goes with the first character only.
    const std::vector<KeyStroke> two = typed("ab", 0x1E);
    // This one is an ASSERT because the lines below index both elements.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].scan, 0x1E);
    EXPECT_EQ(two[1].scan, 0);
}

}  // namespace
}  // namespace platform::host
