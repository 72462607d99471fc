// SPDX-License-Identifier: MIT
#pragma once
// The keyboard screen computed from the drawing rules, the theme, the
// wallpaper and BITMAPS.FNT: the desktop, the window "Key Board" with its
// two buttons, label, edit field and 30 keys, all raised, as palette
// indices, for the headless end-to-end test and the desktop run.

#include <string>

#include "tests/e2e/sinewave_screen.h"

namespace keyboard_screen {

using sinewave_screen::Assets;
using sinewave_screen::ExpectedScreen;

// The window: Init(2, 2, 610, 220, "Key Board", ...).
constexpr int kWinX = 2, kWinY = 2, kWinW = 610, kWinH = 220;
constexpr int kLabelColor = 4;

// Where the children lie, from the window's top-left corner.
constexpr int kOnX = 10, kOnY = 30, kOffX = 10, kOffY = 60, kButtonW = 100, kButtonH = 25;
constexpr int kLabelX = 130, kLabelY = 38;
constexpr int kFieldX = 130, kFieldY = 60, kFieldW = 100, kFieldH = 25;
constexpr int kKeyY = 150, kKeyW = 18, kKeyH = 50;
constexpr int key_x(int i) { return 5 + 20 * (i - 1); }

// A raised button: face, the straight runs of its rounded frame (light top
// and left, dark right and bottom) and the centred caption. The 5 x 5
// corners, and the ring one pixel around them, are left open.
inline void paint_button(ExpectedScreen& e, const Assets& a, int x1, int y1, int w, int h, const std::string& caption) {
    const int x2 = x1 + w, y2 = y1 + h;
    e.fill(x1, y1, x2, y2, a.btn_face);
    e.fill(x1 + 5, y1, x2 - 5, y1, a.light);
    e.fill(x1, y1 + 5, x1, y2 - 5, a.light);
    e.fill(x2, y1 + 5, x2, y2 - 5, a.dark);
    e.fill(x1 + 5, y2, x2 - 5, y2, a.dark);
    e.fill(x1 - 1, y1 - 1, x1 + 4, y1 + 4, -1);
    e.fill(x2 - 5, y1 - 1, x2 + 1, y1 + 4, -1);
    e.fill(x1 - 1, y2 - 5, x1 + 4, y2 + 1, -1);
    e.fill(x2 - 5, y2 - 5, x2 + 1, y2 + 1, -1);
    const int text_x = x1 + w / 2 - 4 * static_cast<int>(caption.size()), text_y = y1 + h / 2 - 4;
    sinewave_screen::paint_text(e, a, text_x, text_y - 2, caption, a.btn_font);
}

// The edit field's box: face, sunken edge (dark top and left, light right
// and bottom, drawn last), the text without a caret.
inline void paint_field(ExpectedScreen& e, const Assets& a, int left, int top, const std::string& text) {
    const int r = left + kFieldW, b = top + kFieldH;
    e.fill(left, top, r, b, a.btn_face);
    e.fill(left, top, r, top, a.dark);
    e.fill(left, top, left, b, a.dark);
    e.fill(r, top, r, b, a.light);
    e.fill(left, b, r, b, a.light);
    sinewave_screen::paint_text(e, a, left + 3, top + 4 - 2, text, a.btn_font);
}

// What the window shows: where it is, the label's and the field's texts.
struct State {
    int x = kWinX, y = kWinY;
    std::string label = "1000Hz";
    std::string field;
};

// The whole screen, with the pointer's picture at (pointer_x, pointer_y)
// left open. The label lies on the client area's colour.
inline ExpectedScreen expected_screen(const Assets& a, const State& s, int pointer_x, int pointer_y) {
    ExpectedScreen e;
    sinewave_screen::paint_desktop(e, a);
    sinewave_screen::paint_window(e, a, s.x, s.y, kWinW, kWinH, "Key Board ");
    paint_button(e, a, s.x + kOnX, s.y + kOnY, kButtonW, kButtonH, "On");
    paint_button(e, a, s.x + kOffX, s.y + kOffY, kButtonW, kButtonH, "Off");
    paint_field(e, a, s.x + kFieldX, s.y + kFieldY, s.field);
    sinewave_screen::paint_text(e, a, s.x + kLabelX, s.y + kLabelY - 2, s.label, kLabelColor);
    for (int i = 1; i <= 30; ++i) paint_button(e, a, s.x + key_x(i), s.y + kKeyY, kKeyW, kKeyH, "");
    e.fill(pointer_x, pointer_y, pointer_x + a.cursor_w - 1, pointer_y + a.cursor_h - 1, -1);
    return e;
}

}  // namespace keyboard_screen
