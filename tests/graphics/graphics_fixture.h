// SPDX-License-Identifier: MIT
#pragma once
// A fresh emulated PC and graphics core for each test.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "graphics/vesa256.h"
#include "pcx_files.h"
#include "platform/dos/console.h"
#include "platform/dos/heap.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/host_link.h"
#include "platform/hardware/machine.h"
#include "platform/host/headless/headless_backend.h"
#include "platform/power_on.h"
#include "power_on.h"
#include "temp_dir.h"

// Each test runs in a directory of its own that holds the three default
// cursor pictures, which entering a graphics mode with a mouse loads.
class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work_dir_.enter("qox-graphics"));
        write_cursor("NORMAL.PCX", 16, 16, 15);
        write_cursor("BUSY.PCX", 8, 8, 14);
        write_cursor("QUESTION.PCX", 8, 8, 13);
        reset({});
    }
    void TearDown() override {
        power_on({});
        work_dir_.remove();
    }

    static void write_cursor(const char* name, int w, int h, uint8_t body) {
        test_pcx::write(name, w, h, test_pcx::cursor_pixels(w, h, body));
    }

    // The machine switched on afresh with every layer the test program has.
    // Windows are guarded unless a test says otherwise: a raster writer that
    // runs past the end of the 64 KB window is then caught by ASan.
    void reset(platform::MachineConfig config, bool guarded = true) {
        config.adapter.guarded_windows = guarded;
        power_on(config);
    }
    virtual void power_on(const platform::MachineConfig& config) {
        qox_test::power_on<vesa256::reset_state>(config);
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

    qox_test::TempDir work_dir_;
};
