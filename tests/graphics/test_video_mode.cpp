// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "graphics_fixture.h"
#include "platform/hardware/vga_dac.h"

using namespace vesa256;
using platform::AdapterConfig;
using platform::MachineConfig;

namespace {

// Leaves the other members of MachineConfig at their defaults, so a test that uses this varies the
// display adapter alone.
MachineConfig with_adapter(const AdapterConfig& adapter) {
    MachineConfig c;
    c.adapter = adapter;
    return c;
}

// A drawing sequence that touches every bank of 800 x 600, crosses bank
// boundaries inside runs, and reads back through the window (XOR, GetPixel).
std::vector<uint8_t> draw_sequence() {
    SetRasterWriteMode(0);
    SetRasterColors(7, 0);
    SetPatternWord(kSolidPattern);
    // Both ends of the run shift with y, so runs start and stop at different columns. With 800
    // bytes per row, y = 245 draws x 45 to 771 and bank 3 begins at x = 608 (3 * 65536 - 245 *
    // 800), inside the run.
    for (int y = 0; y < 600; y += 7) HSpan(static_cast<int16_t>(y % 50), static_cast<int16_t>(799 - y % 31), static_cast<int16_t>(y));
    SetPatternWord(0xF0C3);
    SetRasterColors(12, 3);
    // Each run is 788 pixels, 49 * 16 + 4, and HSpan leaves PatternWord rotated by the pixels it
    // used, so the next row starts four bits further on. The run at y = 573 crosses into bank 7 at
    // x = 352, where the pattern must carry on unbroken.
    for (int y = 1; y < 600; y += 13) HSpan(3, 790, static_cast<int16_t>(y));
    SetRasterWriteMode(ModeXor);
    SetPatternWord(kSolidPattern);
    SetRasterColors(0x5A, 0);
    for (int x = 0; x < 800; x += 37) VSpan(static_cast<int16_t>(x), 0, 599);
    // The pair of coordinates repeats after 2400 steps, the least common multiple of 800 and 600.
    // These 2000 plots therefore hit distinct pixels, and no XOR undoes an earlier one of this
    // loop.
    for (int i = 0; i < 2000; ++i)
        PlotPixel(static_cast<int16_t>((i * 131) % 800), static_cast<int16_t>((i * 71) % 600), static_cast<uint8_t>(i));
    SetRasterWriteMode(0);
    std::vector<uint8_t> reads;
    // Rows stay below 592 because the viewport that OpenGraphics sets for this mode ends at row
    // 591, and GetPixel gives 0 outside a clipping viewport whatever the memory holds.
    for (int i = 0; i < 500; ++i)
        reads.push_back(GetPixel(static_cast<int16_t>((i * 97) % 800), static_cast<int16_t>((i * 53) % 592)));
    return reads;
}

struct LayoutCase {
    const char* name;
    AdapterConfig adapter;
};

// Builds the window arrangements to compare: one window, separate read and write windows, and two
// half-size windows, each with A and B in either role and at several granularities.
std::vector<LayoutCase> layouts() {
    std::vector<LayoutCase> cases;
    for (uint16_t g : {uint16_t{4}, uint16_t{16}, uint16_t{32}, uint16_t{64}}) {
        const std::string suffix = "_g" + std::to_string(g);
        cases.push_back({"single_a", AdapterConfig::single(false, g)});
        cases.push_back({"single_b", AdapterConfig::single(true, g)});
        cases.push_back({"split_write_a", AdapterConfig::split(true, g)});
        cases.push_back({"split_write_b", AdapterConfig::split(false, g)});
        // The upper half window starts 32 KB into a bank, and positions count in granularity
        // units. Steps of 64 KB could not express that offset, so the half layouts stop at 32.
        if (g <= 32) {
            cases.push_back({"half_a_low", AdapterConfig::half(true, g)});
            cases.push_back({"half_b_low", AdapterConfig::half(false, g)});
        }
    }
    return cases;
}

}  // namespace

// Draws once on the fixture's default adapter, then repeats the same drawing on each layout. The
// values from GetPixel test the read path and the memory comparison tests the write path, so an
// error in either shows even when the other is right.
TEST_F(GraphicsTest, EveryWindowLayoutAndGranularityDrawsTheSameFrame) {
    open(1);
    const std::vector<uint8_t> reads = draw_sequence();
    const std::vector<uint8_t> reference = screen();

    for (const LayoutCase& layout : layouts()) {
        SCOPED_TRACE(std::string(layout.name) + " granularity " + std::to_string(layout.adapter.granularity_kb));
        reset(with_adapter(layout.adapter));
        open(1);
        EXPECT_EQ(draw_sequence(), reads);
        EXPECT_TRUE(screen() == reference);
    }
}

// Shows that the frame comparison can fail: the same drawing with an unsuitable bank routine must
// not give the reference picture. Without this, a drawing sequence that never depended on the
// windows could pass the layout test unnoticed.
TEST_F(GraphicsTest, AWrongBankRoutineShowsAsWrongPixels) {
    open(1);
    draw_sequence();
    const std::vector<uint8_t> reference = screen();

    // Half windows positioned as if they were one 64 KB window: the upper
    // 32 KB of every bank land in the wrong place.
    reset(with_adapter(AdapterConfig::half(true, 32)));
    open(1);
    // Replaced after open, since there is no bank routine without a mode. InvalidateBank must
    // follow, because SelectBank skips the routine while the requested bank equals the remembered
    // one, and the windows would stay where the former routine put them.
    set_bank_routine(SwitchPrimaryWindow);
    InvalidateBank();
    draw_sequence();
    EXPECT_FALSE(screen() == reference);

    // Split windows with only the write window moved: reads come from bank 0.
    reset(with_adapter(AdapterConfig::split(true, 64)));
    open(1);
    set_bank_routine(SwitchPrimaryWindow);
    InvalidateBank();
    draw_sequence();
    EXPECT_FALSE(screen() == reference);
}

// A position is bank * 64 / granularity in KB: bank 3 at 4 KB gives 48. For half windows the upper
// one adds 32 / granularity, so bank 2 at 16 KB gives 8 and 10. Split windows both go to the same
// position. The order of the calls is checked as well.
TEST_F(GraphicsTest, BankRoutinesPositionTheWindowsInGranularityUnits) {
    struct Case {
        const char* name;
        AdapterConfig adapter;
        uint8_t bank;
        std::vector<platform::WindowCall> calls;
    };
    const std::vector<Case> cases = {
        {"granularity 4 KB", AdapterConfig::single(false, 4), 3, {{0, 48}}},
        {"single window B", AdapterConfig::single(true, 64), 3, {{1, 3}}},
        {"half windows 32 KB", AdapterConfig::half(true, 32), 5, {{0, 10}, {1, 11}}},
        {"half windows, B low", AdapterConfig::half(false, 16), 2, {{1, 8}, {0, 10}}},
        {"split, A writes", AdapterConfig::split(true, 64), 6, {{0, 6}, {1, 6}}},
        {"split, B writes", AdapterConfig::split(false, 64), 6, {{1, 6}, {0, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset(with_adapter(c.adapter));
        open(0);
        // Logging starts after open, so window moves made while opening stay out of the expected
        // list.
        platform::adapter().set_window_logging(true);
        SelectBank(c.bank);
        const auto& log = platform::adapter().window_log();
        // Has to stop the test on a mismatch, because the loop below indexes c.calls by the length
        // of the log.
        ASSERT_EQ(log.size(), c.calls.size());
        for (std::size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].window, c.calls[i].window);
            EXPECT_EQ(log[i].position, c.calls[i].position);
        }
    }
}

TEST_F(GraphicsTest, ReadWriteWindowsOfTheSameSegmentUseOnlyWindowA) {
    AdapterConfig both;
    // Gives window B read and write access at segment 0xA000. One window then serves both
    // directions, and moving the second would only cost another BIOS call.
    both.window_b = {platform::kWinReadWrite, 0xA000};
    reset(with_adapter(both));
    open(0);
    platform::adapter().set_window_logging(true);
    SelectBank(2);
    SelectBank(3);
    for (const auto& call : platform::adapter().window_log()) EXPECT_EQ(call.window, 0);
}

TEST_F(GraphicsTest, SelectBankCallsTheBiosOnlyWhenTheBankChanges) {
    open(0);
    // Counted from here because opening may move the window too. One call per bank change holds
    // for this default adapter; split and half layouts take two.
    const uint64_t before = platform::adapter().window_calls();
    SelectBank(2);
    SelectBank(2);
    EXPECT_EQ(platform::adapter().window_calls(), before + 1);
    // Forgets the remembered bank, so selecting bank 2 again must reach the BIOS although the
    // number is unchanged.
    InvalidateBank();
    SelectBank(2);
    EXPECT_EQ(platform::adapter().window_calls(), before + 2);
    NextBank();
    EXPECT_EQ(video_mode_state().CurrentBank, 3);
    EXPECT_EQ(platform::adapter().window_calls(), before + 3);
}

TEST_F(GraphicsTest, OpenGraphicsPreparesTheScreen) {
    open(1, 9);
    const VideoModeState& vm = video_mode_state();
    EXPECT_TRUE(vm.GraphicsOpen);
    EXPECT_EQ(platform::adapter().current_mode(), 0x103);
    EXPECT_EQ(GetMaxX(), 799);
    EXPECT_EQ(GetMaxY(), 591);
    // The reported height is 592 while the mode has 600 rows. The fill colour must still reach row
    // 599, below the viewport, as the pixel check at (799, 599) shows.
    EXPECT_EQ(GetScreenHeight(), 592);
    ViewportRec view;
    GetViewport(view);
    EXPECT_EQ(view.left, 0);
    EXPECT_EQ(view.top, 0);
    EXPECT_EQ(view.right, 799);
    EXPECT_EQ(view.bottom, 591);
    EXPECT_TRUE(view.clip);
    EXPECT_EQ(pixel(0, 0), 9);
    EXPECT_EQ(pixel(799, 599), 9);
    EXPECT_TRUE(vm.StateSaved);
    EXPECT_EQ(platform::dac().entries()[7], (platform::DacEntry{49, 49, 49}));
}

TEST_F(GraphicsTest, ScreenSizeOfEveryMode) {
    // Before a mode is open the size is 0, which makes the largest coordinates -1.
    EXPECT_EQ(GetMaxX(), -1);
    EXPECT_EQ(GetMaxY(), -1);
    EXPECT_EQ(GetScreenWidth(), 0);
    const int expected[6][2] = {{639, 479}, {799, 591}, {1023, 767}, {1151, 863}, {1279, 1023}, {1599, 1199}};
    for (int8_t i = 0; i < 6; ++i) {
        open(i);
        EXPECT_EQ(GetMaxX(), expected[i][0]);
        EXPECT_EQ(GetMaxY(), expected[i][1]);
    }
}

TEST_F(GraphicsTest, OpeningWhileOpenPassesThroughTextMode) {
    open(0);
    open(2);
    // The second open leaves the first mode through text mode, which is set twice, before it sets
    // 0x105. The state must be saved again by then, and the close at the end must release its
    // memory.
    const std::vector<uint16_t> expected{0x101, 0x003, 0x003, 0x105};
    EXPECT_EQ(platform::adapter().mode_history(), expected);
    EXPECT_TRUE(video_mode_state().StateSaved);
    CloseGraphics();
    EXPECT_EQ(platform::adapter().current_mode(), 0x003);
    EXPECT_FALSE(video_mode_state().StateSaved);
    EXPECT_EQ(platform::heap::bytes_in_use(), 0u);
}

TEST_F(GraphicsTest, FailuresLeaveGraphicsClosed) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // Each gets a fresh AdapterConfig, so one fault at a time is tested.
        void (*configure)(AdapterConfig&);
    };
    const Case cases[] = {
        {"no VBE", [](AdapterConfig& a) { a.vbe_present = false; }},
        {"wrong signature", [](AdapterConfig& a) { a.signature = {'V', 'B', 'E', '2'}; }},
        {"mode information fails", [](AdapterConfig& a) { a.mode_info_fails = true; }},
        {"null window function", [](AdapterConfig& a) { a.null_window_function = true; }},
        {"mode set fails", [](AdapterConfig& a) { a.mode_set_fails = true; }},
        {"no usable window", [](AdapterConfig& a) { a.window_a = {platform::kWinSupported | platform::kWinReadable, 0xA000}; }},
        {"mode missing", [](AdapterConfig& a) { a.modes.erase(a.modes.begin()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterConfig adapter;
        c.configure(adapter);
        reset(with_adapter(adapter));
        EXPECT_FALSE(OpenGraphics(0, 0));
        EXPECT_FALSE(video_mode_state().GraphicsOpen);
        EXPECT_FALSE(mouse_state().MouseInstalled);
        EXPECT_EQ(platform::adapter().current_mode(), 0x003);
    }
    reset({});
    // Mode indexes run from 0 to 5; the values just outside are refused even on a working adapter.
    EXPECT_FALSE(OpenGraphics(6, 0));
    EXPECT_FALSE(OpenGraphics(-1, 0));
}

TEST_F(GraphicsTest, FailedOpenKeepsTheFirstSavedStateUntilClose) {
    AdapterConfig adapter;
    adapter.mode_set_fails = true;
    reset(with_adapter(adapter));
    EXPECT_FALSE(OpenGraphics(0, 0));
    EXPECT_FALSE(OpenGraphics(0, 0));
    // The state is saved before the mode set fails, so its memory is still held here with graphics
    // closed. CloseGraphics must free it even so, and a total of 0 afterwards shows that the
    // second attempt left no extra block behind.
    const std::size_t one_state = platform::heap::bytes_in_use();
    EXPECT_GT(one_state, 0u);
    EXPECT_TRUE(video_mode_state().StateSaved);
    CloseGraphics();
    EXPECT_EQ(platform::heap::bytes_in_use(), 0u);
}

TEST_F(GraphicsTest, WithoutStateFunctionsTheDisplayStillEndsInTextMode) {
    AdapterConfig adapter;
    adapter.state_functions = false;
    reset(with_adapter(adapter));
    const int code = platform::run_program([] {
        initialize();
        // A failed ASSERT here returns from the lambda alone; the checks after run_program still
        // run.
        ASSERT_TRUE(OpenGraphics(0, 0));
        EXPECT_FALSE(video_mode_state().StateSaved);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(platform::adapter().current_mode(), 0x003);
}

TEST_F(GraphicsTest, CloseRestoresTheTextModePalette) {
    std::array<platform::DacEntry, 256> text_palette{};
    // The components are masked to 6 bits, the range of a VGA DAC. Entry 200 becomes 8, 36, 5.
    for (int i = 0; i < 256; ++i) text_palette[i] = {uint8_t(i & 63), uint8_t((i >> 1) & 63), 5};
    platform::dac().set_entries(text_palette);
    open(0);
    // Opening must really change the palette, or finding the old one after the close would prove
    // nothing.
    EXPECT_NE(platform::dac().entries(), text_palette);
    CloseGraphics();
    EXPECT_EQ(platform::dac().entries(), text_palette);
}

TEST_F(GraphicsTest, ExitHandlerEndsInTextModeAndKeepsTheChain) {
    // Static, because the handler is passed as a plain function and so its lambda cannot capture a
    // local variable.
    static int earlier_handler_runs;
    earlier_handler_runs = 0;
    struct Case {
        const char* name;
        void (*body)();
        int code;
    };
    const Case cases[] = {
        {"never opened", [] { initialize(); }, 0},
        {"normal end in graphics", [] { initialize(); OpenGraphics(3, 1); }, 0},
        {"halt in graphics", [] { initialize(); OpenGraphics(0, 1); platform::halt(7); }, 7},
        {"run-time error", [] { initialize(); OpenGraphics(0, 1); platform::run_error(203); }, 203},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset({});
        // Installed before the program body calls initialize, so that the graphics exit handler
        // has an earlier one to pass control to. It must run exactly once however the program
        // ends.
        platform::set_exit_proc([] { ++earlier_handler_runs; });
        earlier_handler_runs = 0;
        platform::console::begin_capture();
        EXPECT_EQ(platform::run_program(c.body), c.code);
        platform::console::end_capture();
        EXPECT_EQ(earlier_handler_runs, 1);
        EXPECT_EQ(platform::adapter().current_mode(), 0x003);
        EXPECT_FALSE(video_mode_state().GraphicsOpen);
        EXPECT_FALSE(mouse_state().MouseInstalled);
        // Applies to the program that never opened graphics too: its exit must still record a mode
        // set. The check also guards the call to back() on an empty history.
        ASSERT_FALSE(platform::adapter().mode_history().empty());
        EXPECT_EQ(platform::adapter().mode_history().back(), 0x003);
    }
}

TEST_F(GraphicsTest, WaitRetraceWaitsForTheStartOfARetrace) {
    const uint64_t before = platform::dac().retraces_seen();
    WaitRetrace();
    EXPECT_EQ(platform::dac().retraces_seen(), before + 1);
}

// With no graphics mode open there is no screen and no bank routine: every
// drawing operation draws nothing and reads colour 0, before the first
// OpenGraphics and after CloseGraphics alike, and a desktop-style close
// (ClearScreen, CloseGraphics) without an open works.
TEST_F(GraphicsTest, NoModeOpenDrawsNothing) {
    // Runs once before any mode was opened and once after a close. Image memory does not depend on
    // a mode, so NewImage must still succeed, while SavePcx must not create a file.
    const auto draw_everything = [] {
        ClearScreen(5);
        SetRasterColors(9, 0);
        SetPatternWord(kSolidPattern);
        HSpan(0, 100, 0);
        VSpan(0, 0, 100);
        PutPixel(0, 0, 3);
        PlotPixel(1, 1, 3);
        EXPECT_EQ(GetPixel(0, 0), 0);
        SetLineStyle(4, 0, 3, 0);
        Line(0, 0, 60, 40);
        SetFillStyle(6, 0, 0);
        Bar(0, 0, 30, 30);
        ImageBlock* image = NewImage(8, 8);
        ASSERT_NE(image, nullptr);
        std::fill_n(image->Pixels(), 64, uint8_t{7});
        PutImage(0, 0, image, ModeCopy);
        CaptureImage(0, 0, 7, 7, image);
        FreeImage(image);
        image = GetImage(0, 0, 8, 8);
        FreeImage(image);
        LoadPcx("NORMAL.PCX", 0, 0, ModeCopy, {});
        SavePcx("SHOT.PCX", 0, 0, 16, 16);
        EXPECT_FALSE(platform::dos::exists("SHOT.PCX"));
        ClearScreen(0);
        CloseGraphics();
    };
    const std::vector<uint8_t> blank(memory().begin(), memory().end());
    draw_everything();
    EXPECT_TRUE(std::equal(blank.begin(), blank.end(), memory().begin()));
    EXPECT_EQ(video_mode_state().BankSwitch, nullptr);

    open(1, 9);
    Bar(0, 0, 40, 40);
    CloseGraphics();
    // Taken after the close, so any change that closing makes to memory is already in the snapshot
    // and later differences come from draw_everything.
    const std::vector<uint8_t> left(memory().begin(), memory().end());
    draw_everything();
    EXPECT_TRUE(std::equal(left.begin(), left.end(), memory().begin()));
    EXPECT_EQ(GetMaxX(), -1);

    // And the next mode draws as usual.
    open(0, 2);
    EXPECT_EQ(pixel(639, 479), 2);
}
