// SPDX-License-Identifier: MIT
#include "setup/setup.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "graphics/mouse.h"
#include "graphics/video_mode.h"
#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/dos/process.h"
#include "platform/dos/runtime.h"
#include "platform/dos/sound.h"

namespace setup {
namespace {

namespace console = platform::console;
namespace dos = platform::dos;

// Runs a text-mode installation dialogue from the first question to the last compiled file. run()
// starts Program, which asks for the compiler, the install directory and the source, copies two
// sets of files through the command interpreter, then compiles a fixed list. Text goes out through
// Typewrite, whose clicks and pauses set the pace, so pause_unit has to be read before anything is
// typed. The current directory is shared state: the copy and compile stages each enter the
// directory they rely on. Early exits go through platform::halt, with a failure's text kept in a
// string that run() owns.
constexpr uint8_t kWhite = 15, kBlue = 1, kGreen = 2, kCyan = 3;
constexpr uint16_t kClickHz = 2000;
constexpr int kClickCalls = 2000;
constexpr int kPassesPerUnit = 2000;
constexpr std::size_t kSearchResultLength = 79;
constexpr int kProgressBarLength = 18;
// "Compiling " fills columns 1 to 10, so the bar starts at 11 and its 18 cells end at column 28.
constexpr int kProgressBarColumn = 11;
// The most rows a screen of the dialogue writes: its longest way (the
// compiler typed in, the directory made) ends on row 24 before the
// compiler's screen is cleared.
constexpr int kDialogueRows = 24;

// One bar cell stands for one file, so the length of the list and of the bar are the same
// constant. When adding or removing a file, change kProgressBarLength too: an entry left unset
// would be a null pointer, from which CompileFile's string cannot be built.
constexpr std::array<const char*, kProgressBarLength> kCompileList = {
    "vesa256.pas",     "qox\\fx.pas",     "qox\\bitmap.pas", "qox\\io.pas",  "qox\\video.pas", "qox\\ini.pas",
    "qox\\mousei.pas", "qox\\qox.pas",    "WOBEdit.pas",     "window.pas",   "editor.pas",     "demo.pas",
    "demo2.pas",       "loader.pas",      "popwin.pas",      "gui.pas",      "calc.pas",       "cdplayer.pas",
};

// Where the copy and compile commands send their output.
constexpr std::string_view kRedirect = " > NUL";

// How long one pause unit lasts, read from the environment at the start.
std::chrono::microseconds pause_unit{1000};

std::chrono::microseconds unit_from_environment() {
    const std::string value = dos::get_env("QOX_PAUSE_UNIT_US");
    char* end = nullptr;
    const long us = value.empty() ? 0 : std::strtol(value.c_str(), &end, 10);
    // An unset variable gives 0 and fails the first test, so the null end is not dereferenced.
    // "250" gives 250 microseconds; "250x", "0" and "100001" fall back to 1000.
    if (us < 1 || us > 100000 || *end != '\0') return std::chrono::microseconds{1000};
    return std::chrono::microseconds{us};
}

using Clock = std::chrono::steady_clock;

void SleepUntil(Clock::time_point end) { std::this_thread::sleep_until(end); }

// n units of kPassesPerUnit passes of a small computation, each unit
// lasting pause_unit (what the passes leave of it is slept). A signal ends the
// installer within a slice of the sleep, however long the unit.
volatile uint32_t g_sink = 0;
constexpr std::chrono::milliseconds kBreakSlice{10};
void Pause(int n, bool poll_mouse) {
    for (int u = 0; u < n; ++u) {
        // The deadline is taken before the passes, so their time counts towards the unit instead
        // of being added to it.
        const Clock::time_point end = Clock::now() + pause_unit;
        for (int pass = 0; pass < kPassesPerUnit; ++pass) {
            // g_sink is volatile, so the compiler has to carry out the passes; its unsigned
            // arithmetic wraps harmlessly.
            g_sink = g_sink * 31u + static_cast<uint32_t>(pass);
            if (poll_mouse) vesa256::PollMouse();
        }
        for (;;) {
            // Checked before the deadline, so even a unit whose passes overran looks for a break
            // once. A unit of 100 ms is slept in slices of at most 10 ms.
            platform::check_break();
            const Clock::time_point now = Clock::now();
            if (now >= end) break;
            SleepUntil(std::min(end, now + kBreakSlice));
        }
    }
}

void EffectPause(int n) { Pause(n, false); }
void Wait(int n) { Pause(n, true); }

void NewLine() { console::put("\n"); }

// Each character costs 20 pause units, spaces included, though a space makes no click. At the
// default unit the 8 characters of "Good Bye" take at least 160 ms.
void Typewrite(std::string_view text) {
    for (char c : text) {
        console::put(std::string_view(&c, 1));
        if (c != ' ') {
            for (int i = 0; i < kClickCalls; ++i) platform::sound(kClickHz);
        }
        platform::no_sound();
        EffectPause(20);
    }
}

// Moves the text left one column per frame until it stands at column 1. With 80 columns and a text
// of 20, c runs from 60 down to 20 and the padding from 40 to 0. A text longer than half the row
// is not drawn at all.
void SlideIn(std::string_view text, int row) {
    const int length = static_cast<int>(text.size());
    if (console::kColumns - length < length) return;
    for (int c = console::kColumns - length; c >= length; --c) {
        console::move_cursor(1, row);
        // Each frame starts one column further left, so without this the last letter of the frame
        // before would stay behind.
        console::clear_to_line_end();
        console::put(std::string(static_cast<std::size_t>(c - length), ' ') + std::string(text));
        EffectPause(10);
    }
}

char UpCase(uint8_t key) { return key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : static_cast<char>(key); }

// The exits the dialogue offers: "Good Bye", a pause, a cleared screen.
[[noreturn]] void GoodBye() {
    Typewrite("Good Bye");
    Wait(500);
    console::clear_screen();
    platform::halt(0);
}

// A directory that cannot be made or entered stops the installer here,
// with the system's error number as its exit code; stop_message is said
// once the screen is back in text mode.
void Check(dos::Error error, const char* what, const std::string& dir, std::string& stop_message) {
    if (error == dos::kOk) return;
    // Filled before the halt, since nothing after it in Program runs; the string belongs to run()
    // and outlives the dialogue.
    stop_message = std::string("Setup stopped: cannot ") + what + " directory " + dir + " (DOS error " +
                   std::to_string(int{error}) + ").";
    platform::halt(int{error});
}

void RunCommand(const std::string& command) {
    Wait(30);
    // The vectors the program has taken over go back to the system: here
    // the terminal gets its own modes while the interpreter runs.
    console::hand_over();
    const dos::Error error = dos::execute(dos::get_env("COMSPEC"), {"/C", command});
    // Taken back before the error is reported, so the message goes to the program's own console. A
    // failure to execute is only printed, and the caller carries on.
    console::take_back();
    if (error != dos::kOk) console::put("Could not execute COMMAND.COM :" + std::to_string(int{error}) + "\n");
}

void CompileFile(const std::string& compiler_path, const std::string& file) {
    // The space paints one bar cell in the current background colour, before the file's
    // compilation starts.
    Typewrite(" ");
    RunCommand(compiler_path + " -B -U.\\QOX .\\" + file + " " + std::string(kRedirect));
}

// Reads keys until one is Y or N (either case); true for Y.
bool AskYesNo(bool new_line_per_key) {
    for (;;) {
        const char key = UpCase(console::read_key());
        if (new_line_per_key) NewLine();
        if (key == 'Y' || key == 'N') return key == 'Y';
    }
}

void Program(std::string& stop_message) {
    pause_unit = unit_from_environment();
    vesa256::initialize();

    console::set_text_color(kWhite);
    console::set_text_background(kBlue);
    console::clear_screen();
    SlideIn("Welcome To QOX Setup", 1);
    Wait(300);
    NewLine();
    NewLine();

    Typewrite("Enter Turbo Pascal Directory (ie C:\\tp): ");
    const std::string compiler_dir = console::read_line();
    Typewrite("Thanks, Verifying...");
    // For C:\tp the search list is C:\tp;C:\tp\bin. An empty result means not found and leads to
    // the question for a full path.
    const std::string search_result =
        dos::search_file("tpc.exe", compiler_dir + ";" + compiler_dir + "\\bin").substr(0, kSearchResultLength);
    std::string compiler = search_result;
    if (search_result.empty()) {
        Typewrite("Compiler not found");
        NewLine();
        Typewrite("Please Enter Path to Compiler: ");
        compiler = console::read_line();
        Typewrite("Ok...");
        NewLine();
    } else {
        Typewrite("Found as " + dos::expand_path(search_result));
    }
    NewLine();
    // Expanded before the first change_dir, while the starting directory is still current.
    const std::string compiler_path = dos::expand_path(compiler);
    NewLine();

    Typewrite("Enter Directory to install QOX: ");
    const std::string install_dir = console::read_line();
    Typewrite("Thanks, Verifying...");
    // Entering the directory doubles as the test that it exists.
    if (dos::change_dir(install_dir) != dos::kOk) {
        Typewrite("Cannot find directory, Ok to Create (Y/N): ");
        if (!AskYesNo(true)) {
            Typewrite("No");
            NewLine();
            Typewrite("Ok, I wont. But i cant continue!");
            NewLine();
            GoodBye();
        }
        Typewrite("Yes");
        NewLine();
        Typewrite("Ok, ill make it then...");
        Check(dos::make_dir(install_dir), "create", install_dir, stop_message);
        Typewrite("Done!");
    } else {
        Typewrite("OK!");
    }

    NewLine();
    NewLine();
    Typewrite("Please Enter Source Directory: ");
    const std::string source_dir = console::read_line();
    Typewrite("Thanks, Verifiying...");
    // The result only picks the message; copying goes ahead either way.
    if (!dos::search_file("qox.pas", source_dir + "\\qox").empty()) {
        Typewrite("Ok It Looks Authentic!");
    } else {
        Typewrite("I cant be sure but ill try!");
    }

    NewLine();
    NewLine();
    Typewrite("Press Any key to Begin Copying");
    console::read_key();
    NewLine();
    NewLine();
    Typewrite("Getting Ready To Copy...");
    NewLine();
    Typewrite("Copying QOX...");
    if (dos::change_dir(install_dir + "\\qox") != dos::kOk) {
        Check(dos::make_dir(install_dir + "\\QOX"), "create", install_dir + "\\QOX", stop_message);
    }
    // Stops the installer before any copying when the source has no QOX folder.
    Check(dos::change_dir(source_dir + "\\QOX"), "enter", source_dir + "\\QOX", stop_message);
    RunCommand("Copy " + source_dir + "\\qox\\" + "*.* " + install_dir + "\\QOX" + std::string(kRedirect));
    Typewrite("DONE!!!");
    NewLine();
    Typewrite("Copying QOX Demos & Examples...");
    // COPY does not descend into subdirectories, so the library folder and the files beside it
    // need a command each.
    RunCommand("Copy " + source_dir + "\\" + "*.* " + install_dir + std::string(kRedirect));
    Typewrite("DONE!!!");
    NewLine();
    NewLine();

    Typewrite("Ok To Compile?");
    if (!AskYesNo(false)) {
        Typewrite("No");
        NewLine();
        Typewrite("Ok, I wont. Enjoy Using QOX!");
        NewLine();
        GoodBye();
    }
    Typewrite("Yes");
    NewLine();
    Typewrite("Ok, ill do it then...");

    // The current directory is still the source's QOX folder, and CompileFile's relative paths
    // need the install directory.
    Check(dos::change_dir(install_dir + "\\"), "enter", install_dir + "\\", stop_message);
    console::clear_screen();
    console::put("Compiling ");
    console::set_text_background(kCyan);
    console::put(std::string(kProgressBarLength, ' '));
    // Back to the first cyan cell, so that each file's green space overwrites one cell.
    console::move_cursor(kProgressBarColumn, 1);
    console::set_text_background(kGreen);
    for (const char* file : kCompileList) CompileFile(compiler_path, file);

    console::set_text_background(kBlue);
    NewLine();
    Typewrite("DONE!");
    NewLine();
    Typewrite("ENJOY USING QOX!");
    console::read_key();
}

}  // namespace

int run() {
    std::string stop_message;
    const int code = platform::start_program(
        "setup", [&stop_message] { Program(stop_message); }, platform::ProgramKind::kText, kDialogueRows);
    // Written only after start_program has returned. A GoodBye exit or a normal end leaves the
    // string empty, so nothing is added.
    if (!stop_message.empty()) console::write_line(stop_message);
    return code;
}

}  // namespace setup
