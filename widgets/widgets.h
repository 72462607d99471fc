// SPDX-License-Identifier: MIT
#pragma once
// The widgets layer as a whole: its one reset, as every layer has one
// (platform::power_on, vesa256::reset_state, qox::reset_state).

namespace qox::widgets {

// Every widget module's state back to program start. For tests.
void reset_state();

}  // namespace qox::widgets
