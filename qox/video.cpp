// SPDX-License-Identifier: MIT
#include "qox/video.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "graphics/draw.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "graphics/pcx.h"
#include "graphics/video_mode.h"
#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/dos/runtime.h"
#include "qox/ini.h"
#include "qox/qox.h"

namespace qox::video {
namespace {

VideoState state;

constexpr uint8_t kGuiFont = 1;
constexpr int16_t kTextLift = 2;

struct ThemeMode {
    int8_t index;
    const char* screen;
};

// Both callers come here with no graphics mode opened by SelectThemeMode, so the message goes to
// the text console.
[[noreturn]] void refuse_theme_mode(uint16_t res, const char* why) {
    platform::console::write_line("theme.ini: Res=" + std::to_string(res) + " " + why);
    platform::halt(kExitBadTheme);
}

// theme.ini's bytes, at most 64 KB; nullopt when it cannot be opened (the
// value did not come from it).
std::optional<std::string> theme_text() {
    namespace dos = platform::dos;
    dos::Handle handle{};
    if (dos::open("theme.ini", dos::OpenMode::kRead, handle) != dos::kOk) return std::nullopt;
    std::string bytes;
    std::array<char, 4096> chunk{};
    uint16_t done = 0;
    while (bytes.size() < 0x10000 &&
           dos::read(handle, chunk.data(), static_cast<uint16_t>(chunk.size()), done) == dos::kOk && done > 0)
        bytes.append(chunk.data(), done);
    (void)dos::close(handle);  // read only: nothing to lose
    return bytes;
}

// Why Res names no screen mode, told from the file as the reader sees it
// (see ini.h): whether there is a Res line and, when the value kept differs
// from what was written, what that line says; and what the file's bytes
// show besides (its line ends, whether it is text at all). Empty when
// theme.ini does not give the value kept (the program set Res itself).
std::string res_cause(uint8_t kept) {
    const std::optional<std::string> bytes = theme_text();
    if (!bytes) return {};
    ini::IniFile theme;
    theme.Init("theme.ini");
    const std::optional<std::string> written = theme.find("Res", '=');
    theme.Done();

    // The reader's text ends at a Ctrl-Z; control bytes anywhere make it no text.
    const std::string text = bytes->substr(0, bytes->find('\x1a'));
    const bool binary = std::any_of(bytes->begin(), bytes->end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 32 && b != '\t' && b != '\r' && b != '\n' && b != 26;
    });
    const std::string kept_text = std::to_string(kept);
    const bool lf_only = text.find('\n') != std::string::npos && text.find('\r') == std::string::npos;
    const std::string lf_cause = "theme.ini: the file's line ends are LF only, so it reads as one line and Res=" +
                                 kept_text + " names no screen mode; save it with CR LF.";
    if (written) {
        if (static_cast<uint8_t>(ini::integer_value(*written)) != kept) return {};
        if (lf_only) return lf_cause;
        if (*written == kept_text) return {};
        std::string shown;
        for (char c : written->substr(0, 40)) shown += static_cast<unsigned char>(c) < 32 ? '?' : c;
        const bool number = ini::number_value(*written).has_value();
        return "theme.ini: Res=" + shown + " was written, kept as Res=" + kept_text +
               (number ? " (its low byte)" : " (not a number)") + ", which names no screen mode; use 1 to 4.";
    }
    // The reader found no Res line: the value is 0.
    if (kept != 0) return {};
    if (text.empty()) return "theme.ini is empty: there is no Res key, so Res=0 names no screen mode; use 1 to 4.";
    if (lf_only) return lf_cause;
    if (binary) return "theme.ini is not a text file: there is no Res key, so Res=0 names no screen mode; use 1 to 4.";
    return "theme.ini has no Res key, so Res=0 names no screen mode; add a line Res=1 to 4.";
}

}  // namespace

const VideoState& video_state() { return state; }

void SetTextColor(uint8_t color) { state.CurrentTextColor = color; }
uint8_t CurrentTextColor() { return state.CurrentTextColor; }

void OutTextXY(int16_t x, int16_t y, std::string_view text) {
    // Text is drawn 2 pixels above the y asked for, so y = 10 draws at 8; OutIntXY passes its y
    // unchanged.
    vesa256::DrawText(x, static_cast<int16_t>(y - kTextLift), text.substr(0, 255), false, kGuiFont, state.CurrentTextColor, 0,
                      vesa256::ModeTransparent);
}

void OutText(std::string_view text) { OutTextXY(vesa256::GetX(), vesa256::GetY(), text); }

void OutIntXY(int16_t x, int16_t y, int16_t n) {
    const std::string s = std::to_string(n);
    vesa256::DrawText(x, y, std::string_view(s), true, kGuiFont, state.CurrentTextColor, 0, vesa256::ModeTransparent);
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t color) {
    // A theme value of 300 is drawn as colour 44. The line and fill styles set here are not put
    // back afterwards.
    const auto c = static_cast<uint8_t>(color);
    vesa256::SetLineStyle(c, 0, 0, 0);
    vesa256::SetFillStyle(c, 0, 0);
    vesa256::Bar(x1, y1, x2, y2);
}

void SelectThemeMode() {
    // The position in the table is Res - 1, but the graphics core's index is the stored number:
    // Res=3 gives index 2, while Res=4 gives index 4, not 3.
    static constexpr std::array<ThemeMode, 4> kModes{{
        {0, "(640 x 480)"}, {1, "(800 x 600)"}, {2, "(1024 x 768)"}, {4, "(1280 x 1024)"}}};
    const uint8_t res = qox::theme().Res;
    if (res < 1 || res > 4) {
        const std::string cause = res_cause(res);
        if (!cause.empty()) {
            platform::console::write_line(cause);
            platform::halt(kExitBadTheme);
        }
        refuse_theme_mode(res, "names no screen mode; use 1 to 4.");
    }
    const ThemeMode& mode = kModes[res - 1u];
    if (!vesa256::OpenGraphics(mode.index, 0)) {
        refuse_theme_mode(res, (std::string(mode.screen) + ": the display adapter cannot show this mode.").c_str());
    }
}

void PaintDesktop() {
    const std::string& wallpaper = qox::theme().WallPaper;
    if (state.DesktopClearMode >= kClearAlways) vesa256::ClearScreen(0);
    // This mode clears only when no wallpaper is set; with one, the old screen content stays
    // wherever the image does not cover it.
    if (state.DesktopClearMode == kClearWithoutWallpaper && wallpaper.empty()) vesa256::ClearScreen(0);
    if (wallpaper.empty()) return;
    // One place is held back for the terminating zero, because string::copy writes none; a longer
    // name is cut.
    const std::size_t n = std::min(wallpaper.size(), state.wallpaper_name.size() - 1);
    wallpaper.copy(state.wallpaper_name.data(), n);
    state.wallpaper_name[n] = 0;
    int16_t w = 0, h = 0;
    vesa256::GetPcxSize(state.wallpaper_name.data(), w, h);
    // Centres the image by halves rounded down: with a GetMaxX of 639 and a width of 320, x is 319
    // - 160 = 159. An image wider than the screen gives a negative x, such as -81 for a width of
    // 800.
    const auto x = static_cast<int16_t>(vesa256::GetMaxX() / 2 - w / 2);
    const auto y = static_cast<int16_t>(vesa256::GetMaxY() / 2 - h / 2);
    vesa256::LoadPcx(state.wallpaper_name.data(), x, y, vesa256::ModeCopy, {.set_palette = true, .apply_palette = true, .merge = true});
}

uint8_t DesktopClearMode() { return state.DesktopClearMode; }
void SetDesktopClearMode(uint8_t mode) { state.DesktopClearMode = mode; }

void reset_video_state() {
    state = VideoState{};
}

}  // namespace qox::video
