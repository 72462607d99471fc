#include "graphics/mouse.h"

#include <cmath>

#include "graphics/video_mode.h"
#include "platform/machine.h"

namespace vesa256 {
namespace {

MouseState ms;

platform::Registers driver(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
    platform::Registers regs;
    regs.ax = function;
    regs.cx = cx;
    regs.dx = dx;
    platform::intr(0x33, regs);
    return regs;
}

void exchange_handler() {
    platform::Registers regs;
    regs.ax = 0x14;
    regs.cx = ms.SavedEventMask;
    regs.es = ms.SavedEventHandler.segment;
    regs.dx = ms.SavedEventHandler.offset;
    platform::intr(0x33, regs);
    ms.SavedEventMask = regs.cx;
    ms.SavedEventHandler = {regs.es, regs.dx};
}

int16_t clamp(int v, int lo, int hi) { return static_cast<int16_t>(v < lo ? lo : v > hi ? hi : v); }

}  // namespace

const MouseState& mouse_state() { return ms; }

void reset_mouse_state() { ms = MouseState{}; }

void MarkCursorReloadPending() { ms.CursorReloadPending = true; }

void MouseEventHandler(platform::Registers& regs) {
    if (!ms.HaveRawBase) {
        ms.RawBaseX = regs.si;
        ms.RawBaseY = regs.di;
        ms.HaveRawBase = true;
        return;
    }
    ms.DeltaX = static_cast<int16_t>(regs.si - ms.RawBaseX);
    ms.DeltaY = static_cast<int16_t>(regs.di - ms.RawBaseY);
    ms.MotionPending = true;
}

void ApplyMouseMotion() {
    platform::disable_interrupts();
    ms.CursorX = static_cast<int16_t>(ms.CursorX + ms.DeltaX);
    ms.CursorY = static_cast<int16_t>(ms.CursorY + ms.DeltaY);
    ms.RawBaseX = static_cast<uint16_t>(ms.RawBaseX + ms.DeltaX);
    ms.RawBaseY = static_cast<uint16_t>(ms.RawBaseY + ms.DeltaY);
    ms.DeltaX = 0;
    ms.DeltaY = 0;
    ms.MotionPending = false;
    platform::enable_interrupts();
    ms.CursorX = clamp(ms.CursorX, ms.LimitMinX, ms.LimitMaxX);
    ms.CursorY = clamp(ms.CursorY, ms.LimitMinY, ms.LimitMaxY);
}

void SetMousePos(int16_t x, int16_t y) {
    if (!ms.MouseInstalled) return;
    ms.HaveRawBase = false;
    ms.DeltaX = 0;
    ms.DeltaY = 0;
    if (video_mode_state().GraphicsOpen) {
        ms.CursorX = x;
        ms.CursorY = y;
        ms.MotionPending = true;
        ApplyMouseMotion();
    } else {
        driver(0x04, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    }
}

void GetMousePos(int16_t& x, int16_t& y) {
    if (!ms.MouseInstalled) return;
    if (video_mode_state().GraphicsOpen) {
        x = ms.CursorX;
        y = ms.CursorY;
    } else {
        const platform::Registers regs = driver(0x03);
        x = static_cast<int16_t>(regs.cx);
        y = static_cast<int16_t>(regs.dx);
    }
}

void InstallMouse() {
    if (ms.MouseInstalled) return;
    if (driver(0x00).ax == 0) return;
    ms.MouseInstalled = true;
    int16_t x, y;
    if (video_mode_state().GraphicsOpen) {
        ms.CursorReloadPending = true;
        ms.LimitMinX = 0;
        ms.LimitMinY = 0;
        ms.LimitMaxX = GetMaxX();
        ms.LimitMaxY = GetMaxY();
        x = static_cast<int16_t>(std::trunc(GetMaxX() * ms.MouseRelX));
        y = static_cast<int16_t>(std::trunc(GetMaxY() * ms.MouseRelY));
    } else {
        x = static_cast<int16_t>(std::trunc(8 * ms.MouseRelX * 80));
        y = static_cast<int16_t>(std::trunc(8 * ms.MouseRelY * 25));
    }
    SetMousePos(x, y);
    ms.SavedEventMask = 1;
    ms.SavedEventHandler = platform::register_far_proc(MouseEventHandler);
    exchange_handler();
}

void RemoveMouse() {
    if (!ms.MouseInstalled) return;
    exchange_handler();
    int16_t x = 0, y = 0;
    GetMousePos(x, y);
    if (video_mode_state().GraphicsOpen) {
        ms.MouseRelX = GetMaxX() > 0 ? double(x) / GetMaxX() : 0.5;
        ms.MouseRelY = GetMaxY() > 0 ? double(y) / GetMaxY() : 0.5;
    } else {
        ms.MouseRelX = x / 640.0;
        ms.MouseRelY = y / 200.0;
    }
    driver(0x21);
    ms.MouseInstalled = false;
}

}  // namespace vesa256
