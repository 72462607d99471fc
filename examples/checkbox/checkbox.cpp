// SPDX-License-Identifier: MIT
// checkbox: a program with a widget of its own (check_box.h), built
// against the installed QOX as an outside project builds one. Two check
// boxes and a label that says what they are; the marks are drawn in a
// colour the program keeps in palette entry kMarkColor. Esc or the close
// box ends it.
#include <string>

#include "check_box.h"
#include "graphics/vesa256.h"
#include "platform/dos/key_codes.h"
#include "platform/dos/runtime.h"
#include "qox/button.h"
#include "qox/mousei.h"
#include "qox/qox.h"
#include "qox/video.h"
#include "qox/window.h"

namespace {

// An entry that neither the GUI nor the default theme's wallpaper draws with.
constexpr uint8_t kMarkColor = 250;

qox::Desktop desktop;
qox::Window window;
mine::CheckBox sound;
mine::CheckBox grid;
qox::Label state;

// Painting the desktop loads the wallpaper's palette, which replaces the
// whole palette: the program's own colour is set again after every paint.
void KeepMarkColor() {
    vesa256::SetPaletteEntry(kMarkColor, 252, 140, 0);  // orange
    vesa256::ApplyPalette();
}

std::string Describe() {
    return std::string("Sound ") + (sound.Checked ? "on" : "off") + ", grid " + (grid.Checked ? "on" : "off");
}

void RedrawAll() {
    qox::mousei::MouseHide();
    qox::video::PaintDesktop();
    KeepMarkColor();
    window.Draw();
    sound.FollowParent(window);
    grid.FollowParent(window);
    state.FollowParent(window);
    qox::mousei::MouseShow();
}

void ShowState() {
    qox::mousei::MouseHide();
    state.Erase();
    state.Text = Describe();
    state.Draw();
    qox::mousei::MouseShow();
}

void Program() {
    vesa256::initialize();
    qox::initialize();
    desktop.LoadTheme();
    desktop.StartDesktop();
    window.Init(100, 100, 300, 150, "Options", 250, 120);
    sound.Init(20, 45, "Sound", kMarkColor, window);
    grid.Init(20, 75, "Grid", kMarkColor, window);
    state.Init(20, 115, qox::theme().BTNFont, 0, Describe(), window);
    RedrawAll();
    for (;;) {
        if (platform::key_pressed() && platform::read_key() == platform::keys::kEsc) break;
        if (window.PollClose()) break;
        if (window.PollMove()) RedrawAll();
        if (sound.Toggled()) ShowState();
        if (grid.Toggled()) ShowState();
    }
    desktop.CloseDesktop();
}

}  // namespace

int main() {
    return platform::start_program("checkbox", Program);
}
