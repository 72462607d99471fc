// SPDX-License-Identifier: MIT
#pragma once
// The one way a test switches the emulated PC on: each program-side layer
// the test program has back to program start through its one reset,
// highest first (so each gives its heap blocks back while the heap still
// holds them), then the platform's power-on (every device with the given
// configuration, the run-time, heap and files, the default host backend).
// The layers are named lowest first:
//
//   qox_test::power_on(config);                                   // the platform
//   qox_test::power_on<vesa256::reset_state>(config);             // + graphics
//   qox_test::power_on<vesa256::reset_state, qox::reset_state>(); // + GUI core

#include <cstddef>

#include "platform/hardware/machine.h"
#include "platform/power_on.h"

namespace qox_test {

template <auto... LayerResets>
void power_on(const platform::MachineConfig& config = {}) {
    void (*const resets[])() = {LayerResets..., nullptr};
    for (std::size_t i = sizeof...(LayerResets); i-- > 0;) resets[i]();
    platform::power_on(config);
}

}  // namespace qox_test
