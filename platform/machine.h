// SPDX-License-Identifier: MIT
#pragma once
// The machine that wires the PC together: the BIOS's devices (one of each),
// and the wiring it plugs into the hardware's machine
// (platform/hardware/machine.h): INT 10h to the adapter's video BIOS, 16h
// to the keyboard BIOS, 33h to the mouse driver, far memory to the heap, a
// stray far call to run-time error 204, the interrupts held while disabled
// to the mouse driver. It stands above the rooms it wires (hardware/,
// bios/, dos/), so none of them reaches up to it; power_on()
// (platform/power_on.h) resets it with the rest of the PC.

#include "platform/hardware/machine.h"
#include "platform/hardware/vbe_adapter.h"

namespace platform {

class MouseDriver;
class Keyboard;

// What the PC is fitted with.
struct MachineConfig {
    AdapterConfig adapter;  // the display adapter
    bool mouse_present = true;  // false: no mouse driver is installed
};

// Power-on state for every device, with the given configuration, and the
// wiring plugged in (it is from the start, too). Does not touch the
// run-time (exit chain, heap, files) or the host backend.
void reset_machine(const MachineConfig& config = {});

// The BIOS's devices, for the host backends and for tests.
MouseDriver& mouse_driver();  // the mouse driver behind INT 33h
Keyboard& keyboard();  // the BIOS keyboard buffer behind INT 16h

}  // namespace platform
