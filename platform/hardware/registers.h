#pragma once
// The 8086 register record that software interrupts and far calls take and
// give back, and real-mode far addresses.

#include <cstdint>
#include <cstring>

namespace platform {

struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;

    uint8_t al() const { return static_cast<uint8_t>(ax); }
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(bx); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(dx); }
    uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
    void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
    void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
    void set_bl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
    void set_bh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
    void set_dl(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
};

// segment:offset. The null pointer is 0000:0000.
struct FarPtr {
    uint16_t segment = 0;
    uint16_t offset = 0;

    bool is_null() const { return segment == 0 && offset == 0; }
    uint32_t linear() const { return (uint32_t{segment} << 4) + offset; }
    // Packed as in a real-mode far pointer stored in memory: offset low, segment high.
    uint32_t packed() const { return (uint32_t{segment} << 16) | offset; }
    static FarPtr from_packed(uint32_t v) {
        return {static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v)};
    }
    // One 32-bit compare: the window function's entry is tested at every
    // bank switch. (memcpy, as the browser build's library has no bit_cast.)
    friend bool operator==(FarPtr a, FarPtr b) {
        uint32_t x = 0, y = 0;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        return x == y;
    }
};
static_assert(sizeof(FarPtr) == 4);

}  // namespace platform
