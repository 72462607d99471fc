// SPDX-License-Identifier: MIT
// A program for the tests of its ends: it opens a graphics mode, sounds the
// speaker and hooks the exit chain (which goes back to text mode, stops
// the tone and says so), prints "ready" and then, as its argument says,
//   poll   polls the keyboard forever
//   key    waits for a key (that never comes)
//   stall  never polls again
//   hold   polls for a second with the tone held, then ends
//   tones  polls for a second, changing the tone every 20 ms, then ends
// Only a signal ends the first three.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/dos/runtime.h"
#include "platform/dos/sound.h"
#include "platform/hardware/machine.h"

namespace {

platform::ExitProc saved_exit = nullptr;

void RestoreAtExit() {
    platform::set_exit_proc(saved_exit);
    platform::Registers regs;
    regs.ax = 0x0003;
    platform::intr(0x10, regs);
    platform::no_sound();
    std::printf("exit handler ran: %s mode\n", platform::adapter().in_graphics_mode() ? "graphics" : "text");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "poll";
    const bool stall = std::strcmp(mode, "stall") == 0;
    const bool key = std::strcmp(mode, "key") == 0;
    const bool timed = std::strcmp(mode, "hold") == 0 || std::strcmp(mode, "tones") == 0;
    const bool tones = std::strcmp(mode, "tones") == 0;
    return platform::start_program("signal_program", [stall, key, timed, tones] {
        saved_exit = platform::exit_proc();
        platform::set_exit_proc(RestoreAtExit);
        platform::Registers regs;
        regs.ax = 0x4F02;
        regs.bx = 0x0101;
        platform::intr(0x10, regs);
        platform::sound(440);
        std::printf("ready\n");
        std::fflush(stdout);
        if (key) platform::read_key();
        if (stall) {
            for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (int i = 0; !timed || std::chrono::steady_clock::now() < end; ++i) {
            platform::key_pressed();
            if (tones && i % 20 == 0) platform::sound(i % 40 == 0 ? 440 : 880);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}
