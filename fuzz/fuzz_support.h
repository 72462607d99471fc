// SPDX-License-Identifier: MIT
#pragma once
// What every fuzz target shares: a working directory of its own (on tmpfs
// where there is one), a fresh emulated PC for each input, run-time errors
// taken as the program's normal way of refusing input, and a small reader
// for the parameters at the front of an input.
//
// A run-time error (platform::run_error, platform::halt) unwinds to the
// caller as platform::ProgramExit when the code runs outside run_program,
// as the GoogleTest tests observe it; run() catches exactly that, so an
// expected "Runtime error 100" is no finding, while a crash, a sanitizer
// report or any other exception is.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/vesa256.h"
#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/dos/heap.h"
#include "platform/dos/runtime.h"
#include "platform/formats/pcx_codec.h"
#include "platform/hardware/host_link.h"
#include "platform/hardware/machine.h"
#include "platform/host/headless/headless_backend.h"
#include "platform/power_on.h"

namespace qox_fuzz {

// Stops the run with a message: a check of the target's own failed.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

// Makes a fresh directory and enters it, once per process.
inline void enter_work_directory(const char* name) {
    static bool entered = false;
    if (entered) return;
    entered = true;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    std::string pattern = (base / (std::string("qox-fuzz-") + name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    std::filesystem::current_path(pattern);
    static const std::string dir = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(dir, ignored);
    });
}

inline void write_file(const char* name, std::span<const uint8_t> bytes) {
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) fail("cannot write a file of the fuzz input");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A PCX file of w x h pixels of one colour with the default-like palette.
inline std::vector<uint8_t> solid_pcx(int16_t w, int16_t h, uint8_t colour) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * h, colour);
    if (w > 2 && h > 2) pixels[static_cast<std::size_t>(w) + 1] = 0;  // one transparent pixel
    platform::pcx::PaletteBytes palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 37 % 64 * 4);
    return platform::pcx::encode_file(pixels, w, h, palette, vesa256::save_pcx_options());
}

// The three default cursor pictures that entering a mode with a mouse loads.
inline void write_cursor_files() {
    write_file("NORMAL.PCX", solid_pcx(16, 16, 15));
    write_file("BUSY.PCX", solid_pcx(8, 8, 14));
    write_file("QUESTION.PCX", solid_pcx(8, 8, 13));
}

// The PC switched on afresh, with the program-side layers' resets named
// (lowest first) run before it, highest first, as the tests do; windows
// guarded, so a write past a 64 KB window is an overrun the address
// sanitizer sees; the headless backend without input.
template <auto... LayerResets>
void power_on(bool mouse = false) {
    void (*const resets[])() = {LayerResets..., nullptr};
    for (std::size_t i = sizeof...(LayerResets); i-- > 0;) resets[i]();
    platform::MachineConfig config;
    config.adapter.guarded_windows = true;
    config.mouse_present = mouse;
    platform::power_on(config);
    platform::host::set_backend(std::make_unique<platform::host::HeadlessBackend>());
}

// Back to nothing after an input: the layers let go of their blocks before
// the heap frees them all, and every file is closed.
template <auto... LayerResets>
void power_off() {
    power_on<LayerResets...>();
}

// Runs body as the program would, taking its run-time errors and halts as
// an end; console output is kept out of the fuzzer's own. Returns the exit
// code (0 when body returned).
template <typename Body>
int run(Body&& body) {
    platform::console::begin_capture();
    int code = 0;
    try {
        body();
    } catch (const platform::ProgramExit& end) {
        code = end.code;
    }
    platform::console::end_capture();
    return code;
}

// The parameters at the front of an input; 0 once the bytes run out.
class Input {
public:
    Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    bool flag() { return (u8() & 1) != 0; }
    // The next n bytes (fewer at the end).
    std::span<const uint8_t> bytes(std::size_t n) {
        n = std::min(n, size_ - at_);
        const std::span<const uint8_t> out(data_ + at_, n);
        at_ += n;
        return out;
    }
    std::string text(std::size_t n) {
        const auto b = bytes(n);
        return {b.begin(), b.end()};
    }
    std::span<const uint8_t> rest() { return bytes(size_ - at_); }
    std::size_t left() const { return size_ - at_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace qox_fuzz
