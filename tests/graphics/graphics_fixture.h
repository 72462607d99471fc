#pragma once
// A fresh emulated PC and graphics core for each test.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>
#include <span>
#include <vector>

#include "graphics/vesa256.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/heap.h"
#include "platform/host/backend.h"
#include "platform/host/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "pcx_files.h"

// Each test runs in a directory of its own that holds the three default
// cursor pictures, which entering a graphics mode with a mouse loads.
class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qox_graphics_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        work_dir_ = pattern;
        previous_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(work_dir_);
        platform::dos::reset();  // drive C: is the new directory
        write_cursor("NORMAL.PCX", 16, 16, 15);
        write_cursor("BUSY.PCX", 8, 8, 14);
        write_cursor("QUESTION.PCX", 8, 8, 13);
        reset({});
    }
    void TearDown() override {
        vesa256::reset_state();
        platform::heap::reset();
        std::filesystem::current_path(previous_dir_);
        std::filesystem::remove_all(work_dir_);
    }

    static void write_cursor(const char* name, int w, int h, uint8_t body) {
        test_pcx::write(name, w, h, test_pcx::cursor_pixels(w, h, body));
    }

    // Windows are guarded unless a test says otherwise: a raster writer that
    // runs past the end of the 64 KB window is then caught by ASan.
    void reset(platform::MachineConfig config, bool guarded = true) {
        config.adapter.guarded_windows = guarded;
        platform::reset_machine(config);
        platform::host::set_backend(std::make_unique<platform::host::HeadlessBackend>());
        platform::reset_runtime();
        vesa256::reset_state();
        platform::heap::reset();
    }

    void open(int8_t index = 0, uint8_t background = 0) { ASSERT_TRUE(vesa256::OpenGraphics(index, background)); }

    static std::span<const uint8_t> memory() { return platform::adapter().video_memory(); }
    static uint8_t pixel(int x, int y) {
        return memory()[static_cast<std::size_t>(y) * vesa256::video_mode_state().BytesPerLine + x];
    }
    static std::vector<uint8_t> screen() {
        const auto& vm = vesa256::video_mode_state();
        auto m = memory();
        return {m.begin(), m.begin() + std::ptrdiff_t(vm.BytesPerLine) * (vm.LastRow + 1)};
    }

    std::filesystem::path work_dir_, previous_dir_;
};
