// SPDX-License-Identifier: MIT
#pragma once
// The PC switched on afresh: the one reset of the whole platform, every
// room at once, for tests and tools that run several programs in one
// process.

#include "platform/machine.h"

namespace platform {

// Every device as reset_machine does, the run-time back to program start
// (no exit handlers, no error), an empty heap with the default budget, no
// open files and the drives read afresh, the text console in its default
// colours on its default host, and the host backend back to the default
// (the replaced ones destroyed).
void power_on(const MachineConfig& config = {});

}  // namespace platform
