#pragma once
// The BIOS keyboard buffer: 15 keys of type-ahead, each an ASCII code and a
// scan code. INT 16h functions 00h and 01h, and the two calls the programs
// use: is a key waiting, and read one key (an extended key, ASCII 0, is
// read as 0 and then its scan code).

#include <cstddef>
#include <cstdint>

#include "platform/registers.h"

namespace platform {

struct KeyStroke {
    uint8_t ascii = 0;
    uint8_t scan = 0;
};

class Keyboard {
public:
    static constexpr std::size_t kCapacity = 15;

    void reset();
    void int16(Registers& regs);

    // Host side. False when the buffer is full (the BIOS beeps and drops it).
    bool push(KeyStroke key);
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    bool pop(KeyStroke& key);
    bool peek(KeyStroke& key) const;

    // Part of ReadKey's state: the scan code still to come after a 0.
    bool extended_pending() const { return pending_scan_ != 0; }
    uint8_t take_pending_scan() { uint8_t s = pending_scan_; pending_scan_ = 0; return s; }
    void set_pending_scan(uint8_t s) { pending_scan_ = s; }

private:
    KeyStroke ring_[kCapacity]{};
    std::size_t head_ = 0, count_ = 0;
    uint8_t pending_scan_ = 0;
};

// Waiting-key test and key read, as the programs call them. Both are input
// polls: they let the host deliver its input first. read_key() waits.
bool key_pressed();
uint8_t read_key();

}  // namespace platform
