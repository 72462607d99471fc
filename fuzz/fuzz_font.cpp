// SPDX-License-Identifier: MIT
// The font loader (BITMAPS.FNT of any bytes) and DrawText, fixed and
// proportional, with font numbers 0 to 255.
//
// Input: 10 parameter bytes (flags, three font numbers, colours, mode,
// position, text length), the text, then the font file. A text of 191
// bytes or more may come without a terminating zero, in a block of exactly
// its size: DrawText must read none of the bytes past the 191st. The text
// is also drawn in the form with a length, zero bytes included.

#include <cstring>
#include <memory>

#include "fuzz_support.h"

using namespace vesa256;
using namespace qox_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    enter_work_directory("font");
    Input in(data, size);
    const uint8_t flags = in.u8();
    const uint8_t fonts[3] = {in.u8(), in.u8(), in.u8()};
    const uint8_t foreground = in.u8(), background = in.u8();
    const auto mode = static_cast<ImageMode>(in.u8() % 10);
    const auto x = static_cast<int16_t>(static_cast<int8_t>(in.u8()) * 5);
    const auto y = static_cast<int16_t>(static_cast<int8_t>(in.u8()) * 4);
    const std::size_t text_length = in.u8() + (flags & 0x10 ? 100 : 0);
    const std::string text = in.text(text_length);
    const std::span<const uint8_t> font_file = in.rest();

    // A zero-terminated copy, or one without the zero when it is long enough.
    const bool unterminated = (flags & 0x20) && text.size() >= kMaxTextCharacters;
    const std::size_t block = text.size() + (unterminated ? 0 : 1);
    std::unique_ptr<char[]> chars(new char[block]);
    std::memcpy(chars.get(), text.data(), text.size());
    if (!unterminated) chars[text.size()] = 0;

    power_on<vesa256::reset_state>();
    write_file(flags & 0x40 ? "bitmaps.fnt" : "BITMAPS.FNT", font_file);
    run([&] {
        if (!OpenGraphics(0, 0)) fail("640 x 480");
        if (flags & 0x80) SetViewport(100, 50, 400, 300, true);
        for (int i = 0; i < 3; ++i) {
            const bool proportional = (flags >> i) & 1;
            DrawText(x, static_cast<int16_t>(y + 20 * i), chars.get(), proportional, fonts[i], foreground, background,
                     mode);
            for (uint16_t r = 0; r < 22; ++r) GlyphRow(static_cast<uint8_t>(text.empty() ? r : text[0]), r);
        }
        BuildSpacingTable(fonts[0]);
        DrawText(x, y, chars.get(), true, fonts[0], foreground, background, mode);
        // The form with a length, whose zero bytes are glyphs like any other.
        DrawText(x, static_cast<int16_t>(y + 60), std::string_view(text), (flags & 8) != 0, fonts[1], foreground,
                 background, mode);
        CloseGraphics();
    });
    power_off<vesa256::reset_state>();
    return 0;
}
