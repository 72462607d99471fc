// SPDX-License-Identifier: MIT
#include "platform/bios/keyboard.h"

#include "platform/hardware/host_link.h"
#include "platform/hardware/machine.h"

namespace platform {
namespace {

// Queues keys in a ring and answers keyboard BIOS calls from it. The host adds keys with push, and
// int16 takes them with pop or looks with peek.
constexpr uint16_t kZeroFlag = 1u << 6;

uint16_t key_word(KeyStroke key) { return static_cast<uint16_t>((key.scan << 8) | key.ascii); }

}  // namespace

void Keyboard::reset() { *this = Keyboard{}; }

bool Keyboard::push(KeyStroke key) {
    if (count_ == kCapacity) return false;
    // The oldest key is at head_ and the free slot count_ places on, wrapping: head_ 12 with 5
    // keys gives 17 % 15 = 2.
    ring_[(head_ + count_) % kCapacity] = key;
    ++count_;
    return true;
}

bool Keyboard::pop(KeyStroke& key) {
    if (!peek(key)) return false;
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return true;
}

bool Keyboard::peek(KeyStroke& key) const {
    if (count_ == 0) return false;
    key = ring_[head_];
    return true;
}

void Keyboard::int16(Registers& regs) {
    switch (regs.ah()) {
        case 0x00:
        case 0x10: {
            // The loop below tests the buffer again after each wait, so a wait that brings no key
            // is harmless.
            KeyStroke key;
            while (!pop(key)) host::backend().wait_for_key();
            regs.ax = key_word(key);
            break;
        }
        case 0x01:
        case 0x11: {
            KeyStroke key;
            if (peek(key)) {
                regs.ax = key_word(key);
                regs.flags = static_cast<uint16_t>(regs.flags & ~kZeroFlag);
            } else {
                // AX keeps the caller's value here.
                regs.flags = static_cast<uint16_t>(regs.flags | kZeroFlag);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace platform
