// SPDX-License-Identifier: MIT
#include "graphics/utility.h"

#include <cstring>

#include "platform/dos/heap.h"
#include "platform/dos/runtime.h"

namespace vesa256 {

// Walks, copies, compares and cuts zero-terminated byte strings, and returns heap blocks.
// StrCutPrefix measures with StrLength before it cuts.
uint16_t StrLength(const char* s) {
    uint16_t n = 0;
    while (n < 0xFFFF && s[n] != 0) ++n;
    return n;
}

void MoveBytes(void* dst, const void* src, uint16_t count) { std::memmove(dst, src, count); }

char* StrCopyMax(char* dst, const char* src, uint16_t max) {
    uint16_t n = 0;
    while (n < max && src[n] != 0) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = 0;
    return dst;
}

int16_t StrCompare(const char* a, const char* b) {
    std::size_t i = 0;
    while (b[i] != 0 && a[i] == b[i]) ++i;
    // A string that ends first sorts first: "AB" against "ABC" stops at index 2 and gives 0 - 67 =
    // -67.
    return static_cast<int16_t>(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]));
}

char* StrCutPrefix(char* dst, char* src, uint16_t count, uint16_t max) {
    if (dst == src) platform::run_error(platform::kErrInvalidPointer);
    const uint16_t length = StrLength(src);
    if (count > length) count = length;
    if (dst) {
        const uint16_t copied = count < max ? count : max;
        std::memcpy(dst, src, copied);
        dst[copied] = 0;
    }
    // max limits only the copy: cutting 2 from "abcdef" with max 1 stores "a", and src becomes
    // "cdef". The extra 1 moves the zero byte too.
    std::memmove(src, src + count, static_cast<std::size_t>(length - count) + 1);
    return dst;
}

void FreeBlockRaw(void*& p, uint16_t size) {
    if (!p || !platform::heap::owns(p)) return;
    platform::heap::free_mem(p, size);
    p = nullptr;
}

}  // namespace vesa256
