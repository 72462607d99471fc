// SPDX-License-Identifier: MIT
// DOS names for host files, as a program's command line gets them: a drive
// of the file's folder, and a short name such as NUL~1.WOB for a host name
// that no DOS name reaches as it is.
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/files_internal.h"

namespace platform::dos {
namespace detail {
namespace {

const ShortName* find_short_name(const DriveMap& map, const std::string& dir, std::string_view alias) {
    for (const ShortName& s : map.short_names)
        if (s.dir == dir && same_ignoring_case(s.alias, alias)) return &s;
    return nullptr;
}

// The longest name a program's file variable holds (a Pascal path string of
// 79 characters): a host file's DOS name must fit it.
constexpr std::size_t kLongestDosName = 79;

// Whether a DOS name written as entry finds exactly that host entry: not a
// device, no wildcard, control character or separator, nothing DOS drops,
// and room for "L:\" before it.
bool reachable_as_written(const std::string& entry) {
    std::string device;
    return entry.size() + 3 <= kLongestDosName && !bad_characters(entry) && dos_component(entry) == entry &&
           entry.find('\\') == std::string::npos && device_of(entry, device) == Device::kNone && entry != "." &&
           entry != "..";
}

// A short name for entry in host directory dir, as DOS was given the long
// names of other systems: up to six characters of its name, "~", a number,
// and up to three of its extension, in upper case; one that no entry of dir
// and no other short name there has. The same entry keeps its short name.
std::string make_short_name(DriveMap& map, const std::string& dir, const std::string& entry) {
    for (const ShortName& s : map.short_names)
        if (s.dir == dir && s.entry == entry) return s.alias;
    const auto clean = [](std::string_view part, std::size_t most) {
        std::string text;
        for (const char c : part) {
            if (text.size() == most) break;
            const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
            text += keep ? upper(c) : '_';
        }
        return text;
    };
    std::string_view name = entry;
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    const std::size_t dot = name.rfind('.');
    const bool has_extension = dot != std::string_view::npos && dot > 0;
    const std::string base = clean(name.substr(0, has_extension ? dot : name.size()), 6);
    const std::string extension = has_extension ? clean(name.substr(dot + 1), 3) : "";
    for (int n = 1;; ++n) {
        const std::string number = "~" + std::to_string(n);
        const std::string alias = (base.empty() ? "_" : base.substr(0, 8 - number.size())) + number +
                                  (extension.empty() ? "" : "." + extension);
        struct stat st {};
        if (!find_entry(dir, alias, st).empty() || find_short_name(map, dir, alias) != nullptr) continue;
        map.short_names.push_back({dir, alias, entry});
        return alias;
    }
}

}  // namespace

const std::string& short_name_entry(const DriveMap& map, const std::string& dir, const std::string& component) {
    const ShortName* s = find_short_name(map, dir, component);
    return s != nullptr ? s->entry : component;
}

}  // namespace detail

using namespace detail;

std::string name_for_host_file(std::string_view host_file) {
    if (host_file.empty()) return {};
    DriveMap& map = drives();
    const std::string as_given(host_file);
    // Relative to where the program started, also when C: lies elsewhere.
    std::string path = as_given.front() == '/' || map.start_dir.empty() ? as_given : join(map.start_dir, as_given);
    struct stat st {};
    const bool there = ::lstat(path.c_str(), &st) == 0;
    // Written the DOS way, and no host file of that name: a DOS name.
    const bool dos_written = as_given.find('\\') != std::string::npos ||
                             (as_given.size() >= 2 && as_given[1] == ':' && drive_index(as_given[0]) >= 0);
    if (dos_written && !there) return as_given;

    // A link is followed to the file it names: its folder is the drive.
    path = absolute(path);
    if (const std::string real = canonical(path); !real.empty()) path = real;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The nearest folder on the way that is there becomes the drive; what
    // is missing below it is said so when it is opened.
    std::string dir = path;
    std::vector<std::string> upward;  // the names below it, the last first
    do {
        const std::size_t slash = dir.rfind('/');
        if (slash == std::string::npos) return as_given;
        upward.push_back(dir.substr(slash + 1));
        dir = slash == 0 ? "/" : dir.substr(0, slash);
    } while (!is_directory(dir) && dir != "/");
    std::vector<std::string> below_dir(upward.rbegin(), upward.rend());
    dir = canonical(dir);
    if (dir.empty() || below_dir.back().empty()) return as_given;

    std::string& entry = below_dir.back();
    if (below_dir.size() == 1 && !reachable_as_written(entry)) entry = make_short_name(map, dir, entry);
    std::string rest;
    for (const std::string& part : below_dir) rest += (rest.empty() ? "" : "\\") + part;
    // In the current directory: the name alone, as a program's own names are.
    if (below_dir.size() == 1 && host_dir(map.root[map.current], map.cwd[map.current]) == dir) return rest;
    int drive = -1;
    for (int d = 0; d < kDrives && drive < 0; ++d)
        if (map.root[d] == dir) drive = d;
    // A: and B: are the floppies' and C: the program's own.
    for (int d = kDriveC + 1; d < kDrives && drive < 0; ++d)
        if (map.root[d].empty()) {
            map.root[d] = dir;
            drive = d;
        }
    if (drive < 0) return as_given;
    return std::string(1, static_cast<char>('A' + drive)) + ":\\" + rest;
}

}  // namespace platform::dos
