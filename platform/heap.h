#pragma once
// The program's heap. Blocks come from the host allocator but are charged
// against the budget of a DOS program's free memory; asking for more stops
// the program with run-time error 203. Each live block has a far address,
// so it can be handed to the BIOS as ES:DI.

#include <cstddef>
#include <cstdint>

#include "platform/registers.h"

namespace platform::heap {

constexpr std::size_t kDefaultBudget = 560 * 1024;
// Largest single block, as in a 16-bit heap.
constexpr std::size_t kMaxBlock = 65520;

// Allocates size bytes (zero-filled). Stops the program with error 203 when
// the budget cannot supply it or size is above kMaxBlock.
void* get_mem(std::size_t size);
// Returns a block; size must be what it was allocated with. A pointer the
// heap does not own, or null, is ignored.
void free_mem(void* block, std::size_t size);
bool owns(const void* block);
// The size a live block was allocated with, 0 if not a block.
std::size_t block_size(const void* block);

FarPtr far_address(const void* block);
// The bytes [p, p + size) if they lie inside one live block, else nullptr.
uint8_t* resolve(FarPtr p, std::size_t size);

std::size_t bytes_in_use();
std::size_t max_avail();
void set_budget(std::size_t bytes);
// Frees every block and restores the default budget. For tests.
void reset();

}  // namespace platform::heap
