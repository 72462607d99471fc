// SPDX-License-Identifier: MIT
#pragma once
// The main of every tool: runs its body and turns an exception that would
// otherwise end the process with an abort (a std::bad_alloc for memory
// that is not there, a failing std::filesystem call, a run-time error
// raised outside run_program) into a message on stderr and an exit code of
// its own, kExitUnexpected, distinct from every code a tool gives itself.

#include <cstdio>
#include <exception>
#include <new>

#include "platform/dos/runtime.h"

namespace qox_tools {

inline constexpr int kExitUnexpected = 70;

template <typename Body>
int guarded_main(const char* tool, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", tool);
    } catch (const platform::ProgramExit& end) {
        std::fprintf(stderr, "%s: stopped with run-time error %d\n", tool, end.code);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", tool, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected failure\n", tool);
    }
    return kExitUnexpected;
}

}  // namespace qox_tools
