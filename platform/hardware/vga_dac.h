// SPDX-License-Identifier: MIT
#pragma once
// The VGA colour look-up table and the input status register: ports 3C7h
// (read index), 3C8h (write index), 3C9h (data, 6-bit components, the index
// advancing after every third byte) and 3DAh (bit 3 = vertical retrace).

#include <array>
#include <cstdint>

namespace platform {

constexpr uint16_t kPortDacReadIndex = 0x3C7;  // write: the entry reads start at
constexpr uint16_t kPortDacWriteIndex = 0x3C8;  // write: the entry writes start at
constexpr uint16_t kPortDacData = 0x3C9;  // red, green, blue of one entry after another
constexpr uint16_t kPortInputStatus = 0x3DA;  // read: the input status (kStatusRetrace)
constexpr uint8_t kStatusRetrace = 0x08;  // bit of 3DAh: the vertical retrace is under way

// One colour of the look-up table, 6-bit components.
struct DacEntry {
    uint8_t red = 0, green = 0, blue = 0;  // 0..63
    friend bool operator==(DacEntry, DacEntry) = default;  // all three components equal
};

// The colour look-up table of 256 entries and the retrace bit, as the ports
// above reach them.
class VgaDac {
public:
    // Power-on: every entry black, both indices 0, no counts, no clock.
    void reset();

    // Port 3C7h: reads start at entry index, with its red component.
    void write_3c7(uint8_t index);
    // Port 3C8h: writes start at entry index, with its red component.
    void write_3c8(uint8_t index);
    // Port 3C9h: the next component (its low 6 bits); the third completes
    // the entry, which then takes effect, and the index moves on (255 wraps
    // to 0).
    void write_3c9(uint8_t value);
    // Port 3C9h: the next component of the read index's entry; after the
    // third the index moves on.
    uint8_t read_3c9();
    // Port 3DAh: kStatusRetrace while the vertical retrace is under way, else 0.
    uint8_t read_3da();

    const std::array<DacEntry, 256>& entries() const { return entries_; }  // the table as it stands
    // Replaces the whole table at once (the host's or a test's).
    void set_entries(const std::array<DacEntry, 256>& e) { entries_ = e; ++generation_; }
    // Bumped by every data write; hosts redraw when it moves.
    uint64_t generation() const { return generation_; }
    // Number of retrace starts that 3DAh reads have seen.
    uint64_t retraces_seen() const { return retraces_; }
    uint64_t data_writes() const { return data_writes_; }  // bytes written to 3C9h since reset

    // Who decides when the retrace happens: the headless default flips the
    // bit on every read so that waits never block; a real-time host sets a
    // clock.
    using RetraceClock = bool (*)();
    void set_retrace_clock(RetraceClock clock) { clock_ = clock; }  // null: the headless default

private:
    std::array<DacEntry, 256> entries_{};
    uint8_t write_index_ = 0, write_component_ = 0;
    uint8_t read_index_ = 0, read_component_ = 0;
    uint8_t latch_[3]{};
    bool in_retrace_ = false;
    uint64_t status_reads_ = 0;
    uint64_t retraces_ = 0, generation_ = 0, data_writes_ = 0;
    RetraceClock clock_ = nullptr;
};

}  // namespace platform
