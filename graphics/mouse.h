#pragma once
// The mouse through the DOS driver (INT 33h) and, in graphics mode, the
// software cursor drawn by the graphics core.

#include <cstdint>

#include "platform/registers.h"

namespace vesa256 {

struct MouseState {
    // Written by the event handler, in interrupt context.
    volatile bool HaveRawBase = false;
    volatile uint16_t RawBaseX = 0, RawBaseY = 0;
    volatile int16_t DeltaX = 0, DeltaY = 0;
    volatile bool MotionPending = false;

    bool MouseInstalled = false;
    bool CursorDrawn = false;
    int16_t CursorX = 0, CursorY = 0;
    int16_t LimitMinX = 0, LimitMinY = 0, LimitMaxX = 0, LimitMaxY = 0;
    bool CursorReloadPending = true;
    double MouseRelX = 0.5, MouseRelY = 0.5;
    uint16_t SavedEventMask = 0;
    platform::FarPtr SavedEventHandler{};
};

const MouseState& mouse_state();

void InstallMouse();
void RemoveMouse();
void MouseEventHandler(platform::Registers& regs);
void SetMousePos(int16_t x, int16_t y);
void GetMousePos(int16_t& x, int16_t& y);
void ApplyMouseMotion();

// Marks the cursor shapes for reloading at the next ShowCursor, because
// they were mapped to the palette that was in force when they were loaded.
void MarkCursorReloadPending();

void reset_mouse_state();

}  // namespace vesa256
