// SPDX-License-Identifier: MIT
#pragma once
// String and heap utilities of the graphics core. Strings are bytes up to
// the first zero byte; counts are unsigned 16-bit.

#include <cstdint>

namespace vesa256 {

// The bytes before s's first zero byte, at most 65535.
uint16_t StrLength(const char* s);
// Copies count bytes; copies downwards when src lies below dst, so
// overlapping ranges are safe.
void MoveBytes(void* dst, const void* src, uint16_t count);
// Copies src up to and including its zero byte, at most max bytes, then one
// more zero byte. dst holds max + 1 bytes.
char* StrCopyMax(char* dst, const char* src, uint16_t max);
// Compares byte by byte as unsigned: below 0 when a sorts first, 0 when
// equal, above 0 when b sorts first (the difference of the first unequal
// bytes).
int16_t StrCompare(const char* a, const char* b);
// Removes the first count bytes of src (limited to its length), copying
// them to dst (limited to max) unless dst is null. dst == src is a fatal
// run-time error.
char* StrCutPrefix(char* dst, char* src, uint16_t count, uint16_t max);

// Returns a heap block of size bytes and nulls the pointer; ignores null
// and anything the heap does not own (stack or static storage).
template <class T>
void FreeBlock(T*& p, uint16_t size);
// FreeBlock for an untyped pointer.
void FreeBlockRaw(void*& p, uint16_t size);

// FreeBlock's body: the typed pointer through FreeBlockRaw.
template <class T>
void FreeBlock(T*& p, uint16_t size) {
    void* raw = p;
    FreeBlockRaw(raw, size);
    p = static_cast<T*>(raw);
}

}  // namespace vesa256
