// SPDX-License-Identifier: MIT
#pragma once
// A graphics test with a theme and a small font file of our own: font 1 is
// 14 rows high and its glyph for every character is a filled 2 x 2 block
// at rows 5 and 6, columns 1 and 2, so that text positions are easy to find.

#include <fstream>
#include <functional>
#include <vector>

#include "graphics/graphics_fixture.h"
#include "platform/bios/mouse_driver.h"
#include "platform/host/headless/headless_backend.h"
#include "qox/mousei.h"
#include "qox/qox.h"
#include "qox/video.h"

// A headless backend that lets a test look at the screen on every poll, so
// that it can see what a modal loop draws while it runs.
class ProbeBackend : public platform::host::HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    std::function<void()> on_poll;
    void poll(platform::host::PollKind kind) override {
        HeadlessBackend::poll(kind);
        if (on_poll) on_poll();
    }
};

class GuiTest : public GraphicsTest {
protected:
    static constexpr int kGlyphHeight = 14;
    static constexpr int kInkRow = 5;
    static constexpr int kInkColumn = 1;

    void SetUp() override {
        GraphicsTest::SetUp();
        write_font();
        qox::Theme theme;
        theme.BKColor = 7;
        theme.TBColor = 32;
        theme.WinColor = 7;
        theme.BTNFace = 7;
        theme.BTNFont = 16;
        theme.DarkShad = 8;
        theme.LightShad = 15;
        theme.FontColor = 15;
        theme.Res = 1;
        qox::set_theme(theme);
    }

    void power_on(const platform::MachineConfig& config) override {
        qox_test::power_on<vesa256::reset_state, qox::reset_state>(config);
    }

    static void write_font() {
        std::vector<uint8_t> record(5126, 0);
        record[4] = kGlyphHeight;
        for (int ch = 0; ch < 256; ++ch)
            for (int row = kInkRow; row <= kInkRow + 1; ++row) record[6 + ch * kGlyphHeight + row] = 0x60;
        std::ofstream("BITMAPS.FNT", std::ios::binary)
            .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }

    static void write_theme(const std::string& text) { std::ofstream("theme.ini", std::ios::binary) << text; }

    // The pointer and its left button, as the mouse driver reports them.
    static void point_at(int x, int y) { vesa256::SetMousePos(static_cast<int16_t>(x), static_cast<int16_t>(y)); }
    static void press_at(int x, int y) {
        point_at(x, y);
        platform::mouse_driver().set_buttons(platform::kButtonLeft);
    }
    static void release() { platform::mouse_driver().set_buttons(0); }
};
