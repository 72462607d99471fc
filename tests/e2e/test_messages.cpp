// SPDX-License-Identifier: MIT
// What a user meets when a run goes wrong: the built sinewave started where
// a file is missing, headless without input, and on a display that cannot
// be opened. Each message names its cause; the run-time error line and the
// exit codes stay as programs and scripts expect them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int code = -1;
    std::string out, err;
};

std::string file_text(const fs::path& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.make("qox_messages"));
        dir_ = fs::canonical(temp_.path());
    }
    void TearDown() override { temp_.remove(); }

    void copy_assets_but(const std::string& left_out) {
        for (const auto& entry : fs::directory_iterator(QOX_ASSET_DIR))
            if (entry.is_regular_file() && entry.path().filename() != left_out)
                fs::copy_file(entry.path(), dir_ / entry.path().filename());
    }

    // The built program in dir_ with these variables set (an empty value
    // unsets one), its output kept apart.
    Outcome run(const std::vector<std::pair<std::string, std::string>>& env) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(dir_.c_str()) != 0) ::_exit(126);
            const int out = ::creat("out.txt", 0644), err = ::creat("err.txt", 0644);
            if (out < 0 || err < 0) ::_exit(126);
            ::dup2(out, 1);
            ::dup2(err, 2);
            for (const char* name : {"QOX_BACKEND", "QOX_SCRIPT", "QOX_WAV", "DISPLAY", "WAYLAND_DISPLAY"})
                ::unsetenv(name);
            for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
            // In sanitizer builds: SDL's D-Bus keeps buffers to the end.
            const char* lsan = std::getenv("LSAN_OPTIONS");
            const std::string options = std::string(lsan && *lsan ? lsan : "") + (lsan && *lsan ? ":" : "") +
                                        "suppressions=" QOX_LSAN_SUPPRESSIONS;
            ::setenv("LSAN_OPTIONS", options.c_str(), 1);
            ::execl(QOX_SINEWAVE, "sinewave", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        Outcome o;
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) o.code = WEXITSTATUS(status);
        o.out = file_text(dir_ / "out.txt");
        o.err = file_text(dir_ / "err.txt");
        return o;
    }

    qox_test::TempDir temp_;
    fs::path dir_;
};

// A file the program needs is missing: the run-time error line and code as
// ever, and before it on stderr which file, looked for where.
TEST_F(Messages, AMissingFileIsNamedBeforeTheRuntimeError) {
    struct Case {
        const char* left_out;  // "*": every asset
        std::string asked;     // the name as the program asks for it
    };
    for (const Case& c : {Case{"*", "theme.ini"}, Case{"BITMAPS.FNT", "BITMAPS.FNT"},
                          Case{"wallpaper.pcx", "wallpaper.pcx"}, Case{"NORMAL.PCX", "NORMAL.PCX"}}) {
        SCOPED_TRACE(c.left_out);
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
        if (std::string(c.left_out) != "*") copy_assets_but(c.left_out);
        std::ofstream(dir_ / "esc.qs") << "key Esc\n";
        const Outcome o = run({{"QOX_SCRIPT", "esc.qs"}});
        EXPECT_EQ(o.code, 2);
        EXPECT_TRUE(std::regex_match(o.out, std::regex("Reading Theme Data ?\nRuntime error 2 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
            << o.out;
        EXPECT_EQ(o.err, "open " + c.asked + ": file not found (looked for " + (dir_ / c.asked).string() + ")\n");
    }
}

// A name that leads to a directory or a FIFO: the cause says so, not that
// the file was looked for, and a FIFO is refused at once, not waited on
// for a writer.
TEST_F(Messages, ADirectoryOrAFifoWhereAFileShouldBeIsSaidToBeOne) {
    for (const bool fifo : {false, true}) {
        for (const char* name : {"theme.ini", "BITMAPS.FNT", "wallpaper.pcx", "NORMAL.PCX"}) {
            SCOPED_TRACE(std::string(name) + (fifo ? " as a FIFO" : " as a directory"));
            for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
            copy_assets_but(name);
            if (fifo) {
                ASSERT_EQ(::mkfifo((dir_ / name).c_str(), 0644), 0);
            } else {
                fs::create_directory(dir_ / name);
            }
            std::ofstream(dir_ / "esc.qs") << "key Esc\n";
            const Outcome o = run({{"QOX_SCRIPT", "esc.qs"}});
            EXPECT_EQ(o.code, 5);
            EXPECT_EQ(o.err, "open " + std::string(name) + ": access denied: it is " +
                                 (fifo ? "a FIFO" : "a directory") + ", not a file (" + (dir_ / name).string() + ")\n");
        }
    }
}

// The script named by QOX_SCRIPT a FIFO: refused as a script that cannot
// be read (125), before the program starts.
TEST_F(Messages, AScriptThatIsAFifoIsRefused) {
    copy_assets_but("");
    ASSERT_EQ(::mkfifo((dir_ / "steps.qs").c_str(), 0644), 0);
    const Outcome o = run({{"QOX_SCRIPT", "steps.qs"}});
    EXPECT_EQ(o.code, 125);
    EXPECT_NE(o.err.find("steps.qs: cannot read the script: it is a FIFO, not a file"), std::string::npos) << o.err;
}

// theme.ini saved with Unix line ends reads as one line: the message says
// so rather than that Res names no mode.
TEST_F(Messages, AThemeWithLfLineEndsIsToldToBeSavedWithCrLf) {
    copy_assets_but("theme.ini");
    std::ofstream(dir_ / "theme.ini", std::ios::binary) << "BKColor=7\nRes=1\n";
    std::ofstream(dir_ / "esc.qs") << "key Esc\n";
    const Outcome o = run({{"QOX_SCRIPT", "esc.qs"}});
    EXPECT_EQ(o.code, 78);
    EXPECT_NE(o.out.find("theme.ini: the file's line ends are LF only, so it reads as one line and Res=0 names no "
                         "screen mode; save it with CR LF.\n"),
              std::string::npos)
        << o.out;
}

// A recording that cannot be made where it is asked for says why, not that
// an existing file is not there.
TEST_F(Messages, ARecordingThatCannotBeMadeSaysWhy) {
    copy_assets_but("");
    std::ofstream(dir_ / "esc.qs") << "key Esc\n";
    const Outcome o = run({{"QOX_SCRIPT", "esc.qs"}, {"QOX_WAV", "/proc/self/mem"}});
    EXPECT_EQ(o.code, 123);
    EXPECT_EQ(o.err, "sinewave: QOX_WAV=/proc/self/mem cannot be written: no file can be made beside it, in "
                     "/proc/self: No such file or directory.\n");
}

TEST_F(Messages, HeadlessWithoutAScriptSaysThereIsNoInput) {
    copy_assets_but("");
    const Outcome o = run({{"QOX_BACKEND", "headless"}});
    EXPECT_EQ(o.code, 124);
    EXPECT_NE(o.out.find("No input (headless without an input script)"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("script ended"), std::string::npos) << o.out;
}

TEST_F(Messages, ADisplayThatCannotBeOpenedIsNamedWithTheReason) {
    copy_assets_but("");
    int n = 4321;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) ++n;
    const std::string display = ":" + std::to_string(n);
    const Outcome o = run({{"QOX_BACKEND", "sdl"}, {"DISPLAY", display}, {"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(o.code, 123);
#ifdef QOX_HAVE_SDL
    EXPECT_NE(o.err.find("sinewave: the X display DISPLAY=" + display +
                         " could not be opened: no X server listens there (/tmp/.X11-unix/X" +
                         std::to_string(n) + " does not exist)"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("set DISPLAY"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("XDG_RUNTIME_DIR"), std::string::npos) << "the window system's own noise: " << o.err;
#elif defined(QOX_SDL_LEFT_OUT)
    EXPECT_NE(o.err.find("built without the desktop backend"), std::string::npos) << o.err;
#endif
    EXPECT_EQ(o.err.find("was not found"), std::string::npos) << o.err;
}

}  // namespace
