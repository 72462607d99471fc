// SPDX-License-Identifier: MIT
#include "qox/mousei.h"

#include "graphics/mouse.h"
#include "graphics/video_mode.h"

namespace qox::mousei {
namespace {

// Wraps the vesa256 mouse calls around one shared record, which holds the last position read and
// whether the cursor was last shown or hidden. Position tests and moves poll the mouse first.
MouseiState state;

void read_position() {
    vesa256::PollMouse();
    vesa256::GetMousePos(state.last_x, state.last_y);
}

bool can_set_shapes() { return vesa256::mouse_state().MouseInstalled && vesa256::video_mode_state().GraphicsOpen; }

}  // namespace

const MouseiState& mousei_state() { return state; }

int16_t MouseX() {
    read_position();
    return state.last_x;
}

int16_t MouseY() {
    read_position();
    return state.last_y;
}

bool MouseDown() { return vesa256::MouseButtons(); }

void MouseShow() {
    // The flag lets just a change through, so repeated calls reach vesa256 once.
    if (state.MouseShown) return;
    vesa256::ShowCursor();
    state.MouseShown = true;
}

void MouseHide() {
    if (!state.MouseShown) return;
    state.MouseShown = false;
    vesa256::HideCursor();
}

bool MouseShownFlag() { return state.MouseShown; }

// Each bound reads the position afresh, in this order, and the first that
// fails ends the test.
bool MouseIn(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return x1 < MouseX() && MouseX() < x2 && y1 < MouseY() && MouseY() < y2;
}

bool MouseNear(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // With x1 = 100, a pointer at 85 counts, as its image spans 85 to 100; at 84 it ends at 99.
    return x1 - 16 < MouseX() && MouseX() < x2 && y1 - 16 < MouseY() && MouseY() < y2;
}

// MouseY polls before the move, so the row kept is the current one.
void SetMouseX(int16_t x) { vesa256::SetMousePos(x, MouseY()); }

void SetMouseY(int16_t y) { vesa256::SetMousePos(MouseX(), y); }

void SetCursorFile(const char* name) {
    if (!can_set_shapes()) return;
    vesa256::SetCursorShapes(0, 0, name, name, name);
}

void SetGuiCursors() {
    if (!can_set_shapes()) return;
    vesa256::SetCursorShapes(0, 0, "normal.pcx", "resize.pcx", "move.pcx");
}

void reset_mousei_state() {
    // Resets the record alone; the drawn cursor is not touched.
    state = MouseiState{};
}

}  // namespace qox::mousei
