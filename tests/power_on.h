#pragma once
// The one way a test switches the emulated PC on: the platform's power-on
// (every device with the given configuration, the run-time, heap and files,
// the default host backend), then each program-side layer the test program
// has back to program start through its one reset, lowest first:
//
//   qox_test::power_on(config);                                  // the platform
//   qox_test::power_on<vesa256::reset_state>(config);            // + graphics
//   qox_test::power_on<vesa256::reset_state, qox::reset_state>(); // + GUI core

#include "platform/machine.h"

namespace qox_test {

template <auto... LayerResets>
void power_on(const platform::MachineConfig& config = {}) {
    platform::power_on(config);
    (LayerResets(), ...);
}

}  // namespace qox_test
