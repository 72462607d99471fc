// SPDX-License-Identifier: MIT
#pragma once
// Files made to break a reader of text lines: one endless line, random
// bytes, and nothing but line ends, Ctrl-Z or key separators. Shared by the
// text-file and the INI tests, which both must stay in bounds on them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qox_test {

struct HostileFile {
    const char* what;
    std::string bytes;
};

// size bytes of a fixed pseudo-random sequence (the same for every run).
inline std::string random_bytes(std::size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Every file about size bytes long.
inline std::vector<HostileFile> hostile_files(std::size_t size, uint32_t seed) {
    return {
        {"one line, no line end", "K=" + std::string(size, 'v')},
        {"random binary", random_bytes(size, seed)},
        {"carriage returns only", std::string(size, '\r')},
        {"line feeds only", std::string(size, '\n')},
        {"Ctrl-Z only", std::string(size, '\x1a')},
        {"separators only", std::string(size, '=')},
    };
}

}  // namespace qox_test
