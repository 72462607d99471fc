// SPDX-License-Identifier: MIT
#pragma once
// The table slot a pointer to a virtual member names, for tests of the
// fixed slot order: the Itanium C++ ABI (x86-64) stores it as 1 + the
// slot's byte offset in the table; -1 for a member that is not virtual.

#if defined(__x86_64__)
#include <cstring>

template <class F>
long slot_of(F member) {
    static_assert(sizeof(F) == 2 * sizeof(long));
    long raw[2];
    std::memcpy(raw, &member, sizeof raw);
    return raw[0] & 1 ? (raw[0] - 1) / static_cast<long>(sizeof(void*)) : -1;
}
#endif
