// SPDX-License-Identifier: MIT
#pragma once
// The emulated PC as the program's code sees it: software interrupts, far
// calls into BIOS code, byte ports, the interrupt flag and the 64 KB video
// memory window at segment A000h, over the hardware's devices (one of
// each, owned here). What sits behind the software interrupts, the
// program's memory, a stray far call and the interrupts held while they
// were disabled are plugged in from above by the machine's wiring
// (platform/machine.h), as a BIOS and DOS set their vectors at boot: this
// room knows none of them.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/hardware/registers.h"
#include "platform/hardware/vbe_adapter.h"

namespace platform {

class VgaDac;
class Speaker;

// A service behind a software interrupt, or the program's own far routine.
using InterruptHandler = void (*)(Registers& regs);

// What the wiring plugs into the machine. Null entries do nothing.
struct Wiring {
    // INT n's service (10h video BIOS and VBE, 16h keyboard BIOS, 33h mouse
    // driver); a vector without one returns the registers unchanged.
    std::array<InterruptHandler, 256> vectors{};
    // The program's memory beyond the transfer buffer (its heap): the
    // bytes p names, or nullptr where it does not name size bytes it owns.
    uint8_t* (*memory)(FarPtr p, std::size_t size) = nullptr;
    // A far call to an address nothing lives at: a fatal fault of the
    // program, which does not return.
    void (*stray_far_call)(FarPtr entry) = nullptr;
    // At STI: the hardware interrupts held while interrupts were disabled
    // (the mouse driver's events).
    void (*deliver_held_interrupts)() = nullptr;
};
// Plugs the wiring in, in place of the one before. It stays across
// reset_hardware.
void install_wiring(const Wiring& wiring);
// Power-on state of the hardware's devices (the adapter as config
// describes it), interrupts enabled, the transfer buffer cleared. The far
// routines registered and the wiring stay.
void reset_hardware(const AdapterConfig& config);

// INT n with a register record, answered by the service wired to n.
void intr(uint8_t vector, Registers& regs);

// A direct far call into real-mode code: the VBE window function, or a
// routine of the program's own registered with register_far_proc. A call to
// an address nothing lives at goes to the wiring's stray_far_call (run-time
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
using FarProc = InterruptHandler;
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
// (ES:DI): the transfer buffer, or the wiring's memory (heap blocks);
// nullptr when the pointer does not name `size` bytes the program owns.
uint8_t* far_memory(FarPtr p, std::size_t size);

// A 512-byte block of conventional memory that the program may hand to the
// BIOS, like a DOS extender's transfer buffer.
FarPtr transfer_buffer();
constexpr std::size_t kTransferBufferSize = 512;  // bytes of the transfer buffer

// The hardware's devices, for the wiring, the host backends and tests (the
// BIOS's are in platform/machine.h).
VbeAdapter& adapter();
VgaDac& dac();  // the colour look-up table and the retrace bit
Speaker& speaker();  // the PC speaker and its timer channel

// The video memory window at A000:0000, 64 KB. The CPU's read cycles go
// through `read` and its write cycles through `write`; both move whenever a
// window is positioned, so code re-reads them after every bank switch.
inline const VideoWindow& video_window() { return VbeAdapter::window(); }

}  // namespace platform
