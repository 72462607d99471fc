// SPDX-License-Identifier: MIT
// measure_sdl: what the desktop backend costs. Opens modes of the emulated
// PC in an SDL window, writes changing frames through the banked window and
// times the poll that presents each (against copying the frame's bytes, the
// least any present must do), then lets a polling loop idle for a while and
// reports the CPU it used. Run it under a display (scripts/measure-sdl.sh
// starts Xvfb).
//
//   measure_sdl [idle_seconds [desktop WxH]]   (default 10; the desktop's
//   size tells the scale a mode is shown at, for the copy it is weighed against)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/host_link.h"
#include "platform/hardware/vga_dac.h"
#include "platform/host/sdl/sdl_backend.h"
#include "platform/host/sdl/window_scale.h"
#include "platform/machine.h"
#include "tools/tool_main.h"
#include "tools/tool_options.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using platform::Registers;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

bool set_mode(uint16_t mode) {
    Registers r;
    r.ax = 0x4F02;
    r.bx = mode;
    platform::intr(0x10, r);
    return r.ax == platform::kVbeSuccess;
}

void text_mode() {
    Registers r;
    r.ax = 0x0003;
    platform::intr(0x10, r);
}

void select_bank(uint16_t bank) {
    Registers r;
    r.bx = 0;  // set window A
    r.dx = bank;
    platform::far_call(platform::kWindowFunctionEntry, r);
}

// Writes a whole frame through the 64 KB window, as a program would.
void write_frame(const std::vector<uint8_t>& frame) {
    const std::size_t window = platform::VbeAdapter::kApertureSize;
    for (std::size_t offset = 0, bank = 0; offset < frame.size(); offset += window, ++bank) {
        select_bank(static_cast<uint16_t>(bank));
        std::memcpy(platform::video_window().write, frame.data() + offset, std::min(window, frame.size() - offset));
    }
}

void gray_palette() {
    platform::port_out(platform::kPortDacWriteIndex, 0);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) platform::port_out(platform::kPortDacData, static_cast<uint8_t>(i >> 2));
}

struct Timing {
    double median_ms = 0, worst_ms = 0;
};

Timing summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

// The fastest of many copies of n bytes, hot in cache.
double memcpy_ms(std::size_t n) {
    std::vector<uint8_t> a(n, 1), b(n, 2);
    double best = 1e9;
    volatile uint8_t sink = 0;  // keeps the copies
    for (std::size_t i = 0; i < 50; ++i) {
        a[i] = static_cast<uint8_t>(i);
        const auto start = Clock::now();
        std::memcpy(b.data(), a.data(), n);
        best = std::min(best, ms_since(start));
        sink = b[i];
    }
    (void)sink;
    return best;
}

void measure_presents(uint16_t mode, int width, int height, int scale) {
    if (!set_mode(mode)) {
        std::printf("mode %Xh: not available\n", mode);
        return;
    }
    gray_palette();
    platform::host::Backend& host = platform::host::backend();
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<uint8_t> frame(size);
    // Let the window appear and show its first frame.
    for (int i = 0; i < 30; ++i) {
        host.poll(platform::host::PollKind::kKeyboard);
        std::this_thread::sleep_for(17ms);
    }
    constexpr int kFrames = 60;
    std::vector<double> full, band, none;
    for (int f = 0; f < kFrames; ++f) {
        // A whole new frame.
        for (std::size_t i = 0; i < size; ++i) frame[i] = static_cast<uint8_t>(i + static_cast<std::size_t>(f) * 3 + i / static_cast<std::size_t>(width));
        write_frame(frame);
        std::this_thread::sleep_for(17ms);  // the next frame is due
        auto start = Clock::now();
        host.poll(platform::host::PollKind::kKeyboard);
        full.push_back(ms_since(start));

        // Sixteen rows, as a cursor move changes them.
        const std::size_t row = static_cast<std::size_t>((f * 37) % (height - 16));
        for (std::size_t i = row * static_cast<std::size_t>(width); i < (row + 16) * static_cast<std::size_t>(width); ++i)
            frame[i] = static_cast<uint8_t>(frame[i] ^ 0x55);
        write_frame(frame);
        std::this_thread::sleep_for(17ms);
        start = Clock::now();
        host.poll(platform::host::PollKind::kKeyboard);
        band.push_back(ms_since(start));

        // Nothing changed.
        std::this_thread::sleep_for(17ms);
        start = Clock::now();
        host.poll(platform::host::PollKind::kKeyboard);
        none.push_back(ms_since(start));
    }
    const Timing f = summarise(full), b = summarise(band), n = summarise(none);
    // The least a present does: write every pixel of the window once.
    const std::size_t window_bytes = size * 4 * static_cast<std::size_t>(scale * scale);
    const double copy = memcpy_ms(window_bytes);
    std::printf("%d x %d at %dx: changed frame %.3f ms (worst %.3f), 16 changed rows %.3f ms, unchanged %.3f ms\n",
                width, height, scale, f.median_ms, f.worst_ms, b.median_ms, n.median_ms);
    std::printf("%d x %d at %dx: memcpy of the window's %.1f MB %.3f ms: changed frame = %.1fx\n", width, height,
                scale, static_cast<double>(window_bytes) / 1e6, copy, f.median_ms / copy);
}

void measure_idle(int seconds) {
    if (!set_mode(0x101)) return;
    gray_palette();
    std::vector<uint8_t> frame(640 * 480, 7);
    write_frame(frame);
    // What a program's main loop does while nobody touches anything: test
    // for a key, read the mouse buttons, again and again.
    std::printf("idle polling loop: %d s\n", seconds);
    std::fflush(stdout);
    const auto start = Clock::now();
    const double cpu_start = cpu_seconds();
    uint64_t passes = 0;
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
        if (platform::key_pressed()) platform::read_key();
        Registers r;
        r.ax = 3;
        platform::intr(0x33, r);
        ++passes;
    }
    const double wall = ms_since(start) / 1000.0;
    const double cpu = cpu_seconds() - cpu_start;
    std::printf("idle polling loop over %.1f s: %.1f%% of one core, %llu passes\n", wall, 100.0 * cpu / wall,
                static_cast<unsigned long long>(passes));
}

}  // namespace

static int run(int argc, char** argv) {
    qox_tools::standard_options(argc, argv,
        "usage: measure_sdl [IDLE_SECONDS [DESKTOP_WxH]]\n"
        "Measures the desktop backend: the cost of presenting frames against copying\n"
        "their bytes, and the CPU a program idling in its polling loop uses for\n"
        "IDLE_SECONDS (10). Needs a display; scripts/measure-sdl.sh starts Xvfb.\n");
    const int idle_seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    int desktop_w = 0, desktop_h = 0;
    if (argc > 2 && std::sscanf(argv[2], "%dx%d", &desktop_w, &desktop_h) != 2) desktop_w = desktop_h = 0;
    auto scale = [&](int w, int h) { return platform::host::sdl::initial_scale(w, h, desktop_w, desktop_h); };
    platform::reset_machine();
    std::unique_ptr<platform::host::Backend> backend = platform::host::make_sdl_backend("measure_sdl");
    if (!backend) return 1;
    platform::host::set_backend(std::move(backend));
    measure_presents(0x101, 640, 480, scale(640, 480));
    measure_presents(0x120, 1600, 1200, scale(1600, 1200));
    measure_idle(idle_seconds);
    text_mode();
    platform::host::set_backend(nullptr);
    return 0;
}

int main(int argc, char** argv) {
    return qox_tools::guarded_main("measure_sdl", [&] { return run(argc, argv); });
}
