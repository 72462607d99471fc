// SPDX-License-Identifier: MIT
#include "qox/qox.h"

#include "graphics/draw.h"
#include "graphics/video_mode.h"
#include "platform/dos/console.h"
#include "platform/hardware/machine.h"
#include "qox/ini.h"
#include "qox/mousei.h"
#include "qox/video.h"

namespace qox {
namespace {

// Shared by the whole file: LoadTheme and set_theme fill the theme, initialize records start_mode,
// and CloseDesktop reads it back.
DesktopState state;
// Refers into state, so replacing state as a whole in reset_state also resets what theme()
// returns.
Theme& current = state.theme;

// BIOS interrupt 10h, function 0Fh, returns the current video mode in AL.
uint8_t bios_video_mode() {
    platform::Registers regs;
    regs.set_ah(0x0F);
    platform::intr(0x10, regs);
    return regs.al();
}

}  // namespace

const DesktopState& desktop_state() { return state; }
const Theme& theme() { return current; }
void set_theme(const Theme& theme) { current = theme; }

void Desktop::LoadTheme() {
    platform::console::write("Reading Theme Data ");
    platform::console::write_line();
    ini::IniFile file;
    file.Init("theme.ini");
    auto number = [&](const char* key) { return static_cast<uint16_t>(file.ReadInt(key, '=')); };
    current.InsetColors = number("InsetColors");
    current.BKColor = number("BKColor");
    current.TBColor = number("TBColor");
    current.WinColor = number("WinColor");
    current.BTNFace = number("BTNFace");
    current.BTNFont = number("BTNFont");
    current.DarkShad = number("DarkShad");
    current.LightShad = number("LightShad");
    current.FontColor = number("FontColor");
    current.MenuOn = number("MenuOn");
    current.MenuOff = number("MenuOff");
    current.WallPaper = file.ReadString("WallPaper", '=');
    // Only the low byte is kept: 258 becomes 2 and selects 800 x 600, while 256 becomes 0, which
    // SelectThemeMode refuses.
    current.Res = static_cast<uint8_t>(number("Res"));
    file.Done();
    video::SetDesktopClearMode(video::kClearAlways);
}

void Desktop::StartDesktop() {
    // Comes first because PaintDesktop centres the wallpaper using the new mode's dimensions.
    video::SelectThemeMode();
    mousei::MouseHide();
    video::PaintDesktop();
    mousei::SetGuiCursors();
}

void Desktop::HideDesktopCursor() { mousei::MouseHide(); }

void Desktop::CloseDesktop() {
    mousei::MouseHide();
    vesa256::ClearScreen(0);
    HideDesktopCursor();
    vesa256::CloseGraphics();
    platform::Registers regs;
    // Mode 3 unless initialize has recorded another.
    regs.set_al(state.start_mode);
    platform::intr(0x10, regs);
}

// Must run before StartDesktop, or CloseDesktop would return to the graphics mode.
void initialize() { state.start_mode = bios_video_mode(); }

void reset_state() {
    // start_mode falls back to 3 until initialize runs again.
    state = DesktopState{};
    video::reset_video_state();
    mousei::reset_mousei_state();
}

}  // namespace qox
