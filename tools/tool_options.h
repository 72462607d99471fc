// SPDX-License-Identifier: MIT
#pragma once
// The options every tool answers before its own: --help (what it does and
// how it is called, on stdout) and --version ("NAME VERSION"), both exit 0.
// The tool's name comes from its target (QOX_TOOL_NAME, see qox_tool in
// cmake/QoxModule.cmake).

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/version.h"

#ifndef QOX_TOOL_NAME
#error "tools are built through qox_tool(), which names them"
#endif

namespace qox_tools {

// Call first in main, with the tool's help text (a usage line and a few
// lines about it, ending in a newline). Exits when argv[1] is one of the two.
inline void standard_options(int argc, char** argv, const char* help) {
    if (argc < 2) return;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(help, stdout);
        std::exit(0);
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", QOX_TOOL_NAME, QOX_VERSION_STRING);
        std::exit(0);
    }
}

}  // namespace qox_tools
