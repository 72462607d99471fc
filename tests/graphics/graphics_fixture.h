#pragma once
// A fresh emulated PC and graphics core for each test.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "graphics/vesa256.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/host/backend.h"
#include "platform/host/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/runtime.h"

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override { reset({}); }
    void TearDown() override {
        vesa256::reset_state();
        platform::heap::reset();
    }

    void reset(const platform::MachineConfig& config) {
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
};
