// SPDX-License-Identifier: MIT
#pragma once
// The WOBEdit screen computed from the drawing rules, the theme, the
// wallpaper and BITMAPS.FNT (tests/e2e/sinewave_screen.h gives the desktop,
// the window frame and the text): the window with its grid, palette picker,
// current colour box and menu title box, for the headless end-to-end test
// and the desktop run.

#include <string>

#include "demos/wob.h"
#include "tests/e2e/sinewave_screen.h"

namespace wobedit_screen {

using namespace sinewave_screen;

// What the screen shows of the editor.
struct View {
    int x = 20, y = 20, width = 500, height = 400;
    qox::wob::Icon icon;
    int colour = 0;
    // The number drawn into the colour box by the last pick, -1 for none
    // (every full redraw drops it).
    int number = -1;
};

// An outline as Bar draws it with a solid one-pixel line style: the top
// row, the right column, the left column and the bottom row.
inline void outline(ExpectedScreen& e, int x1, int y1, int x2, int y2, int c) {
    e.fill(x1, y1, x2, y1, c);
    e.fill(x2, y1 + 1, x2, y2, c);
    e.fill(x1, y1 + 1, x1, y2 - 1, c);
    e.fill(x1, y2, x2 - 1, y2, c);
}

// The editor at v's place, the pointer's picture at (pointer_x, pointer_y)
// left open (a pointer of -1, -1 for a screen shot, which has none).
inline ExpectedScreen expected_screen(const Assets& a, const View& v, int pointer_x, int pointer_y) {
    ExpectedScreen e;
    paint_desktop(e, a);
    paint_window(e, a, v.x, v.y, v.width, v.height, "WOB Edit ");

    // The grid: cell (x, y) the square from (ox + 10x, oy + 10y) 10 on,
    // filled in its colour, then outlined in 15, column by column.
    const int ox = v.x + 5, oy = v.y + 50;
    for (int x = 1; x <= 32; ++x)
        for (int y = 1; y <= 32; ++y) {
            const int x1 = ox + 10 * x, y1 = oy + 10 * y;
            e.fill(x1, y1, x1 + 10, y1 + 10, v.icon.at(x, y));
            outline(e, x1, y1, x1 + 10, y1 + 10, 15);
        }

    // The palette: column 1 holds 0 to 50 from row 0, column c the colours
    // 50 (c - 1) to 50 c from row 1, each swatch 6 x 6 every 5 pixels.
    for (int c = 1; c <= 5; ++c)
        for (int k = 50 * (c - 1); k <= 50 * c; ++k) {
            const int x1 = c == 1 ? v.x + 400 : v.x + 395 + 5 * c;
            const int row = c == 1 ? k : k - 50 * (c - 1) + 1;
            e.fill(x1, v.y + 50 + 5 * row, x1 + 5, v.y + 55 + 5 * row, k);
        }
    e.fill(v.x + 400, v.y + 330, v.x + 440, v.y + 360, v.colour);
    if (v.number >= 0) paint_proportional_text(e, a, v.x + 403, v.y + 340, std::to_string(v.number), 15);

    // The menu's title box "File", raised: 48 x 15 at (x + 2, y + 30), the
    // caption 8 in and 1 down (OutText lifts it by 2 from top + 3).
    const int ml = v.x + 2, mt = v.y + 30, mr = ml + 48, mb = mt + 15;
    e.fill(ml, mt, mr, mb, a.menu_off);
    e.fill(ml, mt, mr, mt, a.light);
    e.fill(ml, mt, ml, mb, a.light);
    e.fill(mr, mt, mr, mb, a.dark);
    e.fill(ml, mb, mr, mb, a.dark);
    paint_text(e, a, ml + 8, mt + 1, "File", a.btn_font);

    if (pointer_x >= 0) e.fill(pointer_x, pointer_y, pointer_x + a.cursor_w - 1, pointer_y + a.cursor_h - 1, -1);
    return e;
}

}  // namespace wobedit_screen
