// SPDX-License-Identifier: MIT
#pragma once
// The BIOS keyboard buffer: 15 keys of type-ahead, each an ASCII code and a
// scan code, and INT 16h functions 00h and 01h (10h and 11h alike). The
// programs' own key test and read are in runtime.h.

#include <cstddef>
#include <cstdint>

#include "platform/hardware/registers.h"

namespace platform {

// One key as the BIOS keeps it.
struct KeyStroke {
    uint8_t ascii = 0;  // the character code; 0 for an extended key
    uint8_t scan = 0;  // the key's scan code
};

// The keyboard buffer and the keyboard BIOS functions.
class Keyboard {
public:
    static constexpr std::size_t kCapacity = 15;  // keys the buffer holds

    // Power-on: the buffer empty.
    void reset();
    // INT 16h. AH = 00h (10h): waits for a key and takes it, AX = scan code
    // x 256 + ASCII code. AH = 01h (11h): the zero flag clear and the next
    // key in AX without taking it, or the zero flag set when none waits.
    // Other functions change nothing.
    void int16(Registers& regs);

    // Host side. False when the buffer is full (the BIOS beeps and drops it).
    bool push(KeyStroke key);
    bool empty() const { return count_ == 0; }  // no key waits
    std::size_t size() const { return count_; }  // keys waiting
    // Takes the oldest key into key; false when none waits.
    bool pop(KeyStroke& key);
    // The oldest key into key, left in the buffer; false when none waits.
    bool peek(KeyStroke& key) const;

private:
    KeyStroke ring_[kCapacity]{};
    std::size_t head_ = 0, count_ = 0;
};

}  // namespace platform
