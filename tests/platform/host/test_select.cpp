// SPDX-License-Identifier: MIT
#include "platform/host/select.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/bios/keyboard.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/machine.h"
#include "platform/host/headless/headless_backend.h"
#include "platform/power_on.h"
#include "power_on.h"
#include "temp_dir.h"

namespace platform::host {
namespace {

// Checks how a set of backend, script, display, sound and recording settings becomes either a
// backend to run on or a refusal with an exit code and a message. The tests fill a
// BackendEnvironment by hand and pass it to select_backend with the program name "prog", which
// starts many of the expected messages. Script files go into a temporary directory that lives as
// long as one test. The last test goes a step further: it installs the backend it was given and
// runs a polling program on it until the script ends.
class SelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        qox_test::power_on();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs with dir_ unset.
        ASSERT_TRUE(files_.make("qox-select"));
        dir_ = files_.path();
    }
    void TearDown() override {
        // A test may have installed a backend of its own with set_backend; powering on again puts
        // the default one back before the script directory goes.
        qox_test::power_on();
        files_.remove();
    }
    std::string file(const std::string& name, const std::string& text) const {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is used.
        std::ofstream(path) << text;
        return path;
    }
    qox_test::TempDir files_;
    std::filesystem::path dir_;
};

TEST_F(SelectTest, ChoiceFollowsTheEnvironment) {
    const std::string script = file("ok.qs", "key Esc\n");
    struct Case {
        const char* name;
        BackendEnvironment env;
        const char* backend;  // nullptr: refused
        int code;
        std::string message_start;
    };
    // A row names only the fields it sets and the others keep their defaults. The call to file()
    // for bad.qs runs while the table is built, so that script exists before the loop; its second
    // line is the bad one, hence ":2:". In contrast none.qs is never written, and the directory
    // "no" is never made, so x.wav cannot be opened in it.
    const Case cases[] = {
        {"script alone", {.script = script}, "headless", 0, ""},
        {"script beats a display", {.script = script, .display = true}, "headless", 0, ""},
        {"headless without input", {.backend = "headless"}, "headless", 0, ""},
        {"nothing to run on", {}, nullptr, kExitNoBackend, "prog: there is no display to show the program on.\n"},
        {"unknown backend", {.backend = "vga"}, nullptr, kExitNoBackend,
         "prog: QOX_BACKEND=vga is not a backend (headless, sdl or web)."},
        {"script for sdl", {.backend = "sdl", .script = script}, nullptr, kExitNoBackend,
         "prog: QOX_SCRIPT is played by the headless backend only"},
        {"web outside the browser", {.backend = "web"}, nullptr, kExitNoBackend,
         "prog: the web backend runs in the browser build only"},
        {"script for web", {.backend = "web", .script = script}, nullptr, kExitNoBackend,
         "prog: QOX_SCRIPT is played by the headless backend only"},
        {"bad script", {.script = file("bad.qs", "key Esc\nfly 3\n")}, nullptr, kExitBadScript,
         (dir_ / "bad.qs").string() + ":2: unknown command 'fly'"},
        {"missing script", {.script = (dir_ / "none.qs").string()}, nullptr, kExitBadScript,
         (dir_ / "none.qs").string() + ": cannot read the script: "},
        {"unwritable wav", {.backend = "headless", .wav = (dir_ / "no" / "x.wav").string()}, nullptr,
         kExitNoBackend, "prog: QOX_WAV="},
        {"recording a script run", {.script = script, .record = (dir_ / "r.qs").string()}, nullptr, kExitNoBackend,
         "prog: QOX_RECORD records the desktop backend's input only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BackendSelection s = select_backend(c.env, "prog");
        if (c.backend) {
            // Must be fatal: the next line calls through the pointer.
            ASSERT_TRUE(s.backend);
            EXPECT_STREQ(s.backend->name(), c.backend);
        } else {
            EXPECT_FALSE(s.backend);
            EXPECT_EQ(s.exit_code, c.code);
        }
        // rfind with position 0 can match only at the very start, so this is a prefix test. A row
        // gives just the part it pins down, such as the text up to "cannot read the script: ".
        EXPECT_EQ(s.message.rfind(c.message_start, 0), 0u) << s.message;
    }
}

// A text program shows nothing in graphics: it needs no display to run,
// and a recording of its speaker is made headless even beside a display.
TEST_F(SelectTest, TextProgramsRunHeadlessWithoutADisplayOrForARecording) {
    const std::string wav = (dir_ / "t.wav").string();
    struct Case {
        const char* name;
        BackendEnvironment env;
        const char* backend;  // nullptr: refused
    };
    // With nothing set, the default program kind is refused in the test above, while kText gets
    // the headless backend. The kind does not excuse a wrong backend name, which is still refused.
    const Case cases[] = {
        {"nothing set", {}, "headless"},
        {"a recording beside a display", {.wav = wav, .display = true}, "headless"},
        {"headless asked for", {.backend = "headless"}, "headless"},
        {"an unknown backend", {.backend = "vga"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BackendSelection s = select_backend(c.env, "prog", ProgramKind::kText);
        if (c.backend) {
            ASSERT_TRUE(s.backend);
            EXPECT_STREQ(s.backend->name(), c.backend);
            EXPECT_EQ(s.message, "");
        } else {
            EXPECT_FALSE(s.backend);
            EXPECT_EQ(s.exit_code, kExitNoBackend);
        }
    }
    // With a display, the sound card where SDL opens; else silence, said.
    const BackendSelection s = select_backend({.display = true}, "prog", ProgramKind::kText);
    ASSERT_TRUE(s.backend);
    // The outcome depends on the machine, so both are accepted, but headless must come with the
    // notice about sound. The std::string makes this a comparison of text, not of two pointers.
    if (std::string(s.backend->name()) != "sdl") {
        EXPECT_STREQ(s.backend->name(), "headless");
        EXPECT_NE(s.message.find("prog: running without sound."), std::string::npos) << s.message;
    }
}

TEST_F(SelectTest, EveryMalformedLineIsReported) {
    // The good line between two bad ones shows that reading goes on after an error and that good
    // lines count too: the errors are at 1 and 3.
    const std::string path = file("two.qs", "oops\nkey Esc\nmove 1\n");
    const BackendSelection s = select_backend({.script = path}, "prog");
    EXPECT_EQ(s.exit_code, kExitBadScript);
    EXPECT_EQ(s.message, path + ":1: unknown command 'oops' (move, motion, down, up, click, drag, key, type, wait, sleep, snap)\n" +
                             path + ":3: usage: move X Y");
}

#ifndef QOX_HAVE_SDL
TEST_F(SelectTest, DisplayWithoutSdlInTheBuildSaysWhatToDo) {
    // A display alone and SDL asked for by name must both be refused, and the message must offer
    // the way to run without a display.
    for (const BackendEnvironment& env : {BackendEnvironment{.display = true}, BackendEnvironment{.backend = "sdl"}}) {
        const BackendSelection s = select_backend(env, "prog");
        EXPECT_FALSE(s.backend);
        EXPECT_EQ(s.exit_code, kExitNoBackend);
        EXPECT_NE(s.message.find("QOX_SCRIPT=FILE"), std::string::npos) << s.message;
    }
}
#endif

TEST_F(SelectTest, ScriptedBackendPlaysItAndEndsAProgramThatKeepsPolling) {
    BackendSelection s = select_backend({.script = file("k.qs", "type ab\n")}, "prog");
    ASSERT_TRUE(s.backend);
    set_backend(std::move(s.backend));
    std::string keys;
    // Capture starts before the run, because the notice that the script ended is printed during
    // it.
    console::begin_capture();
    // The program never returns by itself. It takes 'a' and 'b', then keeps polling with no input
    // left, and run_program comes back with kExitInputExhausted. keys is captured by reference, so
    // what was read outlives the program's end.
    const int code = run_program([&] {
        for (;;)
            if (key_pressed()) keys += static_cast<char>(read_key());
    });
    const std::string out = console::end_capture();
    EXPECT_EQ(keys, "ab");
    EXPECT_EQ(code, kExitInputExhausted);
    EXPECT_EQ(out, "Input script ended while the program still polls for input.\n");
}

}  // namespace
}  // namespace platform::host
