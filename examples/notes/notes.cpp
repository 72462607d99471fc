// SPDX-License-Identifier: MIT
// notes: a small program of its own on QOX and its widgets. A window with
// a File menu (Clear, Exit), an edit field for a line of text, a button
// that files the line, and a label showing the last one filed with a count.
// Esc, the close box or File > Exit ends it.
#include <string>

#include "graphics/vesa256.h"
#include "platform/dos/key_codes.h"
#include "platform/dos/runtime.h"
#include "qox/button.h"
#include "qox/mousei.h"
#include "qox/qox.h"
#include "qox/video.h"
#include "qox/window.h"
#include "widgets/edit_field.h"
#include "widgets/menu.h"

namespace {

enum MenuItem : int16_t { kClear = 0, kExit = 2 };

qox::Desktop desktop;
qox::Window window;
qox::widgets::Menu menu;
qox::widgets::EditField field;
qox::Button file_button;
qox::Label last_label;
int filed = 0;

// Everything in the window, after the desktop was repainted or it moved.
void RedrawAll() {
    qox::mousei::MouseHide();
    qox::video::PaintDesktop();
    window.Draw();
    menu.FollowParent(window);
    field.FollowParent(window);
    file_button.FollowParent(window);
    last_label.FollowParent(window);
    field.Draw();
    file_button.Draw();
    last_label.Draw();
    qox::mousei::MouseShow();
}

void ShowLast(std::string_view text) {
    qox::mousei::MouseHide();
    last_label.Erase();
    last_label.Text = text;
    last_label.Draw();
    qox::mousei::MouseShow();
}

void FileLine() {
    if (field.Text.empty()) return;
    ++filed;
    ShowLast(std::to_string(filed) + ": " + field.Text.str());
}

void Program() {
    filed = 0;
    vesa256::initialize();
    qox::initialize();
    desktop.LoadTheme();
    desktop.StartDesktop();
    window.Init(60, 60, 420, 180, "Notes", 300, 150);
    menu.Init(2, 80, "File", window);
    menu.AddItem(kClear, "Clear");
    menu.AddItem(1, qox::widgets::kMenuSeparator);
    menu.AddItem(kExit, "Exit");
    field.Init(20, 70, 260, 25, window);
    file_button.Init(300, 70, 90, 25, "File it", window);
    last_label.Init(20, 120, qox::theme().BTNFont, 0, "Nothing filed yet", window);
    RedrawAll();
    for (;;) {
        if (platform::key_pressed() && platform::read_key() == platform::keys::kEsc) break;
        if (window.PollClose()) break;
        if (window.PollMove()) RedrawAll();
        if (field.PollEdit() && qox::widgets::edit_field_state().EditEndedByEnter) FileLine();
        if (file_button.Clicked()) FileLine();
        if (menu.PollMenu()) {
            menu.CloseMenu();
            if (menu.selection == kExit) break;
            if (menu.selection == kClear) {
                filed = 0;
                field.Text = "";
                last_label.Text = "Nothing filed yet";
            }
            RedrawAll();
            // The press that chose the item may still be held.
            while (qox::mousei::MouseDown()) vesa256::PollMouse();
        }
    }
    desktop.CloseDesktop();
}

}  // namespace

int main() {
    return platform::start_program("notes", Program);
}
