// SPDX-License-Identifier: MIT
#include "platform/hardware/vga_dac.h"

namespace platform {

void VgaDac::reset() {
    *this = VgaDac{};
}

void VgaDac::write_3c7(uint8_t index) {
    read_index_ = index;
    read_component_ = 0;
}

void VgaDac::write_3c8(uint8_t index) {
    write_index_ = index;
    write_component_ = 0;
}

void VgaDac::write_3c9(uint8_t value) {
    // The DAC latches three components and writes the entry on the third.
    latch_[write_component_] = value & 63;
    ++data_writes_;
    if (++write_component_ == 3) {
        entries_[write_index_] = {latch_[0], latch_[1], latch_[2]};
        ++write_index_;
        write_component_ = 0;
        ++generation_;
    }
}

uint8_t VgaDac::read_3c9() {
    const DacEntry& e = entries_[read_index_];
    const uint8_t value = read_component_ == 0 ? e.red : read_component_ == 1 ? e.green : e.blue;
    if (++read_component_ == 3) {
        ++read_index_;
        read_component_ = 0;
    }
    return value;
}

uint8_t VgaDac::read_3da() {
    // Without a clock every second read is in retrace, starting outside one,
    // so each wait sees exactly one retrace start.
    const bool retrace = clock_ ? clock_() : (status_reads_++ & 1) != 0;
    if (retrace && !in_retrace_) ++retraces_;
    in_retrace_ = retrace;
    return retrace ? kStatusRetrace : 0;
}

}  // namespace platform
