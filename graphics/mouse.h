// SPDX-License-Identifier: MIT
#pragma once
// The mouse through the DOS driver (INT 33h) and, in graphics mode, the
// software cursor: a transparent image over a save-under buffer, moved when
// the program polls.
//
// Hotspot: the reported position stays where the motion puts it; a
// non-zero hotspot only offsets the drawn image, whose top-left corner lies
// at (CursorX - HotX, CursorY - HotY). Every caller passes (0, 0), for
// which the position is the image's top-left pixel.
//
// Positions in graphics mode are absolute screen pixels, one mickey of
// motion one pixel, kept inside the limits (the whole usable screen unless
// SetMouseLimits says otherwise); in text mode they are the driver's own
// 640 x 200 coordinates. Without a mouse driver every operation does
// nothing and the buttons read as up.
//
// The cursor is mapped to the palette in force when its shapes were
// loaded, colour 0 transparent. A change of the hardware palette
// (ApplyPalette) marks the shapes for reloading, so the next ShowCursor
// reads their files again. A shape file that does not exist stops the
// program with run-time error 2; one that is not an accepted PCX, or a
// picture whose ImageSize is above kMaxCursorImage (128 x 128 already is),
// leaves its slot empty, and an empty slot shows slot 0 instead.
//
// Programs use PollMouse, ShowCursor, HideCursor, GetMousePos, SetMousePos,
// MouseButtons and SetCursorShapes, mostly through the GUI's mousei
// wrappers; the graphics core installs and removes the mouse itself at
// every change of mode.

#include <array>
#include <cstdint>

#include "graphics/image.h"
#include "platform/hardware/registers.h"

namespace vesa256 {

// Cursor shape slots: 0 normal (the one shown), 1 busy, 2 question.
constexpr int kCursorSlots = 3;
// Longest shape file name kept, in characters; longer names are cut.
constexpr int kCursorNameMax = 79;
// Largest cursor image (ImageSize), so that the union of two overlapping
// positions still fits in one image block.
constexpr int32_t kMaxCursorImage = 16368;

// Module state of the mouse and the cursor; read-only outside mouse.cpp.
struct MouseState {
    // Written by the event handler, in interrupt context.
    volatile bool HaveRawBase = false;
    // The driver's raw motion counters already accounted for.
    volatile uint16_t RawBaseX = 0, RawBaseY = 0;
    // Motion recorded by the event handler and not yet applied, in mickeys.
    volatile int16_t DeltaX = 0, DeltaY = 0;
    // DeltaX and DeltaY hold motion for the next PollMouse.
    volatile bool MotionPending = false;

    bool MouseInstalled = false;  // a driver answered and the handler is hooked
    bool CursorDrawn = false;  // the cursor is on the screen (ShowCursor until HideCursor)
    // The position in graphics mode, absolute screen pixels.
    int16_t CursorX = 0, CursorY = 0;
    // Where the cursor image was last drawn (its top-left pixel).
    int16_t DrawnX = 0, DrawnY = 0;
    // The rectangle the graphics position is kept in, corners inclusive.
    int16_t LimitMinX = 0, LimitMinY = 0, LimitMaxX = 0, LimitMaxY = 0;
    // The hotspot given to SetCursorShapes.
    int16_t HotX = 0, HotY = 0;
    std::array<ImageBlock*, kCursorSlots> ShapeSlot{};  // the loaded shapes; null: empty slot
    std::array<std::array<char, kCursorNameMax + 1>, kCursorSlots> ShapeName{};  // the files they came from
    uint8_t CursorShape = 0;  // the slot shown; always 0 (values above 2 count as 0)
    ImageBlock* CursorImage = nullptr;  // the shape being shown; null: no cursor drawn
    ImageBlock* SaveUnder = nullptr;  // the screen pixels under the drawn cursor
    // Room for the union of two overlapping places, kept with the
    // save-under so that a short move allocates nothing.
    ImageBlock* UnionImage = nullptr;
    bool CursorReloadPending = true;  // reload every shape at the next ShowCursor
    // The position kept across a change of mode, as fractions of the screen
    // size (0.5: the middle), so the cursor keeps its place.
    double MouseRelX = 0.5, MouseRelY = 0.5;
    uint16_t SavedEventMask = 0;  // while installed: the driver's previous event mask
    platform::FarPtr SavedEventHandler{};  // while installed: the driver's previous handler

    // How often the overlapping places were redrawn as one rectangle, for
    // tests and benchmarks.
    uint32_t CombinedRedraws = 0;
    // How often the old and new places were redrawn apart, for tests and
    // benchmarks.
    uint32_t SeparateRedraws = 0;
};

// The mouse's state, for reading.
const MouseState& mouse_state();

// Resets the driver (function 0) and, when one answers, hooks the event
// handler for motion and places the pointer where it was before the last
// RemoveMouse (the middle of the screen at first). In graphics mode it also
// loads the default shapes (NORMAL.PCX, BUSY.PCX, QUESTION.PCX: a missing
// one is run-time error 2) and sets the limits to the whole usable screen.
// Nothing when already installed or there is no driver. Called by the
// graphics core at start-up and at every change of mode.
void InstallMouse();
// Gives the driver its previous handler back, remembers the position as a
// fraction of the screen, resets the driver (function 21h) and, in
// graphics mode, releases the shapes and the save-under. Does not change
// CursorDrawn. Nothing when not installed.
void RemoveMouse();
// Graphics mode: applies the motion recorded since the last poll, keeps
// the position inside the limits and moves a shown cursor there. Every
// position read of the GUI calls it; a program's own busy loops call it so
// that the cursor keeps moving.
void PollMouse();
// Graphics mode: reloads the shapes if the palette changed since they were
// loaded, saves the screen under the position and draws the shape over it
// with colour 0 transparent. Text mode: shows the driver's cursor. Must not
// be called while the cursor is shown (the cursor would be saved as
// background): mousei::MouseShow keeps track.
void ShowCursor();
// Puts the saved pixels back over the cursor (graphics mode) or hides the
// driver's cursor (text mode).
void HideCursor();
// The position: graphics mode CursorX and CursorY as the last poll left
// them (no pending motion is applied here); text mode the driver's 640 x
// 200 coordinates. Without a driver x and y are left unchanged.
void GetMousePos(int16_t& x, int16_t& y);
// Moves the pointer to (x, y) (screen pixels in graphics mode, driver
// coordinates in text mode), kept inside the limits; a shown cursor moves
// at once. The first motion event after it only sets a new motion base.
void SetMousePos(int16_t x, int16_t y);
// Whether a button of mask (1 left, 2 right, 4 middle) is down now or was
// pressed since the last query; false without a driver.
bool ButtonPressed(uint16_t mask);
// Whether the left button is down (ButtonPressed(1)).
bool MouseButtons();
// Keeps the pointer inside the rectangle (x1, y1)-(x2, y2), corners
// inclusive and swapped where given the wrong way round. Graphics mode:
// each corner clamped to the usable screen, the position itself clamped
// at the next motion. Text mode: the driver's limits (functions 7 and 8).
void SetMouseLimits(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Limits to the whole usable screen, or in text mode to (0, 0)-(632, 192),
// the top-left corners of the driver's 80 x 25 character cells.
void ResetMouseLimits();
// Graphics mode only: loads the three shape slots from the PCX files name0
// (normal, the one shown), name1 (busy) and name2 (question), remapped to
// the current palette with colour 0 kept transparent, and stores the
// hotspot. A slot whose name is the one it was loaded from is kept unless
// a reload is pending; an empty or null name leaves the slot empty. Hide
// the cursor first: the save-under is made anew. File errors as in the
// header's rules.
void SetCursorShapes(int16_t hot_x, int16_t hot_y, const char* name0, const char* name1, const char* name2);
// SetCursorShapes(0, 0, "NORMAL.PCX", "BUSY.PCX", "QUESTION.PCX").
void SetDefaultCursorShapes();
// SetCursorShapes with the stored hotspot and names: reads the files again.
void ReloadCursorShapes();

// The driver's event handler (a far routine): records the motion since its
// base from the running counters in SI and DI. Runs in interrupt context
// and touches nothing but the motion fields; the first event after an
// install or SetMousePos only sets the base.
void MouseEventHandler(platform::Registers& regs);
// Adds the recorded motion to the position with interrupts disabled, then
// keeps it inside the limits (motion past them is lost).
void ApplyMouseMotion();
// Applies the motion, saves the screen under the cursor's place and draws
// the shape there. Nothing without a shape.
void DrawCursor();
// Puts the saved pixels back where the cursor was drawn.
void EraseCursor();
// Applies pending motion and redraws a shown cursor at its new place:
// places that overlap as one rectangle (read, patched in memory, written
// once), others apart, so the cursor never flickers.
void UpdateCursor();
// The shape in a PCX file as an image block mapped to the current palette,
// colour 0 kept; null for an empty name, a file that is not an accepted
// PCX, or a picture above kMaxCursorImage. A missing file is run-time error 2.
ImageBlock* LoadCursorImage(const char* name);
// Makes the shown slot's shape (slot 0 when it is empty) the cursor image
// and makes a save-under of its size.
void SelectCursorShape();
// Releases the three shapes and the save-under.
void FreeCursorImages();

// Marks the cursor shapes for reloading at the next ShowCursor, because
// they were mapped to the palette that was in force when they were loaded.
void MarkCursorReloadPending();

// Releases the cursor images and forgets everything. For tests.
void reset_mouse_state();

}  // namespace vesa256
