// SPDX-License-Identifier: MIT
#include "platform/host/script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/bios/mouse_driver.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/host_link.h"
#include "platform/hardware/machine.h"
#include "platform/hardware/vga_dac.h"
#include "platform/host/headless/headless_backend.h"
#include "platform/host/headless/snapshot.h"
#include "platform/host/recorder.h"
#include "platform/power_on.h"
#include "power_on.h"
#include "temp_dir.h"

namespace platform {
namespace {

using host::HeadlessBackend;
using host::HeadlessOptions;
using host::parse_script;
using host::Script;

// One line per step, so that a whole expansion compares as a list.
std::string describe(const InputStep& s) {
    using K = InputStep::Kind;
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // here when a new Kind is added. A value outside the cases falls through to the "?" below and
    // shows up in a failed list comparison.
    switch (s.kind) {
        case K::kMoveBy: return "by " + std::to_string(s.x) + " " + std::to_string(s.y);
        case K::kMoveTo: return "to " + std::to_string(s.x) + " " + std::to_string(s.y);
        case K::kButtonDown: return "down " + std::to_string(s.buttons);
        case K::kButtonUp: return "up " + std::to_string(s.buttons);
        case K::kKey: return "key " + std::to_string(s.key.ascii) + ":" + std::to_string(s.key.scan);
        case K::kWait: return "wait " + std::to_string(s.count);
        case K::kSleep: return "sleep " + std::to_string(s.count);
        case K::kSnap: return "snap " + s.path;
    }
    return "?";
}

std::vector<std::string> describe(const InputSequence& steps) {
    std::vector<std::string> out;
    for (const InputStep& s : steps) out.push_back(describe(s));
    return out;
}

// Parse errors are added as non-fatal failures, so the test still goes on to compare the steps
// that did parse and reports both the message and the difference.
std::vector<std::string> parsed(std::string_view text) {
    const Script script = parse_script(text, "t.qs");
    for (const auto& e : script.errors) ADD_FAILURE() << e.message;
    return describe(script.steps);
}

TEST(ScriptParse, EveryCommandBecomesItsSteps) {
    struct Case {
        const char* line;
        std::vector<std::string> steps;
    };
    // Drags show the step arithmetic: from 0,0 to 8,-3 the longer axis is 8, so there are two
    // moves of 4, and the halfway y of -1.5 becomes -1 while the last move lands exactly on the
    // end. A drag with no distance has no move between press and release. After "type" a # is
    // text, not a comment.
    const Case cases[] = {
        {"move 10 20", {"to 10 20"}},
        {"move -5 +7", {"to -5 7"}},
        {"motion -3 12", {"by -3 12"}},
        {"down", {"down 1"}},
        {"down right", {"down 2"}},
        {"UP Middle", {"up 4"}},
        {"click 3 4", {"to 3 4", "down 1", "up 1"}},
        {"click 3 4 right", {"to 3 4", "down 2", "up 2"}},
        {"drag 0 0 8 -3", {"to 0 0", "down 1", "to 4 -1", "to 8 -3", "up 1"}},
        {"drag 5 5 5 5", {"to 5 5", "down 1", "up 1"}},
        {"wait 0", {"wait 0"}},
        {"wait 250", {"wait 250"}},
        {"sleep 1500", {"sleep 1500"}},
        {"snap shot.png", {"snap shot.png"}},
        {"snap out/Screen One.PCX   # trailing comment", {"snap out/Screen One.PCX"}},
        {"type a B", {"key 97:30", "key 32:57", "key 66:48"}},
        {"type #1", {"key 35:4", "key 49:2"}},
        {"type  x", {"key 32:57", "key 120:45"}},  // one blank separates; the next is text
        {"   move 1 2 # where the OK button is", {"to 1 2"}},
        {"\tkey\tEsc", {"key 27:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parsed(c.line), c.steps);
    }
}

TEST(ScriptParse, KeysByCodeAndByName) {
    struct Case {
        const char* key;
        uint8_t ascii, scan;
    };
    // A bare number is a character code, and the parser finds a scan code for it: 65 gets 1Eh,
    // while 200 has no key and gets 0. A code:scan pair is taken as written, even 13:0. "ext N"
    // and "0:N" both give ASCII 0. Names ignore case, but a single letter stands for itself, so
    // "t" is the letter and not Tab.
    const Case cases[] = {
        {"27", 27, 0x01},    {"13", 13, 0x1C},    {"65", 65, 0x1E},     {"200", 200, 0},
        {"0:72", 0, 72},     {"ext 80", 0, 80},   {"EXT 59", 0, 59},    {"Esc", 27, 0x01},
        {"enter", 13, 0x1C}, {"Tab", 9, 0x0F},    {"Backspace", 8, 0x0E}, {"Space", 32, 0x39},
        {"Home", 0, 71},     {"Up", 0, 72},       {"PgUp", 0, 73},      {"Left", 0, 75},
        {"Right", 0, 77},    {"End", 0, 79},      {"Down", 0, 80},      {"PgDn", 0, 81},
        {"Ins", 0, 82},      {"Del", 0, 83},      {"F1", 0, 59},        {"f10", 0, 68},
        {"Ctrl+A", 1, 0x1E}, {"ctrl+z", 26, 0x2C}, {"Ctrl+H", 8, 0x23}, {"t", 't', 0x14},
        {"97:30", 'a', 30}, {"224:72", 224, 72}, {"13:0", 13, 0},
        {"Q", 'Q', 0x10},    {"?", '?', 0x35},    {"5", 5, 0x12},  // a digit is a code (Ctrl+E), not the key

    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const Script script = parse_script(std::string("key ") + c.key, "t.qs");
        // The streamed message is evaluated only when the assertion fails, so errors[0] is not
        // touched on an empty list.
        ASSERT_TRUE(script.ok()) << script.errors[0].message;
        ASSERT_EQ(script.steps.size(), 1u);
        EXPECT_EQ(script.steps[0].kind, InputStep::Kind::kKey);
        EXPECT_EQ(script.steps[0].key.ascii, c.ascii);
        EXPECT_EQ(script.steps[0].key.scan, c.scan);
    }
}

TEST(ScriptParse, DragMovesInSmallStepsToTheExactEnd) {
    const Script script = parse_script("drag 100 200 -37 250", "t.qs");
    ASSERT_TRUE(script.ok());
    const InputSequence& s = script.steps;
    // The shortest drag that moves has four steps: move, press, move, release. The fixed indices
    // below rely on that, so this check must stay fatal.
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(describe(s.front()), "to 100 200");
    EXPECT_EQ(describe(s[1]), "down 1");
    EXPECT_EQ(describe(s.back()), "up 1");
    EXPECT_EQ(describe(s[s.size() - 2]), "to -37 250");
    int x = 100, y = 200;
    // The range leaves out the opening move and press (0 and 1) and the final release, so each
    // step checked is a move. Each one is measured from the step before it, starting at the drag's
    // first point.
    for (std::size_t i = 2; i + 1 < s.size(); ++i) {
        ASSERT_EQ(s[i].kind, InputStep::Kind::kMoveTo);
        EXPECT_LE(std::abs(s[i].x - x), host::kDragStepPixels);
        EXPECT_LE(std::abs(s[i].y - y), host::kDragStepPixels);
        x = s[i].x;
        y = s[i].y;
    }
    // The three steps taken off are the first move, the press and the release. X travels from 100
    // to -37, which is 137 pixels against 50 for y, and 137 / 4 = 34.25 rounds up to 35 moves.
    EXPECT_EQ(s.size() - 3, 35u);  // 137 pixels in steps of at most 4
}

TEST(ScriptParse, CommentsBlankLinesAndLineEndsAreSkipped) {
    // The text mixes CRLF and LF line ends and its last line has no line end at all, yet "wait 3"
    // must still be read. A stray carriage return left on a line would spoil "key Esc" or turn a
    // blank line into an unknown command.
    EXPECT_EQ(parsed("# a script\r\n\r\n   \n\t# indented comment\nkey Esc\r\nwait 3"),
              (std::vector<std::string>{"key 27:1", "wait 3"}));
    EXPECT_EQ(parsed(""), std::vector<std::string>{});
}

TEST(ScriptParse, MalformedLinesAreNamedByFileAndLine) {
    struct Case {
        const char* text;
        std::vector<int> lines;
    };
    // Each bad line must give exactly one error, in file order, and the good lines between them
    // none. Among the limits, 40000 does not fit a signed 16-bit coordinate, and the wait of
    // twenty nines does not fit 64 bits, so overflow has to be noticed rather than wrapped. A tab
    // may separate words but is refused inside typed text.
    const Case cases[] = {
        {"move 10 20\n"        // 1
         "jump 3\n"            // 2
         "move 10\n"           // 3
         "move 10 y\n"         // 4
         "move 40000 0\n"      // 5
         "# fine\n"            // 6
         "down left right\n"   // 7
         "click 1 2 thumb\n"   // 8
         "drag 1 2 3\n"        // 9
         "move 1 2 3\n",       // 10
         {2, 3, 4, 5, 7, 8, 9, 10}},
        {"key\n"               // 1
         "key 0\n"             // 2
         "key 0:0\n"           // 3
         "key 256\n"           // 4
         "key Hyper\n"         // 5
         "key ext\n"           // 6
         "key F11\n"           // 7
         "key ab\n"            // 8
         "key Esc\n"           // 9
         "key 1:256\n"         // 10
         "key 300:1\n"         // 11
         "key 65:\n"           // 12
         "motion 1\n",         // 13
         {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}},
        {"type\n"              // 1
         "type caf\xc3\xa9\n"  // 2
         "type tab\there\n"   // 3
         "wait -1\n"           // 4
         "wait 99999999999999999999\n"  // 5
         "sleep 1 2\n"         // 6
         "sleep 3600001\n"     // 7
         "snap shot.bmp\n"     // 8
         "snap\n"              // 9
         "snap # only a comment\n",  // 10
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Script script = parse_script(c.text, "demo.qs");
        std::vector<int> lines;
        for (const auto& e : script.errors) {
            lines.push_back(e.line);
            // rfind with start position 0 can match only at the beginning, so this is a
            // starts-with test for the file:line prefix.
            EXPECT_EQ(e.message.rfind("demo.qs:" + std::to_string(e.line) + ": ", 0), 0u) << e.message;
        }
        EXPECT_EQ(lines, c.lines);
    }
    const Script script = parse_script(cases[0].text, "demo.qs");
    ASSERT_GE(script.errors.size(), 4u);
    EXPECT_EQ(script.errors[0].message,
              "demo.qs:2: unknown command 'jump' (move, motion, down, up, click, drag, key, type, wait, sleep, snap)");
    EXPECT_EQ(script.errors[1].message, "demo.qs:3: usage: move X Y");
    EXPECT_EQ(script.errors[2].message, "demo.qs:4: 'y' is not a number");
    EXPECT_EQ(script.errors[3].message, "demo.qs:5: '40000' is out of range (-32768 to 32767)");
}

TEST(ScriptParse, ManyErrorsStopTheParseWithANote) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "bad\n";
    const Script script = parse_script(text, "t.qs");
    ASSERT_EQ(script.errors.size(), 21u);
    EXPECT_EQ(script.errors.back().message, "t.qs:20: too many errors; the rest of the script was not read");
}

TEST(ScriptParse, StepCountIsBounded) {
    std::string text;
    // Each line expands to 16387 steps; the 62nd passes the bound.
    for (int i = 0; i < 70; ++i) text += "drag -32768 0 32767 0\n";
    // A drag of 65535 pixels takes 16384 moves plus three other steps. After 61 lines that is
    // 999607 steps, and a 62nd would make 1015994. The single error shows that parsing stops at
    // that line instead of complaining again for the eight after it.
    const Script script = parse_script(text, "t.qs");
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0].line, 62);
    EXPECT_LE(script.steps.size(), host::kMaxScriptSteps);
}

// A scratch directory of the test's own.
std::string slurp(const std::string& path) {
    // A file that cannot be opened gives an empty string, just as an empty file does. The callers
    // compare with text that is not empty, so a missing file still fails their check.
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[256];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

struct ScratchDir : qox_test::TempDir {
    // A constructor cannot use the ASSERT macros, which return from the function, so a failure
    // here is recorded but the test body still runs.
    ScratchDir() { EXPECT_TRUE(make("qox-script")); }
};

TEST(ScriptLoad, FileIsReadOrNamedInTheError) {
    ScratchDir dir;
    const std::string path = dir.file("a.qs");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the script is loaded.
    std::ofstream(path) << "key Esc\nbogus\n";
    const Script script = host::load_script(path);
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0].message, path + ":2: unknown command 'bogus' (move, motion, down, up, click, drag, key, type, "
                                               "wait, sleep, snap)");
    // An error on a later line does not discard the steps already read: "key Esc" is still there,
    // which is why callers must look at ok() or errors and not at the steps alone.
    EXPECT_EQ(script.steps.size(), 1u);

    const Script missing = host::load_script(dir.file("none.qs"));
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_EQ(missing.errors[0].line, 0);
    EXPECT_EQ(missing.errors[0].message, dir.file("none.qs") + ": cannot read the script: No such file or directory");

    const Script directory = host::load_script(dir.path().string());
    ASSERT_EQ(directory.errors.size(), 1u);
    EXPECT_EQ(directory.errors[0].message, dir.path().string() + ": cannot read the script: it is a directory, not a file");

    // Refused at once, not waited on for a writer or read without end.
    const std::string fifo = dir.file("pipe.qs");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The elements of the braced list must share one type. The first pair deduces std::string from
    // fifo, but the second holds two literals and has to spell its type out.
    for (const auto& [name, what] : {std::pair{fifo, "a FIFO"}, std::pair<std::string, const char*>{"/dev/zero", "a device"}}) {
        const Script refused = host::load_script(name);
        ASSERT_EQ(refused.errors.size(), 1u) << name;
        EXPECT_EQ(refused.errors[0].message, name + ": cannot read the script: it is " + what + ", not a file");
    }
}

// Tests of this fixture change state that outlives a test body, such as the installed backend, the
// video mode and the mouse handler, so power_on() runs on both sides of each test.
class ScriptRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        qox_test::power_on();
    }
    void TearDown() override {
        qox_test::power_on();
    }

    static HeadlessBackend& play(std::string_view text, HeadlessOptions options = {.polls_per_step = 4}) {
        Script script = parse_script(text, "t.qs");
        for (const auto& e : script.errors) ADD_FAILURE() << e.message;
        auto backend = std::make_unique<HeadlessBackend>(std::move(script.steps), options);
        // The reference is taken before the move, since the unique_ptr is null afterwards.
        // Ownership passes to set_backend(), so callers may use the result only while this backend
        // stays installed.
        HeadlessBackend& ref = *backend;
        host::set_backend(std::move(backend));
        return ref;
    }

    static Registers mouse(uint16_t function) {
        Registers regs;
        regs.ax = function;
        intr(0x33, regs);
        return regs;
    }

    static void set_mode(uint16_t number) {
        Registers regs;
        regs.ax = 0x4F02;
        regs.bx = number;
        intr(0x10, regs);
        // A fatal assertion leaves only this helper, not the test that called it. After a refused
        // mode the test carries on and its later checks fail as well.
        ASSERT_EQ(regs.ax, kVbeSuccess);
    }
};

// A program's loop: every key read, and every change of the mouse buttons
// with the driver's position, until Esc.
std::vector<std::string> run_loop() {
    std::vector<std::string> seen;
    // Starting from no buttons means that a button already held on entry is reported as a press on
    // the first pass.
    uint16_t last_buttons = 0;
    for (;;) {
        Registers regs;
        regs.ax = 0x03;
        intr(0x33, regs);
        // The whole mask is compared, so going from one button to another without a gap is
        // recorded as a second "down". The mouse is looked at before the keyboard, which puts a
        // button change ahead of a key found in the same pass.
        if (regs.bx != last_buttons) {
            seen.push_back(std::string(regs.bx ? "down " : "up ") + std::to_string(regs.cx) + "," +
                           std::to_string(regs.dx));
            last_buttons = regs.bx;
        }
        if (key_pressed()) {
            const uint8_t k = read_key();
            seen.push_back("key " + std::to_string(k));
            // Esc is recorded before the loop ends, so it closes the expected list. It is also the
            // loop's only exit, so a script played against it should end with Esc.
            if (k == 27) return seen;
        }
    }
}

TEST_F(ScriptRunTest, PollingLoopFollowsAParsedScript) {
    play("click 100 50\n"
         "type hi!\n"
         "key Enter\n"
         "key F1\n"
         "click 130 60 right\n"
         "key Esc\n");
    mouse(0x00);  // the driver's reset puts the pointer at (320, 100)
    Registers place;
    place.ax = kFollowPointer;
    place.cx = 320;
    place.dx = 100;
    intr(0x33, place);
    // Enter arrives as one byte, but F1 has no ASCII code and takes two reads, first 0 and then
    // its scan code 59. Press and release both carry the click's own position because the move is
    // a step before them.
    const std::vector<std::string> want = {"down 100,50", "up 100,50", "key 104", "key 105", "key 33",
                                           "key 13",      "key 0",     "key 59",  "down 130,60", "up 130,60",
                                           "key 27"};
    EXPECT_EQ(run_loop(), want);
}

// A main loop of a GUI: one key test and many widgets, each reading the
// buttons once per pass. With the steps of a whole program, every widget
// sees a click, however it falls among them.
TEST_F(ScriptRunTest, EveryReaderOfABusyLoopSeesEachState) {
    constexpr int kWidgets = 80;
    play("click 10 10\nkey Esc\n", {.polls_per_step = host::kProgramPollsPerStep});
    // One pass makes a key test and 80 mouse reads, and a given widget looks only once in it. If
    // the pressed state lasted for fewer polls than a pass, some widgets would look before it and
    // again after it, and their counters would stay at 0.
    std::vector<int> downs_seen(kWidgets, 0);
    bool quit = false;
    while (!quit) {
        if (key_pressed() && read_key() == 27) quit = true;
        for (int w = 0; w < kWidgets; ++w)
            if (mouse(0x03).bx & kButtonLeft) ++downs_seen[w];
    }
    for (int w = 0; w < kWidgets; ++w) EXPECT_GE(downs_seen[w], 1) << "widget " << w;
}

// The program's side of the mouse as the graphics core keeps it: an event
// handler that re-bases after the program placed the pointer, and motion
// applied with interrupts off.
struct ProgramMouse {
    // False means that the next event only sets the base and moves nothing. This is the state
    // after the handler is installed and after each set_mouse_pos().
    bool have_base = false;
    uint16_t base_x = 0, base_y = 0;
    // Motion since the base that has not been applied yet. The handler overwrites it instead of
    // adding, because each event is measured from the same base until apply_motion() moves that
    // base.
    int16_t delta_x = 0, delta_y = 0;
    int x = 0, y = 0;
};
ProgramMouse g_mouse;

void raw_base_handler(Registers& regs) {
    if (!g_mouse.have_base) {
        g_mouse.base_x = regs.si;
        g_mouse.base_y = regs.di;
        g_mouse.have_base = true;
        return;
    }
    // The raw counters are 16 bits and wrap, and the cast back to a signed 16-bit value undoes
    // this: from a base of 65530 to a reading of 4 the result is 10. It holds while the pending
    // motion stays within -32768 to 32767.
    g_mouse.delta_x = static_cast<int16_t>(regs.si - g_mouse.base_x);
    g_mouse.delta_y = static_cast<int16_t>(regs.di - g_mouse.base_y);
}

void apply_motion(int max_x, int max_y) {
    // Taking the motion and moving the base must happen as one step. With base 100 and reading 130
    // the pending 30 is applied and the base becomes 130. An event between these lines could have
    // its delta cleared unapplied, or be measured from a half-updated base.
    disable_interrupts();
    g_mouse.x += g_mouse.delta_x;
    g_mouse.y += g_mouse.delta_y;
    g_mouse.base_x = static_cast<uint16_t>(g_mouse.base_x + g_mouse.delta_x);
    g_mouse.base_y = static_cast<uint16_t>(g_mouse.base_y + g_mouse.delta_y);
    g_mouse.delta_x = g_mouse.delta_y = 0;
    enable_interrupts();
    // Clamping changes the position but not the base, so motion past the edge is dropped for good.
    // Going back starts from the edge at once. The handler does not touch x and y, so this can run
    // with interrupts on.
    g_mouse.x = std::clamp(g_mouse.x, 0, max_x);
    g_mouse.y = std::clamp(g_mouse.y, 0, max_y);
}

void set_mouse_pos(int x, int y) {
    // The state is reset before the driver is told, so an event that reaches the handler during or
    // after the interrupt finds no base and becomes the new one. In the other order that event
    // would count as motion, and this reset would then throw it away.
    g_mouse.have_base = false;
    g_mouse.delta_x = g_mouse.delta_y = 0;
    g_mouse.x = x;
    g_mouse.y = y;
    Registers regs;
    regs.ax = kFollowPointer;
    regs.cx = static_cast<uint16_t>(x);
    regs.dx = static_cast<uint16_t>(y);
    intr(0x33, regs);
}

void install_handler() {
    // g_mouse is a global shared by the tests, so a base or position left by an earlier one is
    // cleared before the new handler can run.
    g_mouse = {};
    const FarPtr handler = register_far_proc(raw_base_handler);
    Registers regs;
    // Function 14h of interrupt 33h exchanges the event handler: CX holds the mask of events to
    // report and ES:DX the handler's address. Only movement is asked for, so button changes alone
    // do not call it.
    regs.ax = 0x14;
    regs.cx = kMouseEventMoved;
    regs.es = handler.segment;
    regs.dx = handler.offset;
    intr(0x33, regs);
}

// Key 'c' centres the pointer; every other key is recorded with the
// position the program has then.
std::vector<std::string> run_pointer_program(int width, int height) {
    std::vector<std::string> seen;
    for (;;) {
        // Motion is applied before the key is tested, so a recorded position includes the moves
        // that came before the key in the script.
        apply_motion(width - 1, height - 1);
        if (!key_pressed()) continue;
        const uint8_t k = read_key();
        if (k == 27) return seen;
        if (k == 'c') set_mouse_pos(width / 2, height / 2);
        else seen.push_back(std::to_string(g_mouse.x) + "," + std::to_string(g_mouse.y));
    }
}

TEST_F(ScriptRunTest, MoveAfterTheProgramPlacedThePointerArrivesWhole) {
    play("move 100 50\ntype .\n"
         "type c\nmove 330 250\ntype .\n"  // the first move after placing counts in full
         "type c\ntype c\nmove 300 200\nmove 310 200\ntype .\n"
         "key Esc\n");
    set_mode(0x101);
    install_handler();
    set_mouse_pos(320, 240);
    // From the centre at 320,240 the second target is 10 right and 10 down. If that move were used
    // up as the new base, 320,240 would be recorded instead. In the third part two moves follow a
    // double centring, and the position after the last one counts.
    EXPECT_EQ(run_pointer_program(640, 480), (std::vector<std::string>{"100,50", "330,250", "310,200"}));
}

TEST_F(ScriptRunTest, MotionPastTheScreenEdgeIsLostAsWithAHand) {
    HeadlessBackend& host = play("move 700 -20\ntype .\nmove 600 10\ntype .\nkey Esc\n");
    set_mode(0x101);
    install_handler();
    set_mouse_pos(320, 240);
    // The first move is clamped to 639,0, and the next must be counted from there: -39 and +10
    // give 600,10. Counted from the scripted 700,-20 it would be -100 and +30, which ends at
    // 539,30.
    EXPECT_EQ(run_pointer_program(640, 480), (std::vector<std::string>{"639,0", "600,10"}));
    EXPECT_EQ(host.pointer_x(), 600);
    EXPECT_EQ(host.pointer_y(), 10);
}

TEST_F(ScriptRunTest, MoveWaitsWhileInterruptsAreOffSoTheResyncIsNotMerged) {
    HeadlessBackend& host = play("move 60 70", {.polls_per_step = 1});
    install_handler();
    set_mouse_pos(50, 50);
    disable_interrupts();
    // At one poll per step a single poll would normally be enough for the move. Three without
    // effect show that the step is held back, and the raw counter still at 0 shows that no part of
    // it was sent.
    for (int i = 0; i < 3; ++i) host.poll(host::PollKind::kMouse);
    EXPECT_FALSE(host.steps_done());
    EXPECT_EQ(mouse_driver().raw_x(), 0);
    enable_interrupts();
    host.poll(host::PollKind::kMouse);
    EXPECT_TRUE(host.steps_done());
    // The program sees 10 and 20 on top of 50,50. Had the resync and the move arrived as one
    // event, the handler would have taken all of it as the base and the pointer would still be at
    // 50,50.
    apply_motion(639, 479);
    EXPECT_EQ(g_mouse.x, 60);
    EXPECT_EQ(g_mouse.y, 70);
}

TEST_F(ScriptRunTest, SleepLetsRealTimePassBeforeTheNextStep) {
    using Clock = std::chrono::steady_clock;
    for (const bool blocking : {false, true}) {
        SCOPED_TRACE(blocking ? "program waits for the key" : "program polls");
        // Both rounds run inside one test, so the machine is reset here to keep the first round's
        // script and keys out of the second.
        reset_machine();
        play("sleep 40\ntype x\n", {.polls_per_step = 1});
        const auto start = Clock::now();
        uint64_t polls = 0;
        if (blocking) {
            EXPECT_EQ(read_key(), 'x');
        } else {
            while (!key_pressed()) ++polls;
            // At least one poll must have returned without a key, so the sleep lets a polling
            // program keep running instead of blocking it. Only a lower bound on the time is
            // checked, because a busy host can make the wait longer.
            EXPECT_GT(polls, 0u);
        }
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(40));
    }
}

TEST_F(ScriptRunTest, ASleepAtTheEndIsNotCutShortByTheEndOfInput) {
    using Clock = std::chrono::steady_clock;
    // Five polls after the end pass far sooner than 30 ms. If they were counted from the start of
    // the sleep, the program would be ended early. The loop below has no exit of its own, so
    // run_program() returns only when the backend ends it.
    play("sleep 30\n", {.polls_per_step = 1, .polls_after_end = 5});
    const auto start = Clock::now();
    const int code = run_program([] {
        for (;;) key_pressed();
    });
    EXPECT_EQ(code, kExitInputExhausted);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
}

// --- snaps

// 640 x 480 with a pattern that crosses every bank, written the way a
// program writes: through the window, bank by bank. DAC entry i is
// (i & 63, 63 - (i & 63), i >> 2).
std::vector<uint8_t> draw_test_screen() {
    const std::size_t size = 640 * 480;
    std::vector<uint8_t> want(size);
    for (std::size_t i = 0; i < size; ++i) want[i] = static_cast<uint8_t>((i % 640) * 7 + (i / 640) * 13);
    // 307200 bytes need five banks of 65536, the last holding 45056. The second condition of the
    // inner loop stops there, as the window is larger than what is left of the picture.
    for (uint16_t bank = 0; bank * std::size_t{65536} < size; ++bank) {
        Registers regs;
        regs.bx = 0;
        regs.dx = bank;
        far_call(kWindowFunctionEntry, regs);
        for (std::size_t i = 0; i < 65536 && bank * std::size_t{65536} + i < size; ++i)
            video_window().write[i] = want[bank * std::size_t{65536} + i];
    }
    // The index is set once, because the DAC moves to the next entry by itself after three data
    // writes, taken as red, green and blue. Leaving one write out would shift all later entries.
    port_out(kPortDacWriteIndex, 0);
    for (int i = 0; i < 256; ++i) {
        port_out(kPortDacData, static_cast<uint8_t>(i & 63));
        port_out(kPortDacData, static_cast<uint8_t>(63 - (i & 63)));
        port_out(kPortDacData, static_cast<uint8_t>(i >> 2));
    }
    return want;
}

// Widens a 6-bit DAC value to 8 bits by repeating its top two bits at the bottom, so that both
// ends of the range are reached: 0 stays 0, 16 gives 64 | 1 = 65 and 63 gives 252 | 3 = 255.
uint8_t scaled(int component) { return static_cast<uint8_t>((component << 2) | (component >> 4)); }

struct DecodedPicture {
    // Stays false when a reader gives up early, and the other fields may then be partly filled, so
    // tests check it before anything else.
    bool ok = false;
    int width = 0, height = 0;
    int bit_depth = 0, color_type = -1, palette_entries = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;  // RGB triples
};

// Only plain data in the frame that libpng may longjmp out of.
bool read_png_into(std::FILE* file, DecodedPicture& out, std::vector<uint8_t>& pixels) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 on the direct call. No error callback was given above, so a libpng error
    // jumps back here with a nonzero value and the picture is reported as unreadable.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.bit_depth = png_get_bit_depth(png, info);
    out.color_type = png_get_color_type(png, info);
    png_colorp plte = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &plte, &entries) != 0) {
        out.palette_entries = entries;
        for (int i = 0; i < entries; ++i) {
            out.palette.push_back(plte[i].red);
            out.palette.push_back(plte[i].green);
            out.palette.push_back(plte[i].blue);
        }
    }
    // A picture of another depth or a larger size still returns true, with its size and palette
    // set but no pixels. A test must therefore compare the pixels as well as check ok.
    if (out.bit_depth == 8 && out.width <= 4096 && out.height <= 4096) {
        pixels.resize(static_cast<std::size_t>(out.width) * out.height);
        std::vector<png_bytep> rows(out.height);
        for (int y = 0; y < out.height; ++y) rows[y] = pixels.data() + static_cast<std::size_t>(y) * out.width;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

DecodedPicture read_png(const std::string& path) {
    DecodedPicture out;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return out;
    std::vector<uint8_t> pixels;
    out.ok = read_png_into(file, out, pixels);
    out.pixels = std::move(pixels);
    std::fclose(file);
    return out;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A reader of the one PCX variant: version 5, 8 bits, 1 plane, RLE rows,
// palette trailer.
DecodedPicture read_pcx(const std::string& path) {
    DecodedPicture out;
    const std::vector<uint8_t> f = read_bytes(path);
    // The shortest file accepted is a 128-byte header plus a 769-byte trailer, made up of the
    // marker 12 and 256 RGB triples. Checking the size first keeps the fixed offsets here, and
    // those counted back from the end, inside the buffer.
    if (f.size() < 128 + 769 || f[0] != 10 || f[1] != 5 || f[2] != 1 || f[3] != 8 || f[65] != 1) return out;
    auto u16 = [&](std::size_t at) { return f[at] | (f[at + 1] << 8); };
    // The header stores the first and last coordinates, both inclusive, hence the + 1: 0 to 639 is
    // a width of 640.
    out.width = u16(8) - u16(4) + 1;
    out.height = u16(10) - u16(6) + 1;
    const int bytes_per_line = u16(66);
    if (bytes_per_line < out.width || f[f.size() - 769] != 12) return out;
    std::size_t at = 128;
    const std::size_t end = f.size() - 769;
    for (int y = 0; y < out.height; ++y) {
        std::vector<uint8_t> row;
        while (static_cast<int>(row.size()) < bytes_per_line) {
            if (at >= end) return out;
            const uint8_t b = f[at++];
            // A byte with its top two bits set is a count, and its low six bits say how often the
            // next byte repeats: E6h means 38 copies. A pixel of C0h or more therefore cannot
            // stand alone and has to be written as a run of one.
            if (b >= 0xC0) {
                if (at >= end) return out;
                row.insert(row.end(), b & 0x3F, f[at++]);
            } else {
                row.push_back(b);
            }
        }
        if (static_cast<int>(row.size()) != bytes_per_line) return out;  // a run crossed the row's end
        out.pixels.insert(out.pixels.end(), row.begin(), row.begin() + out.width);
    }
    // The rows must use up the data exactly to the palette marker. Bytes left over mean that the
    // writer and the header disagree about the size.
    if (at != end) return out;
    out.palette.assign(f.end() - 768, f.end());
    out.palette_entries = 256;
    out.bit_depth = 8;
    out.ok = true;
    return out;
}

TEST_F(ScriptRunTest, SnapsHoldTheScreensIndicesAndTheScaledPalette) {
    ScratchDir dir;
    set_mode(0x101);
    const std::vector<uint8_t> want = draw_test_screen();
    // The two snaps differ in the case of their extensions as well as in format. At one poll per
    // step each of the two polls below carries out one of them.
    HeadlessBackend& host =
        play("snap " + dir.file("shot.png") + "\nsnap " + dir.file("shot.PCX") + "\n", {.polls_per_step = 1});
    host.poll(host::PollKind::kRetrace);
    host.poll(host::PollKind::kRetrace);
    ASSERT_TRUE(host.steps_done());

    const DecodedPicture png = read_png(dir.file("shot.png"));
    const DecodedPicture pcx = read_pcx(dir.file("shot.PCX"));
    for (const DecodedPicture* pic : {&png, &pcx}) {
        SCOPED_TRACE(pic == &png ? "png" : "pcx");
        ASSERT_TRUE(pic->ok);
        EXPECT_EQ(pic->width, 640);
        EXPECT_EQ(pic->height, 480);
        EXPECT_EQ(pic->bit_depth, 8);
        ASSERT_EQ(pic->palette_entries, 256);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two lists of 307200 pixels.
        EXPECT_TRUE(pic->pixels == want);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(pic->palette[3 * i], scaled(i & 63)) << i;
            EXPECT_EQ(pic->palette[3 * i + 1], scaled(63 - (i & 63))) << i;
            EXPECT_EQ(pic->palette[3 * i + 2], scaled(i >> 2)) << i;
        }
        // These check full brightness at both ends of the pattern: entry 63 has red 63, and entry
        // 64 starts the pattern again with red 0 and green 63.
        EXPECT_EQ(pic->palette[3 * 63], 255);
        EXPECT_EQ(pic->palette[3 * 64 + 1], 255);
        EXPECT_EQ(pic->palette[3 * 32], 130);  // 32 -> 128 | 2
    }
    EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
}

TEST_F(ScriptRunTest, PcxRunsStopAt63AndAtRowEndsAndEscapeHighBytes) {
    ScratchDir dir;
    host::ScreenPicture pic;
    pic.width = 101;  // odd: rows are padded to 102 bytes
    pic.height = 3;
    // This fills all three rows, and the loops below then replace rows 1 and 2. The values in row
    // 1 stop at 100, below C0h, so they can be stored as single bytes, while row 2 alternates C0h
    // and C1h so that each pixel needs a run of one.
    pic.pixels.assign(303, 0xC5);                                     // row 0: one long run of a high byte
    for (int x = 0; x < 101; ++x) pic.pixels[101 + x] = static_cast<uint8_t>(x);  // row 1: no runs
    for (int x = 0; x < 101; ++x) pic.pixels[202 + x] = static_cast<uint8_t>(0xC0 + (x & 1));
    std::string error;
    ASSERT_TRUE(host::write_pcx(pic, dir.file("p.pcx"), error)) << error;
    const DecodedPicture back = read_pcx(dir.file("p.pcx"));
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.width, 101);
    EXPECT_EQ(back.height, 3);
    EXPECT_TRUE(back.pixels == pic.pixels);
    const std::vector<uint8_t> f = read_bytes(dir.file("p.pcx"));
    EXPECT_EQ(f[66] | (f[67] << 8), 102);
    // Row 0: 63 + 38 copies of C5h, then the pad byte: FF C5, E6 C5, 00.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 128, f.begin() + 133),
              (std::vector<uint8_t>{0xFF, 0xC5, 0xE6, 0xC5, 0x00}));
}

TEST_F(ScriptRunTest, SnapInTextModeWritesOneBlackPixel) {
    ScratchDir dir;
    // No video mode is set here, so the machine is still in text mode when the snap is taken. The
    // file must be a valid picture all the same, with the full 256-entry palette.
    HeadlessBackend& host = play("snap " + dir.file("text.png"), {.polls_per_step = 1});
    host.poll(host::PollKind::kKeyboard);
    const DecodedPicture png = read_png(dir.file("text.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 1);
    EXPECT_EQ(png.height, 1);
    EXPECT_EQ(png.pixels, std::vector<uint8_t>{0});
    ASSERT_EQ(png.palette_entries, 256);
    EXPECT_EQ(png.palette[0] | png.palette[1] | png.palette[2], 0);
}

TEST_F(ScriptRunTest, SnapThatCannotBeWrittenEndsTheProgram) {
    ScratchDir dir;
    set_mode(0x101);
    play("snap " + dir.file("no/such/dir/x.png") + "\nkey Esc\n", {.polls_per_step = 1});
    console::begin_capture();
    const int code = run_program([] {
        // The snap comes before Esc in the script and fails while read_key() is polling, so the
        // program ends inside that call. An exit code other than kExitBadScript would mean that
        // the loop had been allowed to go on to Esc.
        while (read_key() != 27) {
        }
    });
    const std::string out = console::end_capture();
    EXPECT_EQ(code, kExitBadScript);
    EXPECT_EQ(out, "Script snap " + dir.file("no/such/dir/x.png") +
                       " could not be written: No such file or directory.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("no/such/dir/x.png")));
}

TEST(InputRecording, ReadsBackAsTheSameSteps) {
    ScratchDir dir;
    const std::string path = dir.file("run.qs");
    {
        // The recorder lives in its own block because the script gets its final name only when the
        // recorder is destroyed, and load_script() below needs it there.
        host::InputRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.open(path, "sinewave", error)) << error;
        recorder.motion(5, -3);
        recorder.motion(0, 0);  // no motion, no line
        // The arguments are the old and the new button mask, and each changed bit becomes a line
        // of its own. From none to left and right gives "down 1" and "down 2". The last call, from
        // right to middle, gives the release "up 2" before the press "down 4".
        recorder.buttons(0, kButtonLeft | kButtonRight);
        recorder.buttons(kButtonLeft | kButtonRight, kButtonRight);
        recorder.key({'a', 30});
        recorder.key({0, 68});
        recorder.key({224, 72});  // a grey key's 224 stays as it is
        recorder.snap("sinewave-0001.png");
        recorder.buttons(kButtonRight, kButtonMiddle);
    }
    const Script script = host::load_script(path);
    ASSERT_TRUE(script.ok()) << script.errors[0].message;
    EXPECT_EQ(describe(script.steps),
              (std::vector<std::string>{"by 5 -3", "down 1", "down 2", "up 1", "key 97:30", "key 0:68",
                                        "key 224:72", "snap sinewave-0001.png", "up 2", "down 4"}));
}

TEST(InputRecording, ScreenShotsTakeTheFirstFreeNumberAndKeepOldOnes) {
    ScratchDir dir;
    EXPECT_EQ(host::claim_screen_shot_name("WOBEdit", dir.path().string()), dir.file("WOBEdit-0001.png"));
    std::ofstream(dir.file("WOBEdit-0002.png")) << "kept";
    // Number 2 is taken by the file written above, and number 1 by the first claim, although
    // nothing was saved under it. Claiming a name must therefore leave a file behind, or this call
    // would return 0001 again.
    EXPECT_EQ(host::claim_screen_shot_name("WOBEdit", dir.path().string()), dir.file("WOBEdit-0003.png"));
    // A title cannot lead out of the directory: the slash and the blank become underscores, and a
    // name that would begin with a dot gets "qox" in front. An empty title becomes "qox" alone.
    EXPECT_EQ(host::claim_screen_shot_name("../a b", dir.path().string()), dir.file("qox.._a_b-0001.png"));
    EXPECT_EQ(host::claim_screen_shot_name("", dir.path().string()), dir.file("qox-0001.png"));
    std::ifstream kept(dir.file("WOBEdit-0002.png"));
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(host::claim_screen_shot_name("x", dir.file("missing")), "");
}

TEST(InputRecording, AFileThatCannotBeCreatedIsAnError) {
    ScratchDir dir;
    host::InputRecorder recorder;
    std::string error;
    EXPECT_FALSE(recorder.open(dir.file("no/such/dir/run.qs"), "sinewave", error));
    EXPECT_FALSE(recorder.recording());
    EXPECT_FALSE(error.empty());

    const std::string locked = dir.file("locked.qs");
    std::ofstream(locked) << "key Esc\n";
    ::chmod(locked.c_str(), 0444);
    EXPECT_FALSE(recorder.open(locked, "sinewave", error));
    EXPECT_EQ(error, "is read-only; it is left alone");
    // The refusal must come before the file is opened for writing, since opening it with
    // truncation would already have lost the old script.
    EXPECT_EQ(slurp(locked), "key Esc\n");
}

// The script replaces the old one only when the recorder ends: until then
// the old file stands, and the lines so far are in the temporary beside it.
TEST(InputRecording, TheScriptReplacesTheOldOneWhole) {
    ScratchDir dir;
    const std::string path = dir.file("run.qs");
    std::ofstream(path) << "key Esc\n";
    {
        host::InputRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.open(path, "sinewave", error)) << error;
        recorder.key({'a', 30});
        EXPECT_EQ(slurp(path), "key Esc\n");
    }
    const Script script = host::load_script(path);
    ASSERT_TRUE(script.ok()) << script.errors[0].message;
    EXPECT_EQ(describe(script.steps), std::vector<std::string>{"key 97:30"});
    // The directory iterator leaves out "." and "..", so a count of 1 means that the finished
    // script is the only entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator{}), 1) << "no temporary left";
}

}  // namespace
}  // namespace platform
