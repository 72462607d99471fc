// SPDX-License-Identifier: MIT
// keyboard end to end: the built program under the headless backend and an
// input script, in a copy of the asset directory, with the speaker recorded
// (QOX_WAV). The tones are measured in the recording; the snaps are compared
// with screens computed from the drawing rules.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demos/keyboard.h"
#include "graphics/vesa256.h"
#include "platform/dos/heap.h"
#include "platform/dos/runtime.h"
#include "platform/formats/pcx_codec.h"
#include "platform/hardware/machine.h"
#include "platform/hardware/speaker.h"
#include "platform/hardware/vbe_adapter.h"
#include "tests/e2e/keyboard_screen.h"
#include "tests/e2e/program_run.h"
#include "tests/e2e/tone_analysis.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using keyboard_screen::State;
using tone_analysis::Tone;

// Where the scripts park the pointer before a snap, on the desktop.
constexpr int kParkX = 600, kParkY = 400;

// Screen points of the window at (2, 2).
std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
std::string on_button() { return at(62, 44); }
std::string off_button() { return at(62, 74); }
std::string field() { return at(180, 74); }
std::string key(int i) { return at(2 + keyboard_screen::key_x(i) + 9, 177); }
std::string click(const std::string& point) { return "click " + point + "\n"; }
const std::string kPark = "move " + at(kParkX, kParkY) + "\n";

// The window at (x, y) with these texts in its label and its field.
State shows(std::string label, std::string field = {}, int x = keyboard_screen::kWinX, int y = keyboard_screen::kWinY) {
    State s;
    s.x = x;
    s.y = y;
    s.label = std::move(label);
    s.field = std::move(field);
    return s;
}

struct Expected {
    double hz;
    double min_length_ms;
};

class KeyboardRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.make("qox_e2e"));
        dir_ = temp_.path();
        program_run::copy_assets(dir_);
        std::string error;
        EXPECT_TRUE(assets_.load(dir_, error)) << error;
    }
    void TearDown() override { temp_.remove(); }

    // Runs the built program in the copy with the script, recording the
    // speaker to tones.wav; its exit code, or -1 when it did not exit.
    int run(const std::string& script) {
        return program_run::run(dir_, QOX_KEYBOARD, "keyboard", script, "tones.wav");
    }
    std::string output() const { return program_run::output(dir_); }

    // The program inside this process, so that the emulated PC can be
    // looked at after its end. No recording.
    int run_here(const std::string& script) {
        std::ofstream(dir_ / "here.qs", std::ios::binary) << script;
        const fs::path previous = fs::current_path();
        fs::current_path(dir_);
        ::setenv("QOX_BACKEND", "headless", 1);
        ::setenv("QOX_SCRIPT", "here.qs", 1);
        ::unsetenv("QOX_WAV");
        platform::reset_runtime();
        platform::heap::reset();
        vesa256::reset_state();
        const int code = keyboard::run();
        fs::current_path(previous);
        return code;
    }

    tone_analysis::Recording recording() {
        tone_analysis::Recording rec;
        std::string error;
        EXPECT_TRUE(tone_analysis::read_wav(dir_ / "tones.wav", rec, error)) << error;
        return rec;
    }

    // The tones of the recording, in order, each within 1% of its
    // frequency and at least as long as given; returns them.
    std::vector<Tone> expect_tones(const std::vector<Expected>& expected) {
        const std::vector<Tone> found = tone_analysis::tones(recording());
        const std::string seen = tone_analysis::describe(found);
        EXPECT_EQ(found.size(), expected.size()) << "tones:" << seen;
        for (std::size_t k = 0; k < std::min(found.size(), expected.size()); ++k) {
            EXPECT_NEAR(found[k].hz, expected[k].hz, 0.01 * expected[k].hz) << "tone " << k << ", tones:" << seen;
            EXPECT_GE(found[k].length_ms, expected[k].min_length_ms) << "tone " << k << ", tones:" << seen;
        }
        return found;
    }
    // Silence from the end of the last tone to the end of the recording.
    double trailing_silence_ms(const std::vector<Tone>& found) {
        const double total = tone_analysis::length_ms(recording());
        return found.empty() ? total : total - found.back().end_ms();
    }

    void expect_screen(const char* snap, const State& state) {
        platform::pcx::Picture picture;
        std::string error;
        ASSERT_TRUE(sinewave_screen::read_pcx(dir_ / snap, picture, error)) << error;
        EXPECT_EQ(keyboard_screen::expected_screen(assets_, state, kParkX, kParkY).compare(picture), "") << snap;
    }

    qox_test::TempDir temp_;
    fs::path dir_;
    sinewave_screen::Assets assets_;
};

}  // namespace

TEST_F(KeyboardRun, StartsWithTheWindowAndItsChildrenAndEndsOnEsc) {
    const int code = run(kPark + "snap start.pcx\ntype a\nwait 2000\nsnap after_key.pcx\nkey esc\n");
    ASSERT_EQ(code, 0) << output();
    EXPECT_NE(output().find("Reading Theme Data \n"), std::string::npos) << output();
    expect_screen("start.pcx", State{});
    expect_screen("after_key.pcx", State{});  // another key is read and ignored
    expect_tones({});
}

TEST_F(KeyboardRun, OffModeKeySoundsWhileHeldOnTheKey) {
    // Key 10 held and released; then held and slid off the key onto the
    // window before the release.
    const int code = run("move " + key(10) + "\ndown\nsleep 400\nup\n" + kPark + "sleep 300\nsnap held.pcx\n" +
                         "move " + key(10) + "\ndown\nsleep 300\nmove " + at(196, 120) +
                         "\nsleep 300\nup\nsleep 300\n" + kPark + "snap slid.pcx\nkey esc\n");
    ASSERT_EQ(code, 0) << output();
    const std::vector<Tone> found = expect_tones({{660, 350}, {660, 250}});
    if (found.size() == 2) {
        EXPECT_GE(found[1].start_ms - found[0].end_ms(), 250) << "silent after the release";
        EXPECT_LE(found[1].length_ms, 520) << "silent once the pointer left the key, not 600 ms on";
    }
    EXPECT_GE(trailing_silence_ms(found), 500);
    expect_screen("held.pcx", shows("660Hz"));
    expect_screen("slid.pcx", shows("660Hz"));
}

TEST_F(KeyboardRun, OnFirstShowsAndSoundsTheStartFrequency) {
    const int code = run(click(on_button()) + "sleep 400\n" + kPark + "snap on.pcx\nkey esc\n");
    ASSERT_EQ(code, 0) << output();
    expect_tones({{10000, 350}});
    expect_screen("on.pcx", shows("10000Hz"));
}

TEST_F(KeyboardRun, OnModeKeysLatchUntilOff) {
    const int code = run(click(on_button()) + "sleep 100\n" + click(key(30)) + "sleep 400\n" + kPark +
                         "snap key30.pcx\n" + click(key(1)) + "sleep 400\n" + kPark + "snap key1.pcx\n" +
                         click(off_button()) + "sleep 400\nkey esc\n");
    ASSERT_EQ(code, 0) << output();
    const std::vector<Tone> found = expect_tones({{10000, 50}, {66 * 30, 350}, {66, 350}});
    EXPECT_GE(trailing_silence_ms(found), 300) << "Off silences it";
    expect_screen("key30.pcx", shows("1980Hz"));
    expect_screen("key1.pcx", shows("66Hz"));
}

TEST_F(KeyboardRun, TypedFrequencyShowsInOffModeAndSoundsInOnMode) {
    struct Case {
        const char* what;
        std::string before;
        std::vector<Expected> tones;
    };
    const Case cases[] = {
        {"Off mode", "", {}},
        {"On mode", click(on_button()) + "sleep 200\n", {{10000, 150}, {440, 350}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int code = run(c.before + click(field()) + "type 440\nkey enter\nsleep 400\n" + kPark +
                             "snap typed.pcx\nkey esc\n");
        ASSERT_EQ(code, 0) << output();
        expect_tones(c.tones);
        expect_screen("typed.pcx", shows("440Hz", "440"));
    }
}

TEST_F(KeyboardRun, NonNumberShowsZeroAndLeavesTheToneSounding) {
    const int code = run(click(on_button()) + "sleep 100\n" + click(key(10)) + "sleep 200\n" + click(field()) +
                         "type 12x\nkey enter\nsleep 400\n" + kPark + "snap typed.pcx\nkey esc\n");
    ASSERT_EQ(code, 0) << output();
    const std::vector<Tone> found = expect_tones({{10000, 0}, {660, 550}});
    EXPECT_LT(trailing_silence_ms(found), 50) << "660 Hz to the end";
    expect_screen("typed.pcx", shows("0Hz", "12x"));
}

TEST_F(KeyboardRun, TitleBarDragMovesEveryChild) {
    const int code = run("drag 200 12 250 62\n" + kPark + "snap moved.pcx\n" + click(at(62 + 50, 44 + 50)) +
                         "sleep 300\n" + kPark + "snap moved_on.pcx\nkey esc\n");
    ASSERT_EQ(code, 0) << output();
    expect_screen("moved.pcx", shows("1000Hz", "", 52, 52));
    // "On" at its new place answers.
    expect_screen("moved_on.pcx", shows("10000Hz", "", 52, 52));
    expect_tones({{10000, 250}});
}

TEST_F(KeyboardRun, TheToneStopsWhenTheProgramEnds) {
    struct Case {
        const char* what;
        std::string script;
        int code;
    };
    const Case cases[] = {
        {"Esc", click(on_button()) + click(key(30)) + "wait 1000\nkey esc\n", 0},
        {"the close box", click(on_button()) + "wait 1000\nclick 600 15\n", 0},
        // move.pcx goes away once the tone sounds (the snap says when), so
        // the press on the title bar stops the program with run-time error 2.
        {"a run-time error",
         click(on_button()) + "snap sounding.pcx\nsleep 1000\nmove 200 12\ndown\nwait 1000\nup\nwait 1000\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::thread remover;
        if (c.code == 2)
            remover = std::thread([this] {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!fs::exists(dir_ / "sounding.pcx") && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                fs::remove(dir_ / "move.pcx");
            });
        EXPECT_EQ(run_here(c.script), c.code);
        if (remover.joinable()) remover.join();
        EXPECT_EQ(platform::error_code(), c.code);
        EXPECT_EQ(platform::speaker().frequency_hz(), 0u);
        EXPECT_NE(platform::speaker().divisor(), 0) << "a tone was sounding";
        EXPECT_EQ(platform::adapter().current_mode(), platform::kTextMode3);
    }
}

TEST_F(KeyboardRun, NegativeFrequencyGoesToTheSpeakerAsItsUnsigned16BitNumber) {
    EXPECT_EQ(run_here(click(on_button()) + click(field()) + "type -1000\nkey enter\nwait 1000\n" + kPark +
                       "snap negative.pcx\nkey esc\n"),
              0);
    EXPECT_EQ(platform::speaker().divisor(), 1193181 / 64536);
    expect_screen("negative.pcx", shows("-1000Hz", "-1000"));
}
