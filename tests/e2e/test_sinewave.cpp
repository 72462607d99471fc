// SPDX-License-Identifier: MIT
// sinewave end to end: the built program under the headless backend and an
// input script, in a copy of the asset directory, its snaps compared with
// screens computed here from the drawing rules and the asset files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demos/sinewave.h"
#include "graphics/vesa256.h"
#include "platform/dos/files.h"
#include "platform/dos/heap.h"
#include "platform/dos/runtime.h"
#include "platform/formats/pcx_codec.h"
#include "platform/hardware/machine.h"
#include "platform/hardware/vbe_adapter.h"
#include "tests/e2e/program_run.h"
#include "tests/e2e/sinewave_screen.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using namespace sinewave_screen;

// Where the scripts park the pointer before a snap, away from the window.
constexpr int kParkX = 600, kParkY = 400;

// The desktop with the sine wave window at (x, y) and the pointer parked.
ExpectedScreen expected_screen(const Assets& a, int x, int y) {
    return sinewave_screen::expected_screen(a, x, y, kParkX, kParkY);
}

// A snap the program wrote.
platform::pcx::Picture read_pcx(const fs::path& path) {
    platform::pcx::Picture picture;
    std::string error;
    EXPECT_TRUE(sinewave_screen::read_pcx(path, picture, error)) << error;
    return picture;
}

class SinewaveRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(files_.make("qox-e2e"));
        dir_ = files_.path();
        program_run::copy_assets(dir_);
        std::string error;
        EXPECT_TRUE(assets_.load(dir_, error)) << error;
    }
    void TearDown() override { files_.remove(); }

    // Runs the built program in the copy with the script; its exit code,
    // or -1 when it did not exit by itself.
    int run(const std::string& script) {
        return program_run::run(dir_, QOX_SINEWAVE, "sinewave", script);
    }
    std::string output() const { return program_run::output(dir_); }
    platform::pcx::Picture snap(const char* name) const { return read_pcx(dir_ / name); }

    qox_test::TempDir files_;
    fs::path dir_;
    Assets assets_;
};

const std::string kPark = "move " + std::to_string(kParkX) + " " + std::to_string(kParkY) + "\n";

}  // namespace

TEST(SinewaveCurve, OffsetsOfTheExamples) {
    EXPECT_EQ(curve_offset(1), 5);  // 50 sin 0.1 = 4.99
    EXPECT_EQ(curve_offset(16), 50);
    EXPECT_EQ(curve_offset(47), -50);
    EXPECT_EQ(curve_offset(32), -3);
    EXPECT_EQ(curve_offset(256), 23);
}

TEST_F(SinewaveRun, StartsWithItsWindowAndCurveAndEndsOnEsc) {
    const int code = run(kPark + "snap start.pcx\ntype a\nwait 600\nsnap after_key.pcx\nkey esc\n");
    EXPECT_EQ(code, 0) << output();
    EXPECT_NE(output().find("Reading Theme Data \n"), std::string::npos) << output();

    const ExpectedScreen want = expected_screen(assets_, kWinX, kWinY);
    const auto start = snap("start.pcx");
    EXPECT_EQ(want.compare(start), "");
    // The example points of the curve, in colour 15.
    const auto at = [&](int x, int y) { return start.pixels[static_cast<std::size_t>(y * kScreenW + x)]; };
    EXPECT_EQ(at(kWinX + 20, kWinY + 100), 15);
    EXPECT_EQ(at(kWinX + 21, kWinY + 105), 15);
    EXPECT_EQ(at(kWinX + 36, kWinY + 150), 15);
    EXPECT_EQ(at(kWinX + 67, kWinY + 50), 15);
    EXPECT_EQ(at(kWinX + 52, kWinY + 97), 15);
    EXPECT_EQ(at(kWinX + 276, kWinY + 123), 15);
    EXPECT_EQ(at(kWinX + 277, kWinY + 123), assets_.win_color);

    // Another key is read and ignored.
    EXPECT_EQ(want.compare(snap("after_key.pcx")), "");
}

TEST_F(SinewaveRun, TitleBarDragMovesWindowAndCurve) {
    const int code = run("drag 200 30 300 130\n" + kPark + "snap moved.pcx\nkey esc\n");
    EXPECT_EQ(code, 0) << output();
    // Everything outside the window at its new place is the desktop again.
    EXPECT_EQ(expected_screen(assets_, kWinX + 100, kWinY + 100).compare(snap("moved.pcx")), "");
}

TEST_F(SinewaveRun, CloseBoxReleasedOutsideKeepsItRunning) {
    const int box_x = kWinX + kWinW - 12, box_y = kWinY + 13;
    const int code = run("move " + std::to_string(box_x) + " " + std::to_string(box_y) +
                         "\ndown\nmove 300 150\nup\n" + kPark + "snap open.pcx\nkey esc\n");
    EXPECT_EQ(code, 0) << output();
    EXPECT_EQ(expected_screen(assets_, kWinX, kWinY).compare(snap("open.pcx")), "");
}

TEST_F(SinewaveRun, CloseBoxClickEndsIt) {
    const int box_x = kWinX + kWinW - 12, box_y = kWinY + 13;
    const int code =
        run("click " + std::to_string(box_x) + " " + std::to_string(box_y) + "\nwait 2000\nsnap late.pcx\n");
    EXPECT_EQ(code, 0) << output();
    EXPECT_FALSE(fs::exists(dir_ / "late.pcx")) << "the program went on after the close box";
}

// The same program inside this process, so that the emulated PC can be
// looked at after its end.
TEST_F(SinewaveRun, EscEndsWithCodeZeroInTextMode3) {
    std::ofstream(dir_ / "esc.qs", std::ios::binary) << kPark << "key esc\n";
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    platform::dos::reset();  // drive C: is the new directory
    ::setenv("QOX_BACKEND", "headless", 1);
    ::setenv("QOX_SCRIPT", "esc.qs", 1);
    platform::reset_runtime();
    platform::heap::reset();
    vesa256::reset_state();
    const int code = sinewave::run();
    fs::current_path(previous);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(platform::error_code(), 0);
    EXPECT_EQ(platform::adapter().current_mode(), platform::kTextMode3);
    EXPECT_FALSE(vesa256::video_mode_state().GraphicsOpen);
}
