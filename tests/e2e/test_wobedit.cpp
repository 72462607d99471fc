// SPDX-License-Identifier: MIT
// WOBEdit end to end: the built program under the headless backend and an
// input script, in a copy of the asset directory; its snaps, screen shot
// and icon files compared with what the drawing rules and the file layout
// give.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "demos/wob.h"
#include "demos/wobedit.h"
#include "graphics/vesa256.h"
#include "platform/dos/runtime.h"
#include "platform/formats/pcx_codec.h"
#include "platform/hardware/machine.h"
#include "platform/hardware/vbe_adapter.h"
#include "tests/e2e/program_run.h"
#include "tests/e2e/wobedit_screen.h"
#include "tests/power_on.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using namespace wobedit_screen;
using qox::wob::Icon;

// Where the scripts park the pointer before a snap, off the window.
constexpr int kParkX = 600, kParkY = 450;

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
std::string click(int x, int y) { return "click " + at(x, y) + "\n"; }
std::string drag(int x1, int y1, int x2, int y2) { return "drag " + at(x1, y1) + " " + at(x2, y2) + "\n"; }
const std::string kPark = "move " + at(kParkX, kParkY) + "\n";

// The script's hand on an editor whose window is at (wx, wy).
struct Hand {
    int wx = 20, wy = 20;
    // The middle of cell (x, y).
    std::string cell(int x, int y) const { return click(wx + 10 + 10 * x, wy + 55 + 10 * y); }
    std::string drag_cells(int x1, int y1, int x2, int y2) const {
        return drag(wx + 10 + 10 * x1, wy + 55 + 10 * y1, wx + 10 + 10 * x2, wy + 55 + 10 * y2);
    }
    // The middle of colour k's swatch in palette column c, where no later
    // swatch covers it.
    std::string colour(int c, int k) const {
        const int row = c == 1 ? k : k - 50 * (c - 1) + 1;
        return click(wx + (c == 1 ? 402 : 397 + 5 * c), wy + 52 + 5 * row);
    }
    // File, then item i of the list (rows of 15 below the title box).
    std::string menu(int i) const {
        const int x = wx + 30, y = wy + 45 + 15 * i + 7;
        return click(wx + 20, wy + 37) + "move " + at(x, y) + "\n" + click(x, y);
    }
    // The input box's field, the name, Enter and Ok.
    static std::string input(const std::string& name) {
        return click(300, 250) + "type " + name + "\nkey Enter\n" + click(250, 282);
    }
};

class WobEditRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(files_.make("qox-wobedit"));
        dir_ = files_.path();
        program_run::copy_assets(dir_);
        std::string error;
        EXPECT_TRUE(assets_.load(dir_, error)) << error;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir_ / "ro", fs::perms::owner_all, ignored);
        files_.remove();
    }

    // Runs the built program in the copy with the script; its exit code, or
    // -1 when it did not exit by itself. file_limit > 0 lets no file of the
    // program grow beyond that many bytes: a disk that fills up, or, with
    // size_signal, a shell's ulimit -f, whose SIGXFSZ would end it.
    int run(const std::string& script, rlim_t file_limit = 0, bool size_signal = false) {
        return program_run::run(dir_, QOX_WOBEDIT, "WOBEdit", script, nullptr, [file_limit, size_signal] {
            if (file_limit > 0) {
                std::signal(SIGXFSZ, size_signal ? SIG_DFL : SIG_IGN);
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = file_limit;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
        });
    }
    // The names in the run directory, but the script and the output.
    std::vector<std::string> names(const fs::path& sub = {}) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_ / sub)) {
            const std::string n = e.path().filename().string();
            if (n != "run.qs" && n != "out.txt") out.push_back(n);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string output() const { return program_run::output(dir_); }
    // The same program inside this process, so that its state and the
    // emulated PC can be looked at after its end; its exit code.
    int run_here(const std::string& script) {
        std::ofstream(dir_ / "here.qs", std::ios::binary) << script;
        const fs::path previous = fs::current_path();
        fs::current_path(dir_);
        ::setenv("QOX_BACKEND", "headless", 1);
        ::setenv("QOX_SCRIPT", "here.qs", 1);
        qox_test::power_on<vesa256::reset_state>();  // the drives too: C: is here
        const int code = qox::wobedit::run();
        fs::current_path(previous);
        return code;
    }
    platform::pcx::Picture picture(const std::string& name) const {
        platform::pcx::Picture p;
        std::string error;
        EXPECT_TRUE(read_pcx(dir_ / name, p, error)) << error;
        return p;
    }
    // The snap against the editor in state v with the pointer parked.
    std::string compare(const std::string& snap, const View& v) const {
        return expected_screen(assets_, v, kParkX, kParkY).compare(picture(snap));
    }

    qox_test::TempDir files_;
    fs::path dir_;
    Assets assets_;
};

// The icon after each stage of the long run below.
struct Stages {
    Icon painted, overpainted, moved;
};

Stages stages() {
    Stages s;
    Icon& p = s.painted;
    for (int x = 1; x <= 5; ++x) p.at(x, 1) = 1;  // the drag
    p.at(4, 3) = 1;                               // an outline column
    p.at(7, 4) = 1;                               // an outline row
    p.at(10, 10) = 137;
    s.overpainted = p;
    for (int x = 1; x <= 3; ++x) s.overpainted.at(x, 1) = 137;
    s.overpainted.at(32, 32) = 137;
    s.moved = p;  // opened again
    s.moved.at(3, 3) = 5;
    return s;
}

}  // namespace

// Paint, pick, save, New, paint over, open, screen shot, move, resize, Exit:
// one session, snapped after each stage.
TEST_F(WobEditRun, ASessionFromPaintingToExit) {
    const Hand at_start;
    const Hand moved{70, 50};
    std::string script = kPark + "snap start.pcx\n";
    // Colour 1 from column 1; a drag across five cells; presses on the
    // outline column of cell (4, 3) and the outline row of cell (7, 4); one
    // left of the grid and one above it, which paint nothing.
    script += at_start.colour(1, 1) + at_start.drag_cells(1, 1, 5, 1);
    script += click(65, 105) + click(95, 110) + click(34, 105) + click(40, 79);
    // Colour 137 from column 3, its number drawn, and one more cell.
    script += at_start.colour(3, 137) + at_start.cell(10, 10) + kPark + "snap painted.pcx\n";
    // Save through the input box; New; paint over; open again.
    script += at_start.menu(3) + Hand::input("ICON.WOB") + kPark + "snap saved.pcx\n";
    script += at_start.menu(0) + kPark + "snap new.pcx\n";
    script += at_start.drag_cells(1, 1, 3, 1) + at_start.cell(32, 32) + kPark + "snap overpainted.pcx\n";
    script += at_start.menu(1) + Hand::input("icon.wob") + kPark + "snap opened.pcx\n";
    script += at_start.menu(4);
    // The window dragged 50 right and 30 down, a colour picked and a cell
    // painted at the new place; then resized by 22 both ways.
    script += drag(200, 30, 250, 60) + moved.colour(1, 5) + moved.cell(3, 3) + kPark + "snap moved.pcx\n";
    script += drag(568, 448, 590, 470) + kPark + "snap resized.pcx\n";
    script += moved.menu(6) + "wait 2000\nsnap late.pcx\n";

    ASSERT_EQ(run(script), 0) << output();
    const Stages s = stages();
    View v;
    EXPECT_EQ(compare("start.pcx", v), "") << "1024 black cells outlined in 15, colour box 0";
    v.icon = s.painted;
    v.colour = 137;
    v.number = 137;
    EXPECT_EQ(compare("painted.pcx", v), "");
    v.number = -1;
    EXPECT_EQ(compare("saved.pcx", v), "");
    EXPECT_EQ(file_bytes(dir_ / "ICON.WOB"), qox::wob::encode_file(s.painted));
    EXPECT_EQ(compare("new.pcx", v), "") << "New leaves the icon as it is";
    v.icon = s.overpainted;
    EXPECT_EQ(compare("overpainted.pcx", v), "");
    v.icon = s.painted;
    EXPECT_EQ(compare("opened.pcx", v), "") << "the icon as it was saved";
    EXPECT_EQ(expected_screen(assets_, v, -1, -1).compare(picture("WOBEDIT.pcx")), "")
        << "the screen shot shows the window, without the menu list and the pointer";

    View after_move = v;
    after_move.x = 70;
    after_move.y = 50;
    after_move.icon = s.moved;
    after_move.colour = 5;
    after_move.number = 5;
    EXPECT_EQ(compare("moved.pcx", after_move), "");
    after_move.width = 522;
    after_move.height = 422;
    after_move.number = -1;
    EXPECT_EQ(compare("resized.pcx", after_move), "");
    EXPECT_FALSE(fs::exists(dir_ / "late.pcx")) << "Exit ended the program";
}

// The user's own ends keep nothing, though the icon was painted.
TEST_F(WobEditRun, EscTheCloseBoxAndExitEndIt) {
    const Hand hand;
    const std::string endings[] = {"key Esc\n", click(20 + 500 - 12, 20 + 13), hand.menu(6)};
    for (const std::string& end : endings) {
        SCOPED_TRACE(end);
        EXPECT_EQ(run(hand.cell(4, 4) + kPark + "key a\n" + end + "wait 2000\nsnap late.pcx\n"), 0) << output();
        EXPECT_FALSE(fs::exists(dir_ / "late.pcx"));
        EXPECT_FALSE(fs::exists(dir_ / "RESCUE.WOB"));
        EXPECT_EQ(output().find("unsaved"), std::string::npos) << output();
    }
}

// Esc typed while the Save box is open, then Cancel: the key stays in the
// box, the editor goes on with its icon, and "Exit" ends it.
TEST_F(WobEditRun, EscInTheSaveBoxDoesNotEndTheEditor) {
    const Hand hand;
    const std::string script = hand.colour(1, 9) + hand.cell(2, 2) + hand.menu(3) + "key Esc\n" + click(360, 282) +
                               "wait 600\n" + kPark + "snap after.pcx\n" + hand.menu(6) + "wait 2000\nsnap late.pcx\n";
    ASSERT_EQ(run(script), 0) << output();
    View v;
    v.icon.at(2, 2) = 9;
    v.colour = 9;
    EXPECT_EQ(compare("after.pcx", v), "") << "the editor, its icon unchanged";
    EXPECT_FALSE(fs::exists(dir_ / "late.pcx")) << "Exit ended it";
}

namespace {

// The rescue's line on standard error for a file in the run directory.
std::string kept_in(const fs::path& dir, const std::string& name) {
    return "WOBEdit: the unsaved icon is kept in " + name + " (" + (dir / name).string() + ")\n";
}

const std::regex kRuntimeError2("Runtime error 2 at [0-9A-F]{4}:[0-9A-F]{4}\\.");

}  // namespace

// A mistyped name in Open ends the editor with run-time error 2 as ever; the
// painted icon is in RESCUE.WOB, which Open reads back. Painted on and
// ended so again, it goes to the next free name; opened and ended so with
// nothing changed, nothing is written.
TEST_F(WobEditRun, AMistypedOpenKeepsThePaintedIconInARescueFile) {
    const Hand hand;
    Icon painted;
    for (int x = 1; x <= 5; ++x) painted.at(x, 1) = 1;
    painted.at(10, 10) = 137;
    const std::string mistyped = hand.menu(1) + Hand::input("NOSUCH.WOB") + "wait 2000\n";
    EXPECT_EQ(run(hand.colour(1, 1) + hand.drag_cells(1, 1, 5, 1) + hand.colour(3, 137) + hand.cell(10, 10) + mistyped),
              2);
    EXPECT_TRUE(std::regex_search(output(), kRuntimeError2)) << output();
    EXPECT_NE(output().find(kept_in(dir_, "RESCUE.WOB")), std::string::npos) << output();
    EXPECT_EQ(file_bytes(dir_ / "RESCUE.WOB"), qox::wob::encode_file(painted));

    // Opened again and painted on: the next failure takes RESCUE1.WOB.
    Icon repainted = painted;
    repainted.at(32, 32) = 137;
    EXPECT_EQ(run(hand.menu(1) + Hand::input("rescue.wob") + kPark + "snap opened.pcx\n" + hand.colour(3, 137) +
                  hand.cell(32, 32) + mistyped),
              2);
    View v;
    v.icon = painted;
    EXPECT_EQ(compare("opened.pcx", v), "") << "the rescued icon opened";
    EXPECT_NE(output().find(kept_in(dir_, "RESCUE1.WOB")), std::string::npos) << output();
    EXPECT_EQ(file_bytes(dir_ / "RESCUE.WOB"), qox::wob::encode_file(painted)) << "never replaced";
    EXPECT_EQ(file_bytes(dir_ / "RESCUE1.WOB"), qox::wob::encode_file(repainted));

    // Opened and not changed, or saved and not changed since: nothing to keep.
    const std::string unchanged[] = {hand.menu(1) + Hand::input("RESCUE1.WOB") + mistyped,
                                     hand.cell(7, 7) + hand.menu(3) + Hand::input("SAVED.WOB") + mistyped};
    for (const std::string& script : unchanged) {
        EXPECT_EQ(run(script), 2);
        EXPECT_TRUE(std::regex_search(output(), kRuntimeError2)) << output();
        EXPECT_EQ(output().find("unsaved"), std::string::npos) << output();
        EXPECT_FALSE(fs::exists(dir_ / "RESCUE2.WOB"));
    }
}

// Ended by SIGTERM, SIGINT or SIGHUP after painting: exit 128 + the signal
// and the icon in the next free rescue file.
TEST_F(WobEditRun, ASignalKeepsThePaintedIconInARescueFile) {
    const Hand hand;
    Icon painted;
    painted.at(6, 6) = 4;
    struct Case {
        int signal;
        int code;
        const char* file;
    };
    const Case cases[] = {{SIGTERM, 143, "RESCUE.WOB"}, {SIGINT, 130, "RESCUE1.WOB"}, {SIGHUP, 129, "RESCUE2.WOB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        fs::remove(dir_ / "painted.pcx");
        const int signal = c.signal;
        // The signal comes from a watcher once the painted snap is written;
        // the script then only waits.
        const int code = program_run::run(dir_, QOX_WOBEDIT, "WOBEdit",
                                          hand.colour(1, 4) + hand.cell(6, 6) + "snap painted.pcx\nsleep 20000\n",
                                          nullptr, [signal] {
                                              const pid_t program = ::getpid();
                                              if (::fork() != 0) return;
                                              for (int i = 0; i < 2000 && ::access("painted.pcx", F_OK) != 0; ++i)
                                                  ::usleep(5000);
                                              ::kill(program, signal);
                                              ::_exit(0);
                                          });
        EXPECT_EQ(code, c.code) << output();
        EXPECT_NE(output().find(kept_in(dir_, c.file)), std::string::npos) << output();
        EXPECT_EQ(file_bytes(dir_ / c.file), qox::wob::encode_file(painted));
    }
}

// Cancel, and Ok on an empty field, touch no file.
TEST_F(WobEditRun, AnEmptyNameSavesAndOpensNothing) {
    const Hand hand;
    const std::string script = hand.colour(1, 9) + hand.cell(2, 2) + hand.menu(3) + click(360, 282) +
                               hand.menu(3) + click(250, 282) + hand.menu(1) + click(250, 282) + kPark +
                               "snap after.pcx\nkey Esc\n";
    std::vector<std::string> files = names();
    files.push_back("after.pcx");
    std::sort(files.begin(), files.end());
    ASSERT_EQ(run(script), 0) << output();
    EXPECT_EQ(names(), files) << "only the snap is new";
    View v;
    v.icon.at(2, 2) = 9;
    v.colour = 9;
    EXPECT_EQ(compare("after.pcx", v), "");
}

// A save that cannot be made, into a directory that takes no file or onto a
// disk that fills up, ends the program with its run-time error and leaves
// the old file byte for byte, with no temporary beside it. The painted icon
// goes to a rescue file, or, on the full disk, the rescue says it failed and
// leaves nothing half written.
TEST_F(WobEditRun, AFailedSaveKeepsTheOldFile) {
    Icon old_icon;
    old_icon.fill(77);
    const std::vector<uint8_t> old = qox::wob::encode_file(old_icon);
    fs::create_directory(dir_ / "ro");
    for (const fs::path& p : {dir_ / "ro" / "OLD.WOB", dir_ / "OLD.WOB"})
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), std::streamsize(old.size()));
    fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    const Hand hand;
    const std::string paint = hand.colour(1, 3) + hand.drag_cells(1, 1, 32, 1);
    struct Case {
        const char* what;
        std::string name;
        rlim_t limit;
        bool size_signal;  // SIGXFSZ left at its default, as a shell's ulimit -f leaves it
        int error;
        std::string cause;   // the line before the run-time error's, naming the file
        std::string rescue;  // what the rescue says
    };
    const Case cases[] = {
        {"a directory that cannot be written", "RO\\OLD.WOB", 0, false, 5,
         "create RO\\OLD.WOB: access denied (looked for " + (dir_ / "ro" / "OLD.WOB").string() + ")",
         "WOBEdit: the unsaved icon is kept in RESCUE.WOB (" + (dir_ / "RESCUE.WOB").string() + ")\n"},
        {"a disk that fills up part way", "OLD.WOB", 600, false, 101,
         "write OLD.WOB: write fault (" + (dir_ / "OLD.WOB").string() + ")",
         "WOBEdit: the unsaved icon could not be kept: write RESCUE1.WOB: "},
        {"a file size limit with its signal", "OLD.WOB", 600, true, 101,
         "write OLD.WOB: write fault (" + (dir_ / "OLD.WOB").string() + ")",
         "WOBEdit: the unsaved icon could not be kept: write RESCUE1.WOB: "},
    };
    Icon painted;
    for (int x = 1; x <= 32; ++x) painted.at(x, 1) = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> before = names();
        EXPECT_EQ(run(paint + hand.menu(3) + Hand::input(c.name) + "wait 2000\n", c.limit, c.size_signal), c.error)
            << output();
        EXPECT_NE(output().find(c.rescue), std::string::npos) << output();
        EXPECT_TRUE(std::regex_search(output(), std::regex("Runtime error " + std::to_string(c.error) +
                                                           " at [0-9A-F]{4}:[0-9A-F]{4}\\.")))
            << output();
        EXPECT_NE(output().find(c.cause), std::string::npos) << output();
        EXPECT_EQ(file_bytes(dir_ / "OLD.WOB"), old);
        EXPECT_EQ(file_bytes(dir_ / "ro" / "OLD.WOB"), old);
        if (c.limit == 0) {
            EXPECT_EQ(file_bytes(dir_ / "RESCUE.WOB"), qox::wob::encode_file(painted));
            before.push_back("RESCUE.WOB");
            std::sort(before.begin(), before.end());
        }
        EXPECT_EQ(names(), before) << "no temporary is left";
    }
    fs::permissions(dir_ / "ro", fs::perms::owner_all);
    EXPECT_EQ(names("ro"), std::vector<std::string>{"OLD.WOB"});
}

// Inside this process: the press that chooses a menu item is held on over
// the grid (Screen Shot and a separator lie over cells (2, 6)
// and (2, 3)): it paints nothing.
TEST_F(WobEditRun, AHeldMenuPressPaintsNothingAndTheEndIsTextMode3) {
    const Hand hand;
    const auto held = [&](int i) {
        const int x = hand.wx + 30, y = hand.wy + 45 + 15 * i + 7;
        return click(hand.wx + 20, hand.wy + 37) + "move " + at(x, y) + "\ndown\nwait 3000\nup\n";
    };
    EXPECT_EQ(run_here(hand.colour(1, 12) + held(4) + held(2) + held(5) + kPark + "key Esc\n"), 0);
    EXPECT_EQ(platform::error_code(), 0);
    EXPECT_EQ(qox::wobedit::editor_state().colour, 12);
    EXPECT_EQ(qox::wobedit::editor_state().icon, Icon{});
    EXPECT_TRUE(fs::exists(dir_ / "WOBEDIT.pcx"));
    EXPECT_EQ(platform::adapter().current_mode(), platform::kTextMode3);
    EXPECT_FALSE(vesa256::video_mode_state().GraphicsOpen);
}

// A file named on the command line is on the screen from the start: a DOS
// name from the run directory, and a host path anywhere (a file manager's),
// which the editor reaches through a drive of that directory.
TEST_F(WobEditRun, AFileNamedOnTheCommandLineIsOpenedAtStart) {
    Icon icon;
    for (int x = 1; x <= 32; ++x)
        for (int y = 1; y <= 32; ++y) icon.at(x, y) = static_cast<uint8_t>((7 * x + 3 * y) % 251);
    const std::vector<uint8_t> bytes = qox::wob::encode_file(icon);
    qox_test::TempDir elsewhere;
    ASSERT_TRUE(elsewhere.make("qox-wobedit-pictures"));
    const fs::path pictures = elsewhere.path() / "My Pictures";
    fs::create_directories(dir_ / "icons");
    fs::create_directories(pictures);
    for (const fs::path& p : {dir_ / "icons" / "FACE.WOB", pictures / "face.wob"})
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    View v;
    v.icon = icon;
    for (const std::string& name : {std::string("icons\\face.wob"), (pictures / "face.wob").string()}) {
        SCOPED_TRACE(name);
        const std::string script = kPark + "snap start.pcx\nkey Esc\n";
        ASSERT_EQ(program_run::run(dir_, QOX_WOBEDIT, "WOBEdit", script, nullptr, {}, {name}), 0) << output();
        EXPECT_EQ(compare("start.pcx", v), "");
    }
    elsewhere.remove();
}

// A host path on the command line is that host file whatever its name, as
// a file manager or a shell passes it: a device's name, a wildcard, a
// trailing dot, a name longer than a DOS name holds, relative to where the
// editor starts or absolute. A bare name typed in Save then lands beside
// it, not in the run directory. What is not a file is said so at once.
TEST_F(WobEditRun, AHostFileOnTheCommandLineIsThatFileWhateverItsName) {
    Icon icon;
    for (int x = 1; x <= 32; ++x)
        for (int y = 1; y <= 32; ++y) icon.at(x, y) = static_cast<uint8_t>((5 * x + 11 * y) % 251);
    const std::vector<uint8_t> bytes = qox::wob::encode_file(icon);
    const auto write = [&](const fs::path& p) {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    qox_test::TempDir elsewhere;
    ASSERT_TRUE(elsewhere.make("qox-wobedit-names"));
    const fs::path pictures = fs::canonical(elsewhere.path()) / "My Pictures";
    fs::create_directories(pictures);
    const std::string long_name = std::string(90, 'L') + ".wob";
    std::vector<std::string> arguments = {"nul.wob"};  // in the run directory, named from there
    write(dir_ / "nul.wob");
    for (const std::string& name : {std::string("nul.wob"), std::string("a*b?.wob"), std::string("dots."), long_name}) {
        write(pictures / name);
        arguments.push_back((pictures / name).string());
    }
    const Hand hand;
    View v;
    v.icon = icon;
    for (const std::string& argument : arguments) {
        SCOPED_TRACE(argument);
        const fs::path folder = argument.front() == '/' ? pictures : dir_;
        fs::remove(pictures / "COPY.WOB");
        fs::remove(dir_ / "COPY.WOB");
        const std::string script = kPark + "snap start.pcx\n" + hand.menu(3) + Hand::input("COPY.WOB") + "key Esc\n";
        ASSERT_EQ(program_run::run(dir_, QOX_WOBEDIT, "WOBEdit", script, nullptr, {}, {argument}), 0) << output();
        EXPECT_EQ(compare("start.pcx", v), "") << "the host file's icon";
        EXPECT_EQ(file_bytes(folder / "COPY.WOB"), bytes) << "saved beside the opened file";
        if (folder != dir_) {
            EXPECT_FALSE(fs::exists(dir_ / "COPY.WOB"));
        }
        EXPECT_EQ(file_bytes(fs::path(argument).is_absolute() ? fs::path(argument) : dir_ / argument), bytes);
    }

    ASSERT_EQ(::mkfifo((pictures / "pipe.wob").c_str(), 0644), 0);
    for (const auto& [name, what] : {std::pair<std::string, std::string>{"pipe.wob", "a FIFO"}, {"", "a directory"}}) {
        SCOPED_TRACE(what);
        const fs::path path = name.empty() ? pictures : pictures / name;
        EXPECT_EQ(program_run::run(dir_, QOX_WOBEDIT, "WOBEdit", "wait 2000\n", nullptr, {}, {path.string()}), 5);
        EXPECT_NE(output().find(": access denied: it is " + what + ", not a file (" + path.string() + ")"),
                  std::string::npos)
            << output();
    }
    elsewhere.remove();
}

// A file named on the command line that cannot be opened ends the program
// as File > Open with the same name does: the same run-time error after the
// same line naming its cause. A host path's directory is the drive D: that
// Open is given.
TEST_F(WobEditRun, AFileOnTheCommandLineThatIsNotThereFailsAsOpenDoes) {
    const Hand hand;
    const std::string outside = fs::canonical(dir_).parent_path().string();
    struct Case {
        std::string argument, opened;
        int error;
    };
    const Case cases[] = {
        {"GONE.WOB", "GONE.WOB", 2},
        {"NOWHERE\\GONE.WOB", "NOWHERE\\GONE.WOB", 3},
        {outside + "/qox-no-such-icon.wob", "D:\\qox-no-such-icon.wob", 2},
    };
    const auto drive_d = [&] { ::setenv("QOX_DRIVE_D", outside.c_str(), 1); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const int opened = program_run::run(dir_, QOX_WOBEDIT, "WOBEdit", hand.menu(1) + Hand::input(c.opened) +
                                                                                 "wait 2000\n", nullptr, drive_d);
        const std::string open_output = output();
        EXPECT_EQ(opened, c.error) << open_output;
        EXPECT_NE(open_output.find("open " + c.opened + ": "), std::string::npos) << open_output;
        EXPECT_TRUE(std::regex_search(open_output, std::regex("Runtime error " + std::to_string(c.error) +
                                                              " at [0-9A-F]{4}:[0-9A-F]{4}\\.")))
            << open_output;
        EXPECT_EQ(program_run::run(dir_, QOX_WOBEDIT, "WOBEdit", "wait 2000\n", nullptr, {}, {c.argument}), c.error);
        EXPECT_EQ(output(), open_output);
    }
}

// Every colour the palette shows can be picked where it is shown, the foot
// of each column (250, at the foot of column 5, the lowest of all)
// included: each picked colour paints a cell of row 1.
TEST_F(WobEditRun, EveryOfferedColourCanBePicked) {
    const Hand hand;
    struct Pick {
        int column, colour;
    };
    const Pick picks[] = {{1, 0}, {1, 50}, {2, 100}, {3, 150}, {4, 200}, {5, 249}, {5, 250}};
    std::string script;
    Icon expected;
    int x = 1;
    for (const Pick& p : picks) {
        script += hand.colour(p.column, p.colour) + hand.cell(x, 1);
        expected.at(x++, 1) = static_cast<uint8_t>(p.colour);
    }
    EXPECT_EQ(run_here(script + kPark + "key Esc\n"), 0);
    EXPECT_EQ(qox::wobedit::editor_state().colour, 250);
    EXPECT_EQ(qox::wobedit::editor_state().icon, expected);
}
