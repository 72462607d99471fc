// SPDX-License-Identifier: MIT
#include "platform/dos/runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>

#include "platform/dos/console.h"
#include "platform/dos/files.h"

namespace platform {
namespace {

// What the exit handlers did, in order.
std::string g_trace;

// Two modules hooking the chain the usual way: each keeps the handler it
// found and reinstates it when its own runs.
ExitProc g_saved_first = nullptr;
ExitProc g_saved_second = nullptr;

void first_handler() {
    // Only g_saved_first still holds the handler that was there before, so without this line the
    // chain could not go on to it.
    set_exit_proc(g_saved_first);
    g_trace += "first;";
}

void second_handler() {
    set_exit_proc(g_saved_second);
    g_trace += "second;";
}

void install_first() {
    // Read before it is replaced: the other way round the handler would save itself and reinstate
    // itself for ever.
    g_saved_first = exit_proc();
    set_exit_proc(first_handler);
}

void install_second() {
    // With install_first called before, this saves first_handler, which is how second_handler
    // leads on to it.
    g_saved_second = exit_proc();
    set_exit_proc(second_handler);
}

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_runtime();
        g_trace.clear();
        console::begin_capture();
    }
    void TearDown() override {
        console::end_capture();
        reset_runtime();
    }
};

// The body installs first, then second, so the chain starts at second. That one reinstates first,
// which in turn reinstates the null found at the start, and the chain ends empty.
TEST_F(RuntimeTest, NormalEndRunsTheChainLastInstalledFirst) {
    const int code = run_program([] {
        install_first();
        install_second();
        g_trace += "body;";
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(exit_code(), 0);
    EXPECT_EQ(error_code(), 0);
    EXPECT_EQ(g_trace, "body;second;first;");
    EXPECT_EQ(exit_proc(), nullptr);
    EXPECT_EQ(console::captured(), "");
}

TEST_F(RuntimeTest, HandlersInstalledBeforeTheBodyRunToo) {
    install_first();
    EXPECT_EQ(run_program([] {}), 0);
    EXPECT_EQ(g_trace, "first;");
}

TEST_F(RuntimeTest, HaltEndsTheBodyAndRunsTheChain) {
    const int code = run_program([] {
        install_first();
        install_second();
        halt(3);
        // Reached only if halt returned; the trace below would then show it.
        g_trace += "not reached;";
    });
    EXPECT_EQ(code, 3);
    EXPECT_EQ(exit_code(), 3);
    EXPECT_EQ(error_code(), 0);
    EXPECT_EQ(g_trace, "second;first;");
    EXPECT_EQ(console::captured(), "");
}

TEST_F(RuntimeTest, RunErrorWritesItsMessageAfterTheChain) {
    // Stands for a handler that restores the screen: the error message has to come after it, or it
    // would be written before text mode is back.
    set_exit_proc([] { console::write_line("back in text mode"); });
    const int code = run_program([] { run_error(kErrHeapOverflow); });
    EXPECT_EQ(code, 203);
    EXPECT_EQ(exit_code(), 203);
    EXPECT_EQ(error_code(), 203);

    // The match results hold iterators into this string, so nothing may write to the console until
    // m has been read.
    const std::string& out = console::captured();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        out, m, std::regex("back in text mode\nRuntime error 203 at ([0-9A-F]{4}):([0-9A-F]{4})\\.\n")))
        << out;
    const FarPtr where = error_address();
    EXPECT_EQ(std::stoul(m[1].str(), nullptr, 16), where.segment);
    EXPECT_EQ(std::stoul(m[2].str(), nullptr, 16), where.offset);
    EXPECT_FALSE(where.is_null());
}

// Must stay out of line. Inlined, each caller would get its own copy of the run_error call, and
// the two addresses compared below would differ.
[[gnu::noinline]] void fail_here(int code) { run_error(code); }

TEST_F(RuntimeTest, ErrorAddressNamesTheCallSite) {
    run_program([] { fail_here(100); });
    const FarPtr first = error_address();
    run_program([] { fail_here(101); });
    EXPECT_EQ(error_address(), first) << "same call of run_error, same address";
    run_program([] { run_error(101); });
    EXPECT_NE(error_address(), first);
}

TEST_F(RuntimeTest, FailingHandlerEndsOnlyItselfAndTheFirstErrorWins) {
    install_first();
    set_exit_proc([] {
        // Has to come before run_error, which does not return; otherwise first_handler would never
        // get its turn.
        set_exit_proc(first_handler);
        g_trace += "failing;";
        run_error(kErrAccessDenied);
    });
    const int code = run_program([] { run_error(kErrFileNotFound); });
    // Error 2 from the body starts the chain. Error 5 in the handler cuts that handler short, but
    // neither replaces the code nor gets a message of its own.
    EXPECT_EQ(code, 2);
    EXPECT_EQ(error_code(), 2);
    EXPECT_EQ(g_trace, "failing;first;");
    EXPECT_TRUE(console::captured().starts_with("Runtime error 2 at ")) << console::captured();
    EXPECT_EQ(console::captured().find("error 5"), std::string::npos);
}

TEST_F(RuntimeTest, ErrorInAHandlerOfACleanProgramIsReported) {
    set_exit_proc([] { run_error(kErrDiskWrite); });
    // The body ended with 0, so there is no earlier error to keep and the handler's 101 becomes
    // the result.
    EXPECT_EQ(run_program([] {}), 101);
    EXPECT_EQ(error_code(), 101);
    EXPECT_TRUE(console::captured().starts_with("Runtime error 101 at ")) << console::captured();
}

TEST_F(RuntimeTest, HaltInAHandlerKeepsTheExitCode) {
    install_first();
    set_exit_proc([] {
        set_exit_proc(first_handler);
        halt(7);
    });
    // The body's 4 stands against the handler's 7, and the chain still goes on to first_handler.
    EXPECT_EQ(run_program([] { halt(4); }), 4);
    EXPECT_EQ(g_trace, "first;");
}

TEST_F(RuntimeTest, OtherExceptionsLeaveAfterTheChain) {
    const auto failing_body = [] {
        install_first();
        throw std::runtime_error("host failure");
    };
    // An exception that is not a ProgramExit is passed on to the caller of run_program, but only
    // after the exit handlers have run.
    EXPECT_THROW(run_program(failing_body), std::runtime_error);
    EXPECT_EQ(g_trace, "first;");
    EXPECT_EQ(exit_proc(), nullptr);
}

TEST_F(RuntimeTest, OutsideAProgramHaltAndRunErrorThrow) {
    try {
        run_error(kErrInvalidPointer);
        FAIL() << "run_error returned";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 204);
    }
    EXPECT_EQ(error_code(), 204);
    // halt also clears the error: the 204 left by run_error above is 0 afterwards.
    EXPECT_THROW(halt(1), ProgramExit);
    EXPECT_EQ(exit_code(), 1);
    EXPECT_EQ(error_code(), 0);
}

TEST_F(RuntimeTest, ResetEmptiesTheChainAndForgetsTheError) {
    run_program([] { run_error(kErrDiskRead); });
    // Installed after the failed program, since running the chain would have emptied it and left
    // the reset nothing to remove.
    install_first();
    reset_runtime();
    EXPECT_EQ(exit_proc(), nullptr);
    EXPECT_EQ(exit_code(), 0);
    EXPECT_EQ(error_code(), 0);
    EXPECT_TRUE(error_address().is_null());
}

// The cause of a file's run-time error goes to stderr just before the
// console's "Runtime error" line, which stays as it is.
TEST_F(RuntimeTest, RunErrorOverAFileOperationWritesItsCauseToStderr) {
    dos::reset();
    testing::internal::CaptureStderr();
    const int code = run_program([] {
        dos::Handle h;
        // The result of open is itself the run-time error number, here 3 for a directory that does
        // not exist. The cause names both the path as given and the host path it was looked for
        // under.
        run_error(dos::open("QOX-NO-SUCH-DIR/NO-SUCH.FILE", dos::OpenMode::kRead, h));
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(std::regex_match(err, std::regex("open QOX-NO-SUCH-DIR/NO-SUCH.FILE: path not found "
                                                 "\\(looked for /.*/QOX-NO-SUCH-DIR/NO-SUCH.FILE\\)\n")))
        << err;
    // error_cause gives the same text without the line end.
    EXPECT_EQ(error_cause() + "\n", err);
    EXPECT_TRUE(std::regex_match(console::captured(), std::regex("Runtime error 3 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")));

    // A file the DOS layer has no handle of: the caller names it.
    testing::internal::CaptureStderr();
    run_program([] { run_file_error(kErrNotOpenForInput, "read", "C:\\DATA.TXT"); });
    // C:\ is the directory the program started in.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "read C:\\DATA.TXT: file not open for input (" +
                  (std::filesystem::canonical(std::filesystem::current_path()) / "DATA.TXT").string() + ")\n");
    EXPECT_EQ(exit_code(), 104);

    // An error that is no file's has no cause.
    testing::internal::CaptureStderr();
    // Runs after two errors that had a cause, so it also shows that an old cause is not carried
    // over to an error without one.
    run_program([] { run_error(kErrHeapOverflow); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(error_cause(), "");
    dos::reset();
}

}  // namespace
}  // namespace platform
