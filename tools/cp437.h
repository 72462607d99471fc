// SPDX-License-Identifier: MIT
#pragma once
// Code pages of the font tools: which Unicode character each byte shows.
// BITMAPS.FNT keeps its glyphs in IBM code page 437 order; code page 737
// (Greek) is the order of the console fonts that come without a Unicode
// table.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos/cp437.h"

namespace fonttools {

// The PC's own code page, kept with the emulated PC.
inline constexpr const std::array<char32_t, 256>& kCp437 = platform::kCp437;

// Code page 737 differs from 437 only in 0x80 to 0xAF and 0xE0 to 0xFF.
inline constexpr std::array<char32_t, 256> kCp737 = [] {
    std::array<char32_t, 256> page = kCp437;
    constexpr char32_t greek[] = {
        // 0x80: capitals Alpha to Omega, lower case alpha to psi
        0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397, 0x0398, 0x0399, 0x039A, 0x039B, 0x039C,
        0x039D, 0x039E, 0x039F, 0x03A0, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7, 0x03A8, 0x03A9,
        0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC,
        0x03BD, 0x03BE, 0x03BF, 0x03C0, 0x03C1, 0x03C3, 0x03C2, 0x03C4, 0x03C5, 0x03C6, 0x03C7, 0x03C8};
    constexpr char32_t tail[] = {
        // 0xE0: omega, accented letters, then the symbols shared with 437
        0x03C9, 0x03AC, 0x03AD, 0x03AE, 0x03CA, 0x03AF, 0x03CC, 0x03CD, 0x03CB, 0x03CE, 0x0386, 0x0388,
        0x0389, 0x038A, 0x038C, 0x038E, 0x038F, 0x00B1, 0x2265, 0x2264, 0x03AA, 0x03AB, 0x00F7, 0x2248,
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
    for (std::size_t i = 0; i < std::size(greek); ++i) page[0x80 + i] = greek[i];
    for (std::size_t i = 0; i < std::size(tail); ++i) page[0xE0 + i] = tail[i];
    return page;
}();

// Look-alikes tried, in order, when a font lacks the character itself:
// fonts often have only the other of two shapes that are drawn the same.
inline std::span<const char32_t> look_alikes(char32_t c) {
    static constexpr char32_t right_pointer[] = {0x25B6, 0x25B8};
    static constexpr char32_t left_pointer[] = {0x25C0, 0x25C2};
    static constexpr char32_t bullet[] = {0x25CF, 0x2219};
    static constexpr char32_t sharp_s[] = {0x03B2};
    static constexpr char32_t capital_sigma[] = {0x2211};
    static constexpr char32_t micro[] = {0x03BC};
    static constexpr char32_t capital_omega[] = {0x2126};
    static constexpr char32_t small_phi[] = {0x03D5, 0x2205};
    static constexpr char32_t small_epsilon[] = {0x2208, 0x03F5};
    static constexpr char32_t bullet_operator[] = {0x2022, 0x00B7};
    static constexpr char32_t no_break_space[] = {0x0020};
    switch (c) {
        case 0x25BA: return right_pointer;
        case 0x25C4: return left_pointer;
        case 0x2022: return bullet;
        case 0x00DF: return sharp_s;
        case 0x03A3: return capital_sigma;
        case 0x00B5: return micro;
        case 0x03A9: return capital_omega;
        case 0x03C6: return small_phi;
        case 0x03B5: return small_epsilon;
        case 0x2219: return bullet_operator;
        case 0x00A0: return no_break_space;
        default: return {};
    }
}

// The code page 437 byte that shows c, or -1.
inline int cp437_byte(char32_t c) {
    if (c == 0) return -1;
    for (int i = 0; i < 256; ++i)
        if (kCp437[static_cast<std::size_t>(i)] == c) return i;
    return -1;
}

// Decodes one UTF-8 character from text at i and advances i; a malformed
// byte comes back as U+FFFD and is skipped alone.
inline char32_t next_utf8(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<uint8_t>(text[i++]);
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) > text.size()) return 0xFFFD;
    char32_t c = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        const auto b = static_cast<uint8_t>(text[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(extra);
    return c;
}

}  // namespace fonttools
