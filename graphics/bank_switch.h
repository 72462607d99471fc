// SPDX-License-Identifier: MIT
#pragma once
// Inside the graphics module only (not installed): the mode's state as the
// drawing code writes it, the bank switch inline, for the pixel writers that
// may switch at every pixel, and the raster's hook for a changed screen.

#include <cstdint>

#include "graphics/video_mode.h"
#include "platform/hardware/machine.h"

namespace vesa256::internal {

// Defined in video_mode.cpp, which alone changes anything but CurrentBank.
extern VideoModeState video_mode;

// Makes `bank` current where that takes no call out of line: it already is,
// or the common card's routine (SwitchPrimaryWindow) meets a window
// function answered inline. Returns false having done nothing otherwise,
// and SelectBank does it. Either way the window function is called exactly
// when the bank changes, as SelectBank calls it.
[[gnu::always_inline]] inline bool select_bank_inline(uint8_t bank) {
    VideoModeState& st = video_mode;
    if (bank == st.CurrentBank) return true;
    if (st.BankSwitch != SwitchPrimaryWindow) return false;
    platform::Registers regs;
    regs.bx = st.PrimaryWindow;  // BH = 00h: set the position
    regs.dx = static_cast<uint16_t>(bank << st.GranularityShift);
    if (!platform::far_call_inline(st.WindowFunction, regs)) return false;
    st.CurrentBank = bank;
    return true;
}

// Defined in raster.cpp: works PutPixel's edge tests out again, after the
// viewport or the screen (its size or its line length) has changed.
void refresh_pixel_window();

// SelectBank, with the common card's switch inline.
[[gnu::always_inline]] inline void select_bank(uint8_t bank) {
    if (!select_bank_inline(bank)) SelectBank(bank);
}

}  // namespace vesa256::internal
