// SPDX-License-Identifier: MIT
#pragma once
// The emulated PC as the program's code sees it: software interrupts, far
// calls into BIOS code, byte ports, the interrupt flag and the 64 KB video
// memory window at segment A000h. Every device behind it has one instance,
// owned here; reset_machine() puts them all back to power-on state, and
// power_on() (platform/power_on.h) does that for the whole PC.

#include <cstddef>
#include <cstdint>

#include "platform/hardware/registers.h"
#include "platform/hardware/vbe_adapter.h"

namespace platform {

class MouseDriver;
class Keyboard;
class VgaDac;
class Speaker;

// What the PC is fitted with.
struct MachineConfig {
    AdapterConfig adapter;  // the display adapter
    bool mouse_present = true;  // false: no mouse driver is installed
};

// Power-on state for every device, with the given configuration. Does not
// touch the run-time (exit chain, heap, files) or the host backend.
void reset_machine(const MachineConfig& config = {});

// INT n with a register record: 10h (video BIOS and VBE), 16h (keyboard
// BIOS) and 33h (mouse driver). Other vectors return the registers unchanged.
void intr(uint8_t vector, Registers& regs);

// A direct far call into real-mode code: the VBE window function, or a
// routine of the program's own registered with register_far_proc. A call to
// an address nothing lives at is a fatal fault of the program (run-time
// error 204, as an invalid pointer would be).
void far_call_full(FarPtr entry, Registers& regs);
// The far call where it is answered without leaving the caller: the window
// function's quick case, as it is called at every bank switch (never while
// the adapter has no window function: the quick case is off then). Returns
// false having done nothing otherwise.
inline bool far_call_inline(FarPtr entry, Registers& regs) {
    return entry == kWindowFunctionEntry && VbeAdapter::quick_window_function(regs);
}
// A far call to entry with the registers: answered inline where it can be
// (far_call_inline), otherwise by far_call_full.
inline void far_call(FarPtr entry, Registers& regs) {
    if (!far_call_inline(entry, regs)) far_call_full(entry, regs);
}

// A routine of the program's own that real-mode code can far-call.
using FarProc = void (*)(Registers& regs);
// Gives a program routine a far address that can be handed to the BIOS or a
// driver (the mouse event handler). The same routine always gets the same
// address.
FarPtr register_far_proc(FarProc proc);

// IN: the byte a device gives at port (the DAC's data 3C9h, the input
// status 3DAh, the speaker gate 61h); FFh where no device answers.
uint8_t port_in(uint16_t port);
// OUT: value to the device at port (the DAC, the timer's 42h and 43h, the
// speaker gate); ignored where no device listens.
void port_out(uint16_t port, uint8_t value);

// CLI and STI. Hardware interrupts (the mouse driver's event handler) are
// held while disabled and delivered by enable_interrupts().
void disable_interrupts();
// STI: enables interrupts and delivers the events held meanwhile.
void enable_interrupts();
// Whether interrupts are enabled (they are at power-on).
bool interrupts_enabled();

// Memory that a far pointer names, for BIOS calls that take a buffer
// (ES:DI). Resolves heap blocks and the transfer buffer; nullptr when the
// pointer does not name `size` bytes the program owns.
uint8_t* far_memory(FarPtr p, std::size_t size);

// A 512-byte block of conventional memory that the program may hand to the
// BIOS, like a DOS extender's transfer buffer.
FarPtr transfer_buffer();
constexpr std::size_t kTransferBufferSize = 512;  // bytes of the transfer buffer

// The devices, for the host backends and for tests.
VbeAdapter& adapter();
VgaDac& dac();  // the colour look-up table and the retrace bit
Speaker& speaker();  // the PC speaker and its timer channel
MouseDriver& mouse_driver();  // the mouse driver behind INT 33h
Keyboard& keyboard();  // the BIOS keyboard buffer behind INT 16h

// The video memory window at A000:0000, 64 KB. The CPU's read cycles go
// through `read` and its write cycles through `write`; both move whenever a
// window is positioned, so code re-reads them after every bank switch.
inline const VideoWindow& video_window() { return VbeAdapter::window(); }

}  // namespace platform
