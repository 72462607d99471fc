/*
 * Holds typed keys in a ring and hands them out by two routes. INT 16h returns a key whole in AX,
 * while read_key splits an extended key into two successive bytes. push fills the ring and both
 * routes drain it through pop, waiting on the host while it is empty. The scan code read_key still
 * owes sits outside the ring, so INT 16h does not see it.
 */
#include "platform/keyboard.h"

#include "platform/host/backend.h"
#include "platform/machine.h"

namespace platform {
namespace {

constexpr uint16_t kZeroFlag = 1u << 6;

uint16_t key_word(KeyStroke key) { return static_cast<uint16_t>((key.scan << 8) | key.ascii); }

}  // namespace

void Keyboard::reset() { *this = Keyboard{}; }

bool Keyboard::push(KeyStroke key) {
    if (count_ == kCapacity) return false;
    // The slot after the newest key, wrapped: head_ 13 and count_ 4 give (13 + 4) % 15 = 2.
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
                regs.flags = static_cast<uint16_t>(regs.flags | kZeroFlag);
            }
            break;
        }
        default:
            break;
    }
}

bool key_pressed() {
    host::backend().poll(host::PollKind::kKeyboard);
    const Keyboard& kb = keyboard();
    return !kb.empty() || kb.extended_pending();
}

uint8_t read_key() {
    host::backend().poll(host::PollKind::kKeyboard);
    Keyboard& kb = keyboard();
    // The owed scan code goes out before the ring is read, or another key could come between it
    // and its 0.
    if (kb.extended_pending()) return kb.take_pending_scan();
    KeyStroke key;
    while (!kb.pop(key)) host::backend().wait_for_key();
    if (key.ascii == 0) kb.set_pending_scan(key.scan);
    return key.ascii;
}

}  // namespace platform
