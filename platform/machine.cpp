// SPDX-License-Identifier: MIT
#include "platform/machine.h"

#include "platform/bios/keyboard.h"
#include "platform/bios/mouse_driver.h"
#include "platform/dos/console.h"
#include "platform/dos/heap.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/host_link.h"
#include "platform/hardware/vga_dac.h"

namespace platform {
namespace {

// The BIOS's devices, and the mode the host was last told of.
struct Bios {
    MouseDriver mouse;
    Keyboard keyboard;
    uint16_t last_mode_seen = kTextMode3;
};

Bios& bios() {
    static Bios b;
    return b;
}

void notify_mode_change() {
    Bios& b = bios();
    const VbeAdapter& card = adapter();
    if (card.current_mode() == b.last_mode_seen) return;
    b.last_mode_seen = card.current_mode();
    host::backend().display_mode_changed(card.width(), card.height());
}

// INT 10h: the video BIOS and VBE on the adapter; function 00h, mode 3
// (bit 7 clear: with the screen cleared) also clears the text console.
void video_bios(Registers& regs) {
    const bool clears_text = regs.ah() == 0x00 && regs.al() == 0x03;
    adapter().int10(regs, {dac(), far_memory});
    notify_mode_change();
    if (clears_text) console::text_mode_set();
}

// INT 16h: a key test or read tells the host first.
void keyboard_bios(Registers& regs) {
    host::act_on_end_signal();
    host::backend().poll(host::PollKind::kKeyboard);
    bios().keyboard.int16(regs);
}

// INT 33h: a reset or a status call tells the host first.
void mouse_bios(Registers& regs) {
    const uint16_t function = regs.ax;
    if (function == 0x00 || function == 0x03) {
        host::act_on_end_signal();
        host::backend().poll(host::PollKind::kMouse);
    }
    bios().mouse.int33(regs);
}

void invalid_far_call(FarPtr) { run_error(kErrInvalidPointer); }

void deliver_mouse_events() { bios().mouse.deliver_pending(); }

Wiring wiring() {
    Wiring w;
    w.vectors[0x10] = video_bios;
    w.vectors[0x16] = keyboard_bios;
    w.vectors[0x33] = mouse_bios;
    w.memory = heap::resolve;
    w.stray_far_call = invalid_far_call;
    w.deliver_held_interrupts = deliver_mouse_events;
    return w;
}

// Wired from the start, before any reset, as a PC is once its BIOS booted.
[[maybe_unused]] const bool kWired = (install_wiring(wiring()), true);

}  // namespace

void reset_machine(const MachineConfig& config) {
    reset_hardware(config.adapter);
    Bios& b = bios();
    b.mouse.reset(config.mouse_present);
    b.keyboard.reset();
    b.last_mode_seen = kTextMode3;
    install_wiring(wiring());
}

MouseDriver& mouse_driver() { return bios().mouse; }
Keyboard& keyboard() { return bios().keyboard; }

}  // namespace platform
