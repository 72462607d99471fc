#pragma once
// The BIOS keyboard buffer: 15 keys of type-ahead, each an ASCII code and a
// scan code, and INT 16h functions 00h and 01h (10h and 11h alike). The
// programs' own key test and read are in runtime.h.

#include <cstddef>
#include <cstdint>

#include "platform/hardware/registers.h"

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

private:
    KeyStroke ring_[kCapacity]{};
    std::size_t head_ = 0, count_ = 0;
};

}  // namespace platform
