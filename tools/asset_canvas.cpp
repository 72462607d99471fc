// SPDX-License-Identifier: MIT
#include "tools/asset_canvas.h"

#include <filesystem>
#include <iostream>

#include "graphics/vesa256.h"
#include "platform/dos/files.h"
#include "platform/dos/runtime.h"
#include "platform/machine.h"

namespace qox_tools {

int with_canvas(const std::string& dir, const std::function<void()>& draw) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir, ec);
    if (ec) {
        std::cerr << "cannot enter " << dir << ": " << ec.message() << "\n";
        return 1;
    }
    // A host tool: the file names it is given are host paths, so drive C:
    // is the host's whole tree, with the canvas directory current.
    platform::dos::map_drive('C', "/");
    platform::MachineConfig config;
    config.mouse_present = false;
    platform::reset_machine(config);
    const int code = platform::run_program([&] {
        vesa256::initialize();
        if (!vesa256::OpenGraphics(0, 0)) platform::halt(1);
        draw();
    });
    std::filesystem::current_path(previous, ec);
    return code;
}

}  // namespace qox_tools
