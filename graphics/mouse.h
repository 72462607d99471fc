#pragma once
// The mouse through the DOS driver (INT 33h) and, in graphics mode, the
// software cursor: a transparent image over a save-under buffer, moved when
// the program polls.
//
// Hotspot: the reported position stays where the motion puts it; a
// non-zero hotspot only offsets the drawn image, whose top-left corner lies
// at (CursorX - HotX, CursorY - HotY). Every caller passes (0, 0), for
// which the position is the image's top-left pixel.

#include <array>
#include <cstdint>

#include "graphics/image.h"
#include "platform/hardware/registers.h"

namespace vesa256 {

constexpr int kCursorSlots = 3;
constexpr int kCursorNameMax = 79;
// Largest cursor image (ImageSize), so that the union of two overlapping
// positions still fits in one image block.
constexpr int32_t kMaxCursorImage = 16368;

struct MouseState {
    // Written by the event handler, in interrupt context.
    volatile bool HaveRawBase = false;
    volatile uint16_t RawBaseX = 0, RawBaseY = 0;
    volatile int16_t DeltaX = 0, DeltaY = 0;
    volatile bool MotionPending = false;

    bool MouseInstalled = false;
    bool CursorDrawn = false;
    int16_t CursorX = 0, CursorY = 0;
    int16_t DrawnX = 0, DrawnY = 0;
    int16_t LimitMinX = 0, LimitMinY = 0, LimitMaxX = 0, LimitMaxY = 0;
    int16_t HotX = 0, HotY = 0;
    std::array<ImageBlock*, kCursorSlots> ShapeSlot{};
    std::array<std::array<char, kCursorNameMax + 1>, kCursorSlots> ShapeName{};
    uint8_t CursorShape = 0;
    ImageBlock* CursorImage = nullptr;
    ImageBlock* SaveUnder = nullptr;
    // Room for the union of two overlapping places, kept with the
    // save-under so that a short move allocates nothing.
    ImageBlock* UnionImage = nullptr;
    bool CursorReloadPending = true;
    double MouseRelX = 0.5, MouseRelY = 0.5;
    uint16_t SavedEventMask = 0;
    platform::FarPtr SavedEventHandler{};

    // How often each kind of redraw ran, for tests and benchmarks.
    uint32_t CombinedRedraws = 0;
    uint32_t SeparateRedraws = 0;
};

const MouseState& mouse_state();

void InstallMouse();
void RemoveMouse();
void PollMouse();
void ShowCursor();
void HideCursor();
void GetMousePos(int16_t& x, int16_t& y);
void SetMousePos(int16_t x, int16_t y);
bool ButtonPressed(uint16_t mask);
bool MouseButtons();
void SetMouseLimits(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void ResetMouseLimits();
void SetCursorShapes(int16_t hot_x, int16_t hot_y, const char* name0, const char* name1, const char* name2);
void SetDefaultCursorShapes();
void ReloadCursorShapes();

void MouseEventHandler(platform::Registers& regs);
void ApplyMouseMotion();
void DrawCursor();
void EraseCursor();
void UpdateCursor();
ImageBlock* LoadCursorImage(const char* name);
void SelectCursorShape();
void FreeCursorImages();

// Marks the cursor shapes for reloading at the next ShowCursor, because
// they were mapped to the palette that was in force when they were loaded.
void MarkCursorReloadPending();

// Releases the cursor images and forgets everything. For tests.
void reset_mouse_state();

}  // namespace vesa256
