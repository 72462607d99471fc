// SPDX-License-Identifier: MIT
#pragma once
// VBE modes and bank switching: detection, mode entry with its window
// layouts, the bank routines, video state save and restore, opening and
// closing graphics, and the exit handler that always returns the display to
// text mode 3.
//
// The screen is one linear array of bytes, one palette index per pixel,
// BytesPerLine bytes per row. The CPU sees 64 KB of it at a time, the bank,
// through the window at segment A000h: the byte of pixel (x, y) lies in bank
// (y * BytesPerLine + x) / 65536 at offset (y * BytesPerLine + x) % 65536.
// Banks are 64 KB whatever the adapter's window granularity.
//
// No graphics mode open (before the first OpenGraphics that succeeds, after
// one that fails, and after CloseGraphics): the screen has no pixels
// (LastColumn = LastRow = -1, BytesPerLine = 0) and no bank routine, so
// every drawing operation, ClearScreen included, draws nothing, reads of the
// screen give colour 0, and SelectBank and NextBank do nothing.

#include <array>
#include <cstdint>

#include "platform/hardware/registers.h"
#include "platform/hardware/vbe_blocks.h"

namespace vesa256 {

// One of the six 256-colour modes OpenGraphics can enter.
struct ModeTableRow {
    uint8_t vbe_mode_low;  // the VBE mode number is 0100h OR this
    int16_t width;  // pixels per row
    int16_t height;  // rows
    uint16_t bytes_per_line;  // the row pitch used for all addressing (the width; not what the BIOS reports)
};

// The modes by OpenGraphics index: 0 640 x 480 (101h), 1 800 x 600 (103h),
// 2 1024 x 768 (105h), 3 1152 x 864 (124h), 4 1280 x 1024 (107h),
// 5 1600 x 1200 (120h).
inline constexpr std::array<ModeTableRow, 6> ModeTable{{
    {0x01, 640, 480, 640},
    {0x03, 800, 600, 800},
    {0x05, 1024, 768, 1024},
    {0x24, 1152, 864, 1152},
    {0x07, 1280, 1024, 1280},
    {0x20, 1600, 1200, 1600},
}};

using platform::kVbeSuccess;
// CurrentBank when no bank is selected: the next SelectBank always switches.
constexpr uint8_t kNoBank = 255;

// A routine that maps bank (0 to 255) into the window at A000h.
using BankRoutine = void (*)(uint8_t bank);

// Module state of the mode switch; read-only outside this file, but for
// CurrentBank, which the inline bank switch (bank_switch.h) also sets.
struct VideoModeState {
    bool GraphicsOpen = false;  // a mode set by OpenGraphics is in force
    uint16_t VbeStatus = 0;  // AX of the last VBE call; kVbeSuccess (004Fh) is success
    int16_t LastColumn = -1;  // -1: no graphics mode open
    int16_t LastRow = -1;  // height - 1 of the open mode; -1: none
    uint16_t BytesPerLine = 0;  // row pitch of the open mode; 0: none
    uint8_t CurrentBank = kNoBank;  // the bank the window shows; kNoBank: none selected
    BankRoutine BankSwitch = nullptr;  // null: no graphics mode open
    platform::FarPtr WindowFunction{};  // the BIOS window-positioning function, called directly
    uint8_t GranularityShift = 0;  // bank number << this = window position in granularity units
    uint8_t PrimaryWindow = 0;  // 0 window A, 1 window B: the one written (or the only one)
    uint8_t SecondaryWindow = 0;  // the read window (split layout) or the upper 32 KB (half windows)
    uint8_t* StateBuffer = nullptr;  // heap block holding the saved video state
    uint16_t StateSize = 0;  // its size in bytes
    bool StateSaved = false;  // StateBuffer holds a state for CloseGraphics to restore
};

// The mode switch's state, for reading.
const VideoModeState& video_mode_state();

// Enters the mode of row index (0 to 5) of ModeTable and prepares the
// screen: the previous mode closed first if one is open, the mouse removed,
// the video state saved, the mode set, the full usable screen as the
// viewport with clipping on, the default palette, the screen cleared to
// the palette index background, the mouse installed with the default
// cursor shapes (hidden until ShowCursor). The drawing state is left as it
// was. False, with no graphics mode open, when there is no VBE BIOS, the
// index is outside 0 to 5, or the adapter refuses the mode (no mode
// information, no window function, a window layout none of the three bank
// routines serves, a failing mode set); the mouse then stays removed and
// the saved state waits for the next CloseGraphics. Running out of heap
// for the state buffer is run-time error 203.
bool OpenGraphics(int8_t index, uint8_t background);
// Back to text mode 3: releases the font, removes the mouse, sets text
// mode 3, restores the state saved by the last OpenGraphics, sets text mode
// 3 again and reinstalls the mouse in its text-mode form. Safe in either
// state; the viewport, palette buffer and drawing state are left alone.
void CloseGraphics();

// The largest x a viewport may reach: the width cut down to a multiple of
// 8, less 1 (639, 799, 1023, 1151, 1279, 1599); -1 with no mode open.
int16_t GetMaxX();
// The largest y a viewport may reach: the height cut down to a multiple of
// 16, less 1 (479, 591 in 800 x 600, 767, 863, 1023, 1199); -1 with no mode
// open. Rows below it are cleared by ClearScreen but never drawn on.
int16_t GetMaxY();
// GetMaxX() + 1: the usable width in pixels, 0 with no mode open.
int16_t GetScreenWidth();
// GetMaxY() + 1: the usable height in pixels (592 in 800 x 600), 0 with no
// mode open.
int16_t GetScreenHeight();

// Returns when the next vertical retrace begins (port 3DAh, bit 3: waits
// for it to clear, then to set).
void WaitRetrace();

// Maps bank (0 to 255) into the window, calling the BIOS only when it is
// not the bank already mapped. Does nothing with no mode open.
void SelectBank(uint8_t bank);
// Maps the bank after CurrentBank (wrapping from 255 to 0), always calling
// the BIOS. Does nothing with no mode open.
void NextBank();
// Forgets which bank is mapped, so that the next SelectBank calls the BIOS
// whatever it asks for.
void InvalidateBank();

// Whether a VBE BIOS answers function 4F00h with the signature "VESA";
// records its status in VbeStatus.
bool VbePresent();
// Sets VBE mode 0100h OR mode_low after choosing the bank routine from the
// mode information: split read and write windows, one read/write window,
// or two 32 KB halves at A000h and A800h, tried in this order. False when
// the mode information is missing, the window function is null, no layout
// fits or the mode set fails.
bool EnterVesaMode(uint8_t mode_low);
// Calls the BIOS window function: window 0 (A) or 1 (B) to position, in
// units of the window granularity.
void SetWindowPosition(uint8_t window, uint16_t position);
// Saves the whole video state (hardware, BIOS data, DAC, registers) into a
// heap block of the size the BIOS asks for. Keeps a state saved before and
// not yet restored; a BIOS without the state functions saves nothing.
// Running out of heap is run-time error 203.
void SaveVideoState();
// Restores the saved state and releases its block; nothing when none is saved.
void RestoreVideoState();

// The bank routine of the split layout: positions both the write and the
// read window at the bank, so reads and writes at A000h reach the same bytes.
void SwitchBothWindows(uint8_t bank);
// The bank routine of a single read/write window: positions it at the bank.
void SwitchPrimaryWindow(uint8_t bank);
// The bank routine of two 32 KB windows: the one at A000h at the bank's
// first half and the one at A800h at its second half, so A000:0000 to
// A000:FFFF is one contiguous 64 KB bank.
void SwitchHalfWindows(uint8_t bank);
// For tests that check a layout against a deliberately wrong routine.
void set_bank_routine(BankRoutine routine);

// Start-up of the graphics core: hooks the exit chain and installs the
// mouse in its text-mode form. Called once, before any other operation.
void initialize();
// The exit handler hooked by initialize(): hands the chain back to the
// handler before it, closes graphics and removes the mouse, so that every
// program ends in text mode 3 however it ends.
void ExitHandler();

// Back to program-start state, for tests. Releases the state buffer.
void reset_video_mode_state();

}  // namespace vesa256
