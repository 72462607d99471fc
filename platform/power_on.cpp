// SPDX-License-Identifier: MIT
#include "platform/power_on.h"

#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/dos/heap.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/host_link.h"

namespace platform {

void power_on(const MachineConfig& config) {
    // Twice: the first replacement retires the active backend, the second
    // destroys it.
    host::set_backend(nullptr);
    host::set_backend(nullptr);
    reset_machine(config);
    reset_runtime();
    heap::reset();
    dos::reset();
    console::reset();
}

}  // namespace platform
