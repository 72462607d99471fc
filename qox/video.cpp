#include "qox/video.h"

#include <array>
#include <string>

#include "graphics/draw.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "graphics/pcx.h"
#include "graphics/video_mode.h"
#include "platform/console.h"
#include "platform/runtime.h"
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

[[noreturn]] void refuse_theme_mode(uint16_t res, const char* why) {
    platform::console::write_line("theme.ini: Res=" + std::to_string(res) + " " + why);
    platform::halt(kExitBadTheme);
}

}  // namespace

const VideoState& video_state() { return state; }

void SetTextColor(uint8_t color) { state.CurrentTextColor = color; }
uint8_t CurrentTextColor() { return state.CurrentTextColor; }

void OutTextXY(int16_t x, int16_t y, std::string_view text) {
    vesa256::DrawText(x, static_cast<int16_t>(y - kTextLift), text.substr(0, 255), false, kGuiFont, state.CurrentTextColor, 0,
                      vesa256::ModeTransparent);
}

void OutText(std::string_view text) { OutTextXY(vesa256::GetX(), vesa256::GetY(), text); }

void OutIntXY(int16_t x, int16_t y, int16_t n) {
    const std::string s = std::to_string(n);
    vesa256::DrawText(x, y, std::string_view(s), true, kGuiFont, state.CurrentTextColor, 0, vesa256::ModeTransparent);
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t color) {
    const auto c = static_cast<uint8_t>(color);
    vesa256::SetLineStyle(c, 0, 0, 0);
    vesa256::SetFillStyle(c, 0, 0);
    vesa256::Bar(x1, y1, x2, y2);
}

void SelectThemeMode() {
    static constexpr std::array<ThemeMode, 4> kModes{{
        {0, "(640 x 480)"}, {1, "(800 x 600)"}, {2, "(1024 x 768)"}, {4, "(1280 x 1024)"}}};
    const uint8_t res = qox::theme().Res;
    if (res < 1 || res > 4) refuse_theme_mode(res, "names no screen mode; use 1 to 4.");
    const ThemeMode& mode = kModes[res - 1u];
    if (!vesa256::OpenGraphics(mode.index, 0)) {
        refuse_theme_mode(res, (std::string(mode.screen) + ": the display adapter cannot show this mode.").c_str());
    }
}

void PaintDesktop() {
    const std::string& wallpaper = qox::theme().WallPaper;
    if (state.DesktopClearMode >= kClearAlways) vesa256::ClearScreen(0);
    if (state.DesktopClearMode == kClearWithoutWallpaper && wallpaper.empty()) vesa256::ClearScreen(0);
    if (wallpaper.empty()) return;
    const std::size_t n = std::min(wallpaper.size(), state.wallpaper_name.size() - 1);
    wallpaper.copy(state.wallpaper_name.data(), n);
    state.wallpaper_name[n] = 0;
    int16_t w = 0, h = 0;
    vesa256::GetPcxSize(state.wallpaper_name.data(), w, h);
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
