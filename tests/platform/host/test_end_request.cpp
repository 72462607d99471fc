// SPDX-License-Identifier: MIT
// An end asked for without a signal (the browser page's Stop): the program
// goes on until it is asked, then ends at its next poll as on that signal,
// through its exit chain.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/dos/console.h"
#include "platform/dos/runtime.h"
#include "platform/host/end_signals.h"

namespace platform::host {
namespace {

int g_asked = 0;
std::string g_trace;

int asked() { return g_asked; }

void exit_handler() {
    set_exit_proc(nullptr);
    g_trace += "exit chain;";
}

TEST(EndRequestTest, AnEndAskedWithoutASignalEndsTheProgramAtItsNextPollThroughItsExitChain) {
    reset_runtime();
    console::begin_capture();
    set_end_request_source(&asked);
    const int code = run_program([] {
        set_exit_proc(exit_handler);
        check_break();  // nothing asked yet
        g_trace += "body;";
        g_asked = SIGINT;
        check_break();
        g_trace += "after the end;";
    });
    set_end_request_source(nullptr);
    console::end_capture();
    reset_runtime();
    EXPECT_EQ(code, 128 + SIGINT);
    EXPECT_EQ(g_trace, "body;exit chain;");
}

}  // namespace
}  // namespace platform::host
