// SPDX-License-Identifier: MIT
#pragma once
// The key codes a program compares with what platform::read_key returns.
//
// read_key gives a key's ASCII code. A key without one (the cursor block,
// the function keys) is an extended key: read_key first returns
// kExtended (0), and the next read_key returns its scan code, one of the
// kScan names below. So a program reads a second time after a 0:
//
//     if (platform::key_pressed()) {
//         const uint8_t key = platform::read_key();
//         if (key == platform::keys::kEsc) ...
//         if (key == platform::keys::kExtended && platform::read_key() == platform::keys::kScanUp) ...
//     }
//
// Letters, digits and punctuation arrive as their code page 437 codes
// ('a', 'A', '1'); Ctrl with a letter gives 1 (Ctrl+A) to 26 (Ctrl+Z).
// With Ctrl, Shift or Alt held, the extended keys and the function keys
// give other scan codes than these (as a PC's BIOS does), so compare them
// only for the plain key.

#include <cstdint>

namespace platform::keys {

inline constexpr uint8_t kExtended = 0;  // an extended key: its scan code follows
inline constexpr uint8_t kBackspace = 8;  // Backspace
inline constexpr uint8_t kTab = 9;  // Tab
inline constexpr uint8_t kEnter = 13;  // Enter, either of them
inline constexpr uint8_t kEsc = 27;  // Esc
inline constexpr uint8_t kSpace = 32;  // the space bar

// Scan codes of the extended keys, as the read after kExtended gives them.
inline constexpr uint8_t kScanF1 = 59;  // F1; F2 to F10 follow as 60 to 68
inline constexpr uint8_t kScanF10 = 68;  // F10
inline constexpr uint8_t kScanHome = 71;  // Home
inline constexpr uint8_t kScanUp = 72;  // cursor up
inline constexpr uint8_t kScanPageUp = 73;  // Page Up
inline constexpr uint8_t kScanLeft = 75;  // cursor left
inline constexpr uint8_t kScanRight = 77;  // cursor right
inline constexpr uint8_t kScanEnd = 79;  // End
inline constexpr uint8_t kScanDown = 80;  // cursor down
inline constexpr uint8_t kScanPageDown = 81;  // Page Down
inline constexpr uint8_t kScanInsert = 82;  // Insert
inline constexpr uint8_t kScanDelete = 83;  // Delete

}  // namespace platform::keys
