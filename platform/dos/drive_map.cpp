// SPDX-License-Identifier: MIT
// The drive map, read from the environment at its first use, and the
// current drive and directories: which host directory each drive letter is,
// and where on it relative names start.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/files_internal.h"

namespace platform::dos {
namespace detail {
namespace {

void build_drives(DriveMap& map) {
    map = DriveMap{};
    map.built = true;
    for (int d = 0; d < kDrives; ++d) {
        const std::string name = std::string("QOX_DRIVE_") + static_cast<char>('A' + d);
        const char* value = std::getenv(name.c_str());
        if (value == nullptr || *value == '\0') continue;
        const std::string root = canonical(value);
        if (!root.empty() && is_directory(root)) map.root[d] = root;
    }
    const std::string start = canonical(".");
    map.start_dir = start;
    const char* drive_c = std::getenv("QOX_DRIVE_C");
    if (drive_c == nullptr || *drive_c == '\0') map.root[kDriveC] = start;
    if (const char* current = std::getenv("QOX_CURRENT_DRIVE")) {
        const int d = drive_index(current[0]);
        if (d >= 0 && current[1] == '\0' && !map.root[d].empty()) map.current = d;
    }
    const std::string& root = map.root[map.current];
    if (root.empty()) return;
    if (inside(root, start)) {
        map.cwd[map.current] = below(root, start);
    } else if (::chdir(root.c_str()) != 0) {
        // The current directory stays the root; the programs this one
        // starts will begin where the host left it.
    }
}

}  // namespace

DriveMap& drives() {
    DriveMap& map = state().drives;
    if (!map.built) build_drives(map);
    return map;
}

std::string dos_form(int drive, const Components& components) {
    std::string text{static_cast<char>('A' + drive), ':'};
    if (components.empty()) return text + '\\';
    for (const std::string& c : components) text += '\\' + c;
    return text;
}

}  // namespace detail

using namespace detail;

bool map_drive(char letter, std::string_view host_dir_name) {
    const int d = drive_index(letter);
    if (d < 0) return false;
    DriveMap& map = drives();
    if (host_dir_name.empty()) {
        map.root[d].clear();
        map.cwd[d].clear();
        return true;
    }
    const std::string root = canonical(std::string(host_dir_name));
    if (root.empty() || !is_directory(root)) return false;
    map.root[d] = root;
    map.cwd[d].clear();
    // The current drive keeps the host's current directory when it lies
    // inside, so that relative names mean what they meant before.
    if (d == map.current) {
        const std::string here = canonical(".");
        if (inside(root, here)) map.cwd[d] = below(root, here);
    }
    return true;
}

std::string drive_root(char letter) {
    const int d = drive_index(letter);
    return d < 0 ? std::string{} : drives().root[d];
}

char current_drive() { return static_cast<char>('A' + drives().current); }

Error current_dir(char drive, std::string& dir) {
    DriveMap& map = drives();
    const int d = drive == 0 ? map.current : drive_index(drive);
    if (d < 0 || map.root[d].empty()) return kInvalidDrive;
    dir = dos_form(d, map.cwd[d]);
    return kOk;
}

Error change_dir(std::string_view dos_dir) {
    const DosName parsed = parse(dos_dir);
    DriveMap& map = drives();
    if (map.root[parsed.drive].empty()) return kInvalidDrive;
    if (dos_dir.empty() || parsed.device != Device::kNone) return kPathNotFound;
    const Resolved r = resolve(parsed);
    if (r.found != Found::kEntry || !is_directory(r.path)) return kPathNotFound;
    // The host follows, so that the programs this one starts begin there.
    const bool makes_current = dos_dir.size() >= 2 && dos_dir[1] == ':';
    if (makes_current || parsed.drive == map.current) {
        if (::chdir(r.path.c_str()) != 0) return errno == EACCES ? kAccessDenied : kPathNotFound;
        map.current = parsed.drive;
    }
    map.cwd[parsed.drive] = r.components;
    return kOk;
}

std::vector<std::string> drive_environment() {
    const DriveMap& map = drives();
    std::vector<std::string> variables;
    for (int d = 0; d < kDrives; ++d) {
        if (map.root[d].empty()) continue;
        variables.push_back(std::string("QOX_DRIVE_") + static_cast<char>('A' + d) + "=" + map.root[d]);
    }
    variables.push_back(std::string("QOX_CURRENT_DRIVE=") + static_cast<char>('A' + map.current));
    return variables;
}

}  // namespace platform::dos
