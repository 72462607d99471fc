// SPDX-License-Identifier: MIT
#pragma once
// The 8086 register record that software interrupts and far calls take and
// give back, and real-mode far addresses.

#include <cstdint>
#include <cstring>

namespace platform {

// The registers a software interrupt or a far call reads and sets; the
// byte halves (AL, AH ...) are reached through the accessors.
struct Registers {
    // The 16-bit registers, as the 8086 names them; flags holds the flags
    // word (bit 0 the carry flag).
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;

    uint8_t al() const { return static_cast<uint8_t>(ax); }  // AL, the low byte of AX
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }  // AH, the high byte of AX
    uint8_t bl() const { return static_cast<uint8_t>(bx); }  // BL, the low byte of BX
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }  // BH, the high byte of BX
    uint8_t dl() const { return static_cast<uint8_t>(dx); }  // DL, the low byte of DX
    uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }  // DH, the high byte of DX
    void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }  // sets AL, keeping AH
    void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }  // sets AH, keeping AL
    void set_bl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }  // sets BL, keeping BH
    void set_bh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }  // sets BH, keeping BL
    void set_dl(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }  // sets DL, keeping DH
};

// segment:offset. The null pointer is 0000:0000.
struct FarPtr {
    uint16_t segment = 0;  // the paragraph (16-byte unit) the address counts from
    uint16_t offset = 0;  // bytes from the segment's start

    bool is_null() const { return segment == 0 && offset == 0; }  // 0000:0000
    uint32_t linear() const { return (uint32_t{segment} << 4) + offset; }  // segment x 16 + offset
    // Packed as in a real-mode far pointer stored in memory: offset low, segment high.
    uint32_t packed() const { return (uint32_t{segment} << 16) | offset; }
    // The far pointer packed() gave.
    static FarPtr from_packed(uint32_t v) {
        return {static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v)};
    }
    // Whether both halves are equal. One 32-bit compare: the window
    // function's entry is tested at every bank switch. (memcpy, as the
    // browser build's library has no bit_cast.)
    friend bool operator==(FarPtr a, FarPtr b) {
        uint32_t x = 0, y = 0;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        return x == y;
    }
};
static_assert(sizeof(FarPtr) == 4);

}  // namespace platform
