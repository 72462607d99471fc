// SPDX-License-Identifier: MIT
#include "graphics/video_mode.h"

#include <cstring>

#include "graphics/bank_switch.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "graphics/mouse.h"
#include "graphics/palette.h"
#include "graphics/raster.h"
#include "platform/dos/heap.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/machine.h"
#include "platform/hardware/vga_dac.h"

namespace vesa256 {

// Enters and leaves VBE graphics modes and maps 64 KB banks of the screen into the CPU's window.
// OpenGraphics saves the video state, and EnterVesaMode then picks a bank routine and a
// granularity shift from the BIOS mode information. SelectBank and NextBank use both to position
// windows through the BIOS window function. CloseGraphics undoes this through text mode, the saved
// state and text mode again. All steps share the one state object defined here.
VideoModeState internal::video_mode;

namespace {

// A reference, so assigning to state as a whole overwrites internal::video_mode itself, not a
// copy.
VideoModeState& state = internal::video_mode;
// The handler found by initialize, which ExitHandler puts back.
platform::ExitProc previous_exit = nullptr;

constexpr uint16_t kStateAll = 0x000F;  // hardware, BIOS data, DAC, registers
constexpr uint8_t kWindowA = 0;
constexpr uint8_t kWindowB = 1;
// Drops the other attribute bits, so that a window can be compared with == against the three
// constants below.
constexpr uint8_t kAttributeMask = platform::kWinReadWrite;
constexpr uint8_t kReadWrite = platform::kWinReadWrite;
constexpr uint8_t kWriteOnly = platform::kWinSupported | platform::kWinWritable;
constexpr uint8_t kReadOnly = platform::kWinSupported | platform::kWinReadable;
constexpr uint16_t kSegA000 = 0xA000;
constexpr uint16_t kSegA800 = 0xA800;

uint16_t read16(const uint8_t* p) { return platform::vbe_word(p); }

// Clears the transfer buffer and hands it to the BIOS as ES:DI.
uint8_t* info_block(platform::Registers& regs) {
    const platform::FarPtr buffer = platform::transfer_buffer();
    uint8_t* block = platform::far_memory(buffer, platform::kVbeBlockSize);
    // Fields the BIOS leaves unwritten then read as 0: no signature remains from an earlier call,
    // and a missing window function shows up as null.
    std::memset(block, 0, platform::kVbeBlockSize);
    regs.es = buffer.segment;
    regs.di = buffer.offset;
    return block;
}

// VBE 4F04h for the whole state (CX = kStateAll): subfunction 0 asks for
// the buffer size (BX, in 64-byte blocks), 1 saves into the buffer at ES:BX
// and 2 restores from it. The registers as the BIOS returns them.
platform::Registers video_state_call(uint8_t subfunction, platform::FarPtr buffer = {}) {
    platform::Registers regs;
    regs.ax = 0x4F04;
    regs.set_dl(subfunction);
    regs.cx = kStateAll;
    regs.es = buffer.segment;
    regs.bx = buffer.offset;
    platform::intr(0x10, regs);
    return regs;
}

void set_text_mode_3() {
    platform::Registers regs;
    regs.ax = 0x0003;
    platform::intr(0x10, regs);
}

// No mode open: a screen without pixels and no bank routine.
void forget_screen() {
    state.LastColumn = -1;
    state.LastRow = -1;
    state.BytesPerLine = 0;
    state.BankSwitch = nullptr;
    state.CurrentBank = kNoBank;
    internal::refresh_pixel_window();
}

}  // namespace

const VideoModeState& video_mode_state() { return state; }

// Adding 1 first turns the -1 of a closed screen into 0, which the mask keeps, so the result is -1
// again.
int16_t GetMaxX() { return static_cast<int16_t>(((state.LastColumn + 1) & 0xFFF8) - 1); }
// For 600 rows, 0258h loses its low four bits and becomes 0250h, 592, so the result is 591.
int16_t GetMaxY() { return static_cast<int16_t>(((state.LastRow + 1) & 0xFFF0) - 1); }
int16_t GetScreenWidth() { return static_cast<int16_t>(GetMaxX() + 1); }
int16_t GetScreenHeight() { return static_cast<int16_t>(GetMaxY() + 1); }

void WaitRetrace() {
    // Sits out a retrace already under way; without this loop the caller could get just the tail
    // of one.
    while (platform::port_in(platform::kPortInputStatus) & platform::kStatusRetrace) {
    }
    while (!(platform::port_in(platform::kPortInputStatus) & platform::kStatusRetrace)) {
    }
}

bool VbePresent() {
    platform::Registers regs;
    uint8_t* block = info_block(regs);
    regs.ax = 0x4F00;
    platform::intr(0x10, regs);
    state.VbeStatus = regs.ax;
    // The signature is four bytes without a terminating zero, hence memcmp with a length.
    return state.VbeStatus == kVbeSuccess && std::memcmp(block + platform::vbe_controller::kSignature, "VESA", 4) == 0;
}

bool EnterVesaMode(uint8_t mode_low) {
    const uint16_t mode = 0x0100 | mode_low;
    platform::Registers regs;
    const uint8_t* info = info_block(regs);
    regs.ax = 0x4F01;
    regs.cx = mode;
    platform::intr(0x10, regs);
    state.VbeStatus = regs.ax;
    if (state.VbeStatus != kVbeSuccess) return false;

    namespace at = platform::vbe_mode;
    const uint8_t attr_a = info[at::kWindowAAttributes] & kAttributeMask;
    const uint8_t attr_b = info[at::kWindowBAttributes] & kAttributeMask;
    const uint16_t granularity = read16(info + at::kGranularity);
    const uint16_t window_size = read16(info + at::kWindowSize);
    const uint16_t seg_a = read16(info + at::kWindowASegment);
    const uint16_t seg_b = read16(info + at::kWindowBSegment);
    // The BIOS stores a far pointer offset first, so the segment is the word at + 2.
    const platform::FarPtr function{read16(info + at::kWindowFunction + 2), read16(info + at::kWindowFunction)};
    if (function.is_null()) return false;
    state.WindowFunction = function;

    // The order decides when several layouts fit: with two 64 KB read/write windows at A000h,
    // window A is taken.
    if (window_size == 64 && seg_a == kSegA000 && seg_b == kSegA000 &&
        ((attr_a == kWriteOnly && attr_b == kReadOnly) || (attr_a == kReadOnly && attr_b == kWriteOnly))) {
        // The primary window is the one written: with A read-only and B write-only, primary is 1
        // and secondary 0.
        state.PrimaryWindow = attr_a == kWriteOnly ? kWindowA : kWindowB;
        state.SecondaryWindow = attr_a == kWriteOnly ? kWindowB : kWindowA;
        state.BankSwitch = SwitchBothWindows;
    } else if (window_size == 64 && attr_a == kReadWrite && seg_a == kSegA000) {
        state.PrimaryWindow = kWindowA;
        // SecondaryWindow keeps its old value here, as SwitchPrimaryWindow does not use it.
        state.BankSwitch = SwitchPrimaryWindow;
    } else if (window_size == 64 && attr_b == kReadWrite && seg_b == kSegA000) {
        state.PrimaryWindow = kWindowB;
        state.BankSwitch = SwitchPrimaryWindow;
    } else if (window_size == 32 && attr_a == kReadWrite && attr_b == kReadWrite &&
               ((seg_a == kSegA000 && seg_b == kSegA800) || (seg_a == kSegA800 && seg_b == kSegA000))) {
        state.PrimaryWindow = seg_a == kSegA000 ? kWindowA : kWindowB;
        state.SecondaryWindow = seg_a == kSegA000 ? kWindowB : kWindowA;
        state.BankSwitch = SwitchHalfWindows;
    } else {
        return false;
    }

    // Finds the smallest shift that brings the granularity to 64 KB. With 4 KB units, 4 << 4 = 64
    // gives shift 4, so bank 3 is position 48, or 192 KB. A granularity of 0 would never reach 64,
    // so it skips the loop and keeps shift 0.
    state.GranularityShift = 0;
    if (granularity != 0) {
        while (static_cast<uint16_t>(granularity << state.GranularityShift) < 64) ++state.GranularityShift;
    }

    // Clears what the information call left in the registers. With bits 14 and 15 of BX at 0, the
    // BIOS sets the windowed form of the mode and clears display memory.
    regs = {};
    regs.ax = 0x4F02;
    regs.bx = mode;
    platform::intr(0x10, regs);
    state.VbeStatus = regs.ax;
    return state.VbeStatus == kVbeSuccess;
}

namespace {
[[gnu::always_inline]] inline void set_window_position(uint8_t window, uint16_t position) {
    platform::Registers regs;
    // BH = 0 asks the window function to set the position; 1 would ask it to report the position.
    regs.set_bh(0);
    regs.set_bl(window);
    regs.dx = position;
    platform::far_call(state.WindowFunction, regs);
}
}  // namespace

void SetWindowPosition(uint8_t window, uint16_t position) { set_window_position(window, position); }

void SwitchBothWindows(uint8_t bank) {
    // The finest granularity, 1 KB, gives shift 6, so the largest position is 255 << 6 = 16320 and
    // the cast loses nothing.
    const auto p = static_cast<uint16_t>(bank << state.GranularityShift);
    SetWindowPosition(state.PrimaryWindow, p);
    SetWindowPosition(state.SecondaryWindow, p);
}

void SwitchPrimaryWindow(uint8_t bank) {
    SetWindowPosition(state.PrimaryWindow, static_cast<uint16_t>(bank << state.GranularityShift));
}

void SwitchHalfWindows(uint8_t bank) {
    const auto p = static_cast<uint16_t>(bank << state.GranularityShift);
    // 32 KB further: half a bank in granularity units.
    const auto half = static_cast<uint16_t>((1u << state.GranularityShift) >> 1);
    // With 4 KB units the shift is 4 and half is 8, so bank 3 puts the windows at 48 and 56.
    SetWindowPosition(state.PrimaryWindow, p);
    SetWindowPosition(state.SecondaryWindow, static_cast<uint16_t>(p + half));
}

// Leaves CurrentBank alone, so selecting the bank already current does not run the new routine
// until InvalidateBank is called.
void set_bank_routine(BankRoutine routine) { state.BankSwitch = routine; }

namespace {
// The common card's routine called directly, so that it inlines: a bank
// switch then costs little more than the window function's own work.
inline void switch_bank(uint8_t bank) {
    if (state.BankSwitch == SwitchPrimaryWindow)
        set_window_position(state.PrimaryWindow, static_cast<uint16_t>(bank << state.GranularityShift));
    else
        state.BankSwitch(bank);
}
}  // namespace

void SelectBank(uint8_t bank) {
    if (bank == state.CurrentBank || state.BankSwitch == nullptr) return;
    switch_bank(bank);
    state.CurrentBank = bank;
}

void NextBank() {
    if (state.BankSwitch == nullptr) return;
    // No comparison as in SelectBank is needed, since the new number always differs from the old
    // one.
    ++state.CurrentBank;
    switch_bank(state.CurrentBank);
}

void InvalidateBank() { state.CurrentBank = kNoBank; }

void SaveVideoState() {
    // A state saved by an earlier, failed OpenGraphics is still the one to
    // go back to; saving again would lose it and its block.
    if (state.StateSaved) return;
    platform::Registers regs = video_state_call(0x00);
    // A BIOS without state functions: nothing is saved, and CloseGraphics's
    // two text-mode sets still bring the display back.
    if (regs.ax != kVbeSuccess || regs.bx == 0 || regs.bx > 0xFFFF / 64) return;
    // The test above admits at most 1023 blocks, 65472 bytes; 1024 blocks would be 65536 and wrap
    // to 0 in StateSize.
    state.StateSize = static_cast<uint16_t>(regs.bx * 64);
    state.StateBuffer = static_cast<uint8_t*>(platform::heap::get_mem(state.StateSize));
    const platform::FarPtr buffer = platform::heap::far_address(state.StateBuffer);
    regs = video_state_call(0x01, buffer);
    if (regs.ax != kVbeSuccess) {
        // StateSaved is still false here, so a later call starts over with a new block. Nulling
        // the pointer keeps reset_video_mode_state from freeing this one twice.
        platform::heap::free_mem(state.StateBuffer, state.StateSize);
        state.StateBuffer = nullptr;
        return;
    }
    state.StateSaved = true;
}

void RestoreVideoState() {
    if (!state.StateSaved) return;
    const platform::FarPtr buffer = platform::heap::far_address(state.StateBuffer);
    video_state_call(0x02, buffer);
    // Freed only after the BIOS has read it, and whatever status the BIOS returned.
    platform::heap::free_mem(state.StateBuffer, state.StateSize);
    state.StateBuffer = nullptr;
    state.StateSaved = false;
}

bool OpenGraphics(int8_t index, uint8_t background) {
    // Closing first restores and releases the old saved state, so that SaveVideoState records the
    // text screen and not the graphics mode being left.
    if (state.GraphicsOpen) CloseGraphics();
    RemoveMouse();
    SaveVideoState();
    // Callers pass table indices; anything else fails like a mode the
    // adapter refuses, rather than reading past the table.
    if (index < 0 || index >= static_cast<int8_t>(ModeTable.size())) return false;
    const ModeTableRow& row = ModeTable[static_cast<std::size_t>(index)];
    if (!VbePresent()) return false;
    if (!EnterVesaMode(row.vbe_mode_low)) {
        // EnterVesaMode may have stored a bank routine before the mode set failed; SelectBank
        // would go on calling it.
        forget_screen();
        return false;
    }
    // The bank number remembered from before says nothing about the new mode's window. This must
    // come before ClearScreen, the first drawing.
    InvalidateBank();
    state.LastColumn = static_cast<int16_t>(row.width - 1);
    state.LastRow = static_cast<int16_t>(row.height - 1);
    state.BytesPerLine = row.bytes_per_line;
    state.GraphicsOpen = true;
    SetViewport(0, 0, state.LastColumn, state.LastRow, true);
    DefaultPalette();
    ClearScreen(background);
    InstallMouse();
    return true;
}

// Does not test GraphicsOpen, so it also restores the state that a failed OpenGraphics left saved.
void CloseGraphics() {
    FreeFont();
    RemoveMouse();
    set_text_mode_3();
    RestoreVideoState();
    // The restored state is whatever was on display when it was saved, so text mode 3 has to be
    // set once more.
    set_text_mode_3();
    state.GraphicsOpen = false;
    forget_screen();
    InstallMouse();
}

void ExitHandler() {
    // Done first, so that this handler is no longer the installed one while CloseGraphics runs.
    platform::set_exit_proc(previous_exit);
    CloseGraphics();
    // Needed again because CloseGraphics ends by installing the mouse.
    RemoveMouse();
}

void initialize() {
    // Read before it is replaced; a second call would record ExitHandler as its own predecessor.
    previous_exit = platform::exit_proc();
    platform::set_exit_proc(ExitHandler);
    InstallMouse();
}

void reset_video_mode_state() {
    // Must precede the assignment below, which overwrites the pointer and the size needed to free
    // the block.
    if (state.StateBuffer) platform::heap::free_mem(state.StateBuffer, state.StateSize);
    state = VideoModeState{};
    previous_exit = nullptr;
    internal::refresh_pixel_window();
}

}  // namespace vesa256
