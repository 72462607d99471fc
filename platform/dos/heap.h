// SPDX-License-Identifier: MIT
#pragma once
// The program's heap. Blocks come from the host allocator but are charged
// against the budget of a DOS program's free memory; asking for more stops
// the program with run-time error 203. Each live block has a far address,
// so it can be handed to the BIOS as ES:DI.
//
// Every block is a separate host allocation of exactly its size, so the
// host's address checkers see overruns. It is charged its size rounded up
// to 8 bytes. Its far address is a segment of its own from 1000h to 9FFFh
// with offset 0 (the lowest free segment, reused once the block is freed);
// running out of segments is error 203 as well.

#include <cstddef>
#include <cstdint>

#include "platform/hardware/registers.h"

namespace platform::heap {

// The free memory a program starts with, in bytes.
constexpr std::size_t kDefaultBudget = 560 * 1024;
// Largest single block, as in a 16-bit heap.
constexpr std::size_t kMaxBlock = 65520;

// Allocates size bytes (zero-filled). Stops the program with error 203 when
// the budget cannot supply it or size is above kMaxBlock. Never returns
// null: size 0 gives a unique block of no bytes, charged nothing.
void* get_mem(std::size_t size);
// get_mem without the zero fill, for a caller that writes every byte next.
void* get_mem_for_overwrite(std::size_t size);
// Returns a block; size must be what it was allocated with, otherwise the
// program stops with error 204 (invalid pointer). A pointer that is not the
// start of a live block, or null, is ignored.
void free_mem(void* block, std::size_t size);
// Whether block is the start of a live block.
bool owns(const void* block);
// The size a live block was allocated with, 0 if not a block.
std::size_t block_size(const void* block);

// The far address of a byte of a live block (or of its end), as
// segment:offset into the block; 0000:0000 for memory the heap does not own.
FarPtr far_address(const void* block);
// The bytes [p, p + size) if they lie inside one live block, else nullptr.
uint8_t* resolve(FarPtr p, std::size_t size);

// Charged bytes of the live blocks, and the budget left.
std::size_t bytes_in_use();
// The budget left: bytes that may still be allocated (MaxAvail).
std::size_t max_avail();
// A budget below bytes_in_use() is allowed: nothing more can be allocated.
void set_budget(std::size_t bytes);
// Frees every block and restores the default budget. For tests.
void reset();

}  // namespace platform::heap
