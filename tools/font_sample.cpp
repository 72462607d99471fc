// SPDX-License-Identifier: MIT
#include "tools/font_sample.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "graphics/vesa256.h"
#include "platform/dos/files.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/host_link.h"
#include "platform/host/headless/headless_backend.h"
#include "platform/host/png_io.h"
#include "platform/machine.h"
#include "platform/host/regular_file.h"
#include "tools/cp437.h"

namespace fonttools {
namespace {

// Draws text or a glyph sheet on the emulated PC and saves the screen area it covers as a PNG. The
// three entry points differ only in the Layout they give to run, which checks the font number and
// file, converts the text and copies the font into a temporary directory. There draw runs as the
// emulated program and fills a Picture from video memory. The current directory and drive C: are
// process-wide state, so run puts both back before it reports a failure or writes the PNG.
constexpr uint8_t kInk = 15, kPaper = 1;
constexpr int kSheetPitch = 9;  // an 8-pixel cell and a gap

enum class Layout { kFixed, kProportional, kSheet };

// Returns 1, the failing exit code, so that a caller can print and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, QOX_TOOL_NAME ": %s\n", message.c_str());
    return 1;
}

// Gives one byte per character, so the final cut counts characters and not UTF-8 bytes. For
// example, C3 A9 decodes to U+00E9 and becomes the single byte 0x82.
std::string to_cp437(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const int byte = cp437_byte(next_utf8(utf8, i));
        // Byte 0 is refused along with -1, because draw passes the text as a C string and a zero
        // would end it early.
        out += byte > 0 ? static_cast<char>(byte) : '?';
    }
    return out.substr(0, vesa256::kMaxTextCharacters);
}

// One palette index per pixel, rows packed top to bottom without padding. draw fills it only when
// it returns an empty message.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    vesa256::Palette palette{};
};

// Runs inside the emulated program, in a directory holding BITMAPS.FNT.
// Returns an empty message on success.
std::string draw(Layout layout, int font_number, const std::string& text, Picture& picture) {
    using namespace vesa256;
    const auto font = static_cast<uint8_t>(font_number);
    // A sheet needs 16 * 9 = 144 columns; text is reckoned at 8 per character, so 20 characters
    // ask for 160. The search below takes the first mode that is wide enough, or the last one in
    // the table when none is.
    const int wanted = layout == Layout::kSheet ? 16 * kSheetPitch : 8 * static_cast<int>(text.size());
    std::size_t mode = 0;
    while (mode + 1 < ModeTable.size() && ModeTable[mode].width < wanted) ++mode;
    if (!OpenGraphics(static_cast<int8_t>(mode), kPaper)) return "the emulated adapter refused the graphics mode";

    // The first DrawText loads the font and so tells its height.
    const bool proportional = layout == Layout::kProportional;
    DrawText(0, 0, "", proportional, font, kInk, kPaper, ModeCopy);
    const int height = font_state().GlyphHeight;
    if (!GlyphHeightHandled(static_cast<uint16_t>(height)))
        return "font " + std::to_string(font_state().CurrentFont) + " is " + std::to_string(height) +
               " rows high and has no glyphs to draw";

    if (layout == Layout::kSheet) {
        // Starts at 1 because a string holding byte 0 is empty, so the top-left cell gets no
        // glyph. Character 65 goes to column 1, row 4: with 16-row glyphs that is x = 9, y = 68.
        for (int ch = 1; ch < 256; ++ch) {
            const char one[2] = {static_cast<char>(ch), 0};
            DrawText(static_cast<int16_t>(ch % 16 * kSheetPitch), static_cast<int16_t>(ch / 16 * (height + 1)), one,
                     false, font, kInk, kPaper, ModeCopy);
        }
        // The gap after the last column and the last row is left off: 143 pixels wide and, for
        // 16-row glyphs, 271 high.
        picture.width = 16 * kSheetPitch - 1;
        picture.height = 16 * (height + 1) - 1;
    } else {
        DrawText(0, 0, text.c_str(), proportional, font, kInk, kPaper, ModeCopy);
        int width = 8 * static_cast<int>(text.size());
        if (proportional) {
            width = 0;
            // The advance is the low four bits of the table entry, 0 to 15. The cast matters where
            // char is signed: bytes from 0x80 up would otherwise index below the table.
            for (const char c : text) width += font_state().SpacingTable[static_cast<uint8_t>(c)] & 0x0F;
        }
        // At least one column, so that empty text still gives a picture, and no more than the
        // screen's width, so that a copied row does not run on into the next scan line.
        picture.width = std::clamp(width, 1, static_cast<int>(GetScreenWidth()));
        picture.height = height;
    }

    const auto memory = platform::adapter().video_memory();
    // Screen rows lie BytesPerLine apart while picture rows are packed, so each row is copied
    // separately: row 2 of a 143-pixel picture starts at index 286.
    const std::size_t pitch = video_mode_state().BytesPerLine;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(memory.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * pitch), picture.width,
                    picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width);
    picture.palette = PaletteBuffer();
    return {};
}

int run(Layout layout, const std::string& font_file, const std::string& number, const std::string& utf8_text,
        const std::string& output) {
    char* end = nullptr;
    const long font_number = std::strtol(number.c_str(), &end, 10);
    // The empty string needs its own test, since strtol would leave end at its terminator and
    // return 0. The test of *end refuses trailing characters, as in "12x".
    if (number.empty() || *end != 0 || font_number < 0 || font_number > 255)
        return fail("the font number is 0 to 255 (0 counts as 1, above 61 as 61)");
    std::error_code error;
    // Told what it is, as every input of the tools: a FIFO, a directory ...
    std::string why;
    std::FILE* readable = platform::host::open_regular_file(font_file, why);
    if (readable == nullptr) return fail(font_file + ": " + why);
    std::fclose(readable);
    // The number as the library takes it, and whether the file holds it.
    const int font = std::clamp(static_cast<int>(font_number), int{vesa256::kFirstFont}, int{vesa256::kLastFont});
    // The division drops an incomplete last record. A failed file_size returns a huge value that
    // would pass as a full set of fonts, which is why error is tested as well.
    const auto fonts = static_cast<int>(std::min<std::uintmax_t>(
        std::filesystem::file_size(font_file, error) / vesa256::kFontRecordSize, vesa256::kLastFont));
    if (error || font > fonts)
        return fail(font_file + " holds " + (fonts == 0 ? std::string("no whole font") : "fonts 1 to " + std::to_string(fonts)) +
                    "; font " + std::to_string(font) + " is not in it");
    const std::string text = to_cp437(utf8_text);
    // Resolved while the caller's directory is still the current one.
    const std::filesystem::path output_path = std::filesystem::absolute(output);

    // The library reads BITMAPS.FNT from the current directory: give it one
    // of its own with a copy of the file.
    char dir_name[] = "/tmp/pcxtool-font.XXXXXX";
    // mkdtemp replaces the X's in dir_name itself, which then holds the directory's name.
    if (!::mkdtemp(dir_name)) return fail("cannot make a temporary directory");
    const std::filesystem::path dir = dir_name, caller_dir = std::filesystem::current_path();
    std::filesystem::copy_file(font_file, dir / "BITMAPS.FNT", error);
    if (error) {
        std::filesystem::remove_all(dir, error);
        return fail(font_file + ": cannot be copied: " + error.message());
    }
    std::filesystem::current_path(dir);

    platform::MachineConfig config;
    config.mouse_present = false;
    platform::reset_machine(config);
    // C: is the host's "/" for the tool's other names; here it is the
    // directory with the copy, so that the font read is the one named.
    platform::dos::map_drive('C', dir.string());
    platform::host::set_backend(std::make_unique<platform::host::HeadlessBackend>());
    vesa256::initialize();
    Picture picture;
    std::string message;
    // Failures come back in two ways: code is nonzero when the emulated program ends with an
    // error, message is set when draw gives up by itself.
    const int code = platform::run_program([&] { message = draw(layout, static_cast<int>(font_number), text, picture); });

    // Left before it is deleted, and cleaned up ahead of the checks below, so that both failure
    // returns leave no temporary directory behind.
    std::filesystem::current_path(caller_dir);
    platform::dos::map_drive('C', "/");
    std::filesystem::remove_all(dir, error);
    if (code != 0)
        return fail(font_file + ": font " + std::to_string(font_number) + " cannot be read (run-time error " +
                    std::to_string(code) + ")");
    if (!message.empty()) return fail(message);
    std::string png_error;
    if (!platform::png::write_indexed_png(output_path.string(), static_cast<uint32_t>(picture.width),
                                     static_cast<uint32_t>(picture.height), picture.pixels.data(),
                                     picture.palette.data(), 256, png_error))
        return fail(png_error);
    return 0;
}

}  // namespace

// The argument count is not checked here: this and run_pfont read four entries, run_fontsheet
// three, with the output name last.
int run_font(std::span<char* const> args) { return run(Layout::kFixed, args[0], args[1], args[2], args[3]); }
int run_pfont(std::span<char* const> args) { return run(Layout::kProportional, args[0], args[1], args[2], args[3]); }
int run_fontsheet(std::span<char* const> args) { return run(Layout::kSheet, args[0], args[1], "", args[2]); }

}  // namespace fonttools
