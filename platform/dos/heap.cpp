// SPDX-License-Identifier: MIT
#include "platform/dos/heap.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "platform/dos/runtime.h"

namespace platform::heap {
namespace {

// Segments handed to blocks: conventional memory below the video window.
constexpr uint16_t kFirstSegment = 0x1000;
constexpr uint16_t kLastSegment = 0x9FFF;
constexpr std::size_t kSegmentCount = std::size_t{kLastSegment} - kFirstSegment + 1;
// A 16-bit heap hands out memory in 8-byte granules.
constexpr std::size_t kGranule = 8;

struct Block {
    uint8_t* data;
    std::size_t size;
    uint16_t segment;
};

struct HeapState {
    std::size_t budget = kDefaultBudget;
    std::size_t in_use = 0;
    // Live blocks by host address, for owns() and interior far addresses.
    std::map<uintptr_t, Block> blocks;
    // Host address of the block holding each segment, 0 when free.
    std::vector<uintptr_t> by_segment = std::vector<uintptr_t>(kSegmentCount, 0);
    // Segments of freed blocks; the lowest is reused first. Above them,
    // next_segment has never been used since the last reset.
    std::set<uint16_t> recycled;
    uint32_t next_segment = kFirstSegment;
    // The last blocks block_size found, which drawing asks for again and
    // again (the cursor's blocks at every move): address and size, 0 when
    // empty. A block leaves it when freed.
    std::array<std::pair<uintptr_t, std::size_t>, 4> recent{};
    std::size_t recent_next = 0;

    void release_all() {
        for (auto& [address, block] : blocks) std::free(block.data);
        blocks.clear();
    }
};

// Never destroyed: blocks may still be returned by other modules' static
// destructors at exit, and leak checkers see live blocks as reachable.
HeapState& state() {
    static HeapState* s = new HeapState;
    return *s;
}

std::size_t charge(std::size_t size) { return (size + kGranule - 1) / kGranule * kGranule; }

uintptr_t address_of(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The live block whose bytes [data, data + size] hold p (its end included,
// so a pointer just past the last byte still names the block).
const Block* block_containing(const void* p) {
    HeapState& s = state();
    auto it = s.blocks.upper_bound(address_of(p));
    if (it == s.blocks.begin()) return nullptr;
    --it;
    const Block& block = it->second;
    return address_of(p) - it->first <= block.size ? &block : nullptr;
}

bool take_segment(uint16_t& segment) {
    HeapState& s = state();
    if (!s.recycled.empty()) {
        segment = *s.recycled.begin();
        s.recycled.erase(s.recycled.begin());
        return true;
    }
    if (s.next_segment > kLastSegment) return false;
    segment = static_cast<uint16_t>(s.next_segment++);
    return true;
}

void* allocate(std::size_t size, bool zero) {
    HeapState& s = state();
    const std::size_t needed = charge(size);
    if (size > kMaxBlock || needed > max_avail()) run_error(kErrHeapOverflow);

    uint16_t segment = 0;
    if (!take_segment(segment)) run_error(kErrHeapOverflow);
    // One host byte at least, so that an empty block is still unique.
    const std::size_t host_size = size == 0 ? 1 : size;
    auto* data = static_cast<uint8_t*>(zero ? std::calloc(host_size, 1) : std::malloc(host_size));
    if (data == nullptr) {
        s.recycled.insert(segment);
        run_error(kErrHeapOverflow);
    }
    s.blocks.emplace(address_of(data), Block{data, size, segment});
    s.by_segment[segment - kFirstSegment] = address_of(data);
    s.in_use += needed;
    return data;
}
}  // namespace

void* get_mem(std::size_t size) { return allocate(size, true); }

void* get_mem_for_overwrite(std::size_t size) { return allocate(size, false); }

void free_mem(void* block, std::size_t size) {
    HeapState& s = state();
    auto it = s.blocks.find(address_of(block));
    if (it == s.blocks.end()) return;
    if (it->second.size != size) run_error(kErrInvalidPointer);

    s.by_segment[it->second.segment - kFirstSegment] = 0;
    s.recycled.insert(it->second.segment);
    s.in_use -= charge(size);
    for (auto& entry : s.recent)
        if (entry.first == it->first) entry = {};
    std::free(it->second.data);
    s.blocks.erase(it);
}

bool owns(const void* block) { return state().blocks.count(address_of(block)) != 0; }

std::size_t block_size(const void* block) {
    HeapState& s = state();
    const uintptr_t address = address_of(block);
    if (address != 0)
        for (const auto& entry : s.recent)
            if (entry.first == address) return entry.second;
    auto it = s.blocks.find(address);
    if (it == s.blocks.end()) return 0;
    s.recent[s.recent_next] = {address, it->second.size};
    s.recent_next = (s.recent_next + 1) % s.recent.size();
    return it->second.size;
}

FarPtr far_address(const void* block) {
    const Block* b = block_containing(block);
    if (b == nullptr) return {};
    return {b->segment, static_cast<uint16_t>(address_of(block) - address_of(b->data))};
}

uint8_t* resolve(FarPtr p, std::size_t size) {
    HeapState& s = state();
    if (p.segment < kFirstSegment || p.segment > kLastSegment) return nullptr;
    const uintptr_t address = s.by_segment[p.segment - kFirstSegment];
    if (address == 0) return nullptr;
    const Block& block = s.blocks.at(address);
    if (p.offset > block.size || size > block.size - p.offset) return nullptr;
    return block.data + p.offset;
}

std::size_t bytes_in_use() { return state().in_use; }

std::size_t max_avail() {
    const HeapState& s = state();
    return s.budget > s.in_use ? s.budget - s.in_use : 0;
}

void set_budget(std::size_t bytes) { state().budget = bytes; }

void reset() {
    HeapState& s = state();
    s.release_all();
    s = HeapState{};
}

}  // namespace platform::heap
