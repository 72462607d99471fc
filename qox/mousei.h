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

struct MouseiState {
    bool MouseShown = false;  // what MouseShow and MouseHide last asked for
    // The last position read, returned while no driver gives one.
    int16_t last_x = 0, last_y = 0;
};

const MouseiState& mousei_state();

int16_t MouseX();
int16_t MouseY();
bool MouseDown();
void MouseShow();
void MouseHide();
bool MouseShownFlag();
bool MouseIn(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
bool MouseNear(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void SetMouseX(int16_t x);
void SetMouseY(int16_t y);
void SetCursorFile(const char* name);
void SetGuiCursors();

// Part of qox::reset_state.
void reset_mousei_state();

}  // namespace qox::mousei
