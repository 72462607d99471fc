// SPDX-License-Identifier: MIT
#pragma once
// The VBE information blocks as the BIOS fills them and programs read them:
// the controller block of function 4F00h and the mode block of 4F01h, 256
// bytes each, words little-endian, far pointers as offset then segment.
// One layout for both sides: the adapter that writes the blocks and the
// graphics core that reads them. Also the status every VBE function
// returns in AX, and the window attribute bits of the mode block.

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr uint16_t kVbeSuccess = 0x004F;  // AX after a VBE function that succeeded
constexpr uint16_t kVbeFailed = 0x014F;  // AX after a supported VBE function that failed

constexpr std::size_t kVbeBlockSize = 256;  // bytes of either information block

// Byte offsets in the controller block (4F00h).
namespace vbe_controller {
constexpr std::size_t kSignature = 0x00;      // 4 bytes, "VESA"
constexpr std::size_t kVersion = 0x04;        // word, BCD
constexpr std::size_t kOemString = 0x06;      // far pointer
constexpr std::size_t kModeList = 0x0E;       // far pointer to words, ended by FFFFh
constexpr std::size_t kTotalMemory = 0x12;    // word, in 64 KB units
}  // namespace vbe_controller

// Byte offsets in the mode block (4F01h).
namespace vbe_mode {
constexpr std::size_t kAttributes = 0x00;        // word
constexpr std::size_t kWindowAAttributes = 0x02; // byte, kWin* bits
constexpr std::size_t kWindowBAttributes = 0x03; // byte
constexpr std::size_t kGranularity = 0x04;       // word, KB
constexpr std::size_t kWindowSize = 0x06;        // word, KB
constexpr std::size_t kWindowASegment = 0x08;    // word
constexpr std::size_t kWindowBSegment = 0x0A;    // word
constexpr std::size_t kWindowFunction = 0x0C;    // far pointer
constexpr std::size_t kBytesPerLine = 0x10;      // word
constexpr std::size_t kWidth = 0x12;             // word, pixels
constexpr std::size_t kHeight = 0x14;            // word, pixels
constexpr std::size_t kCharWidth = 0x16;         // byte
constexpr std::size_t kCharHeight = 0x17;        // byte
constexpr std::size_t kPlanes = 0x18;            // byte
constexpr std::size_t kBitsPerPixel = 0x19;      // byte
constexpr std::size_t kBanks = 0x1A;             // byte
constexpr std::size_t kMemoryModel = 0x1B;       // byte
constexpr std::size_t kImagePages = 0x1D;        // byte, pages beyond the first
constexpr std::size_t kReserved = 0x1E;          // byte, 1
}  // namespace vbe_mode

// Window attribute bits of the mode block.
constexpr uint8_t kWinSupported = 0x01;
constexpr uint8_t kWinReadable = 0x02;  // the window can be read through
constexpr uint8_t kWinWritable = 0x04;  // the window can be written through
constexpr uint8_t kWinReadWrite = kWinSupported | kWinReadable | kWinWritable;  // a window for both

// A word of a block.
inline uint16_t vbe_word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
// Stores a word into a block, little-endian.
inline void set_vbe_word(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace platform
