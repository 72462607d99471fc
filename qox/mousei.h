// SPDX-License-Identifier: MIT
#pragma once
// The GUI's view of the mouse: positions that bring the drawn cursor up to
// date first, a shown flag for the hide-draw-show convention, pointer tests
// against rectangles, and the cursor images the windows use.
//
// Without a mouse driver the graphics core reports no position; MouseX and
// MouseY then return the last position read, which is (0, 0) until a driver
// has given one.

#include <cstdint>

namespace qox::mousei {

// The GUI mouse's state, for reading.
struct MouseiState {
    bool MouseShown = false;  // what MouseShow and MouseHide last asked for
    // The last position read, returned while no driver gives one.
    int16_t last_x = 0, last_y = 0;
};

// The GUI mouse's state.
const MouseiState& mousei_state();

// The pointer's x in screen pixels, after bringing the mouse and the drawn
// cursor up to date (vesa256::PollMouse).
int16_t MouseX();
// The pointer's y in screen pixels, after bringing them up to date.
int16_t MouseY();
// Whether the left button is down.
bool MouseDown();
// Shows the cursor, unless MouseShow was the last of the two called.
void MouseShow();
// Hides the cursor, unless MouseHide was the last of the two called. Hide it
// before drawing where it may be, show it after.
void MouseHide();
// Whether MouseShow was the last of the two called.
bool MouseShownFlag();
// Whether the pointer lies strictly inside the rectangle: x1 < x < x2 and
// y1 < y < y2 (its edges do not count).
bool MouseIn(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Whether a 16 x 16 cursor image at the pointer could overlap the
// rectangle: x1 - 16 < x < x2 and y1 - 16 < y < y2.
bool MouseNear(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Moves the pointer to column x, keeping its row.
void SetMouseX(int16_t x);
// Moves the pointer to row y, keeping its column.
void SetMouseY(int16_t y);
// Makes the PCX picture name every cursor shape (the window's drags use
// move.pcx and resize.pcx this way). Nothing without a mouse or outside
// graphics mode.
void SetCursorFile(const char* name);
// The GUI's cursor shapes: normal.pcx, resize.pcx and move.pcx from the
// current directory. Nothing without a mouse or outside graphics mode.
void SetGuiCursors();

// Part of qox::reset_state.
void reset_mousei_state();

}  // namespace qox::mousei
