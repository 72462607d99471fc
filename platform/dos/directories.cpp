// SPDX-License-Identifier: MIT
// The directory services: MkDir, FExpand (a name in full DOS form, looked
// up nowhere) and FSearch (a file along a list of directories).
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/dos/files_internal.h"

namespace platform::dos {

using namespace detail;

// Creates directories, writes names out in full and searches directory lists, all on DOS names.
// make_dir resolves its name against the host and creates only what is missing there; a drive's
// root gives kPathNotFound, any other existing entry kAccessDenied. expand_path works on the text
// and the drive's current directory alone, while search_file puts candidates together and asks
// exists about each.
Error make_dir(std::string_view dos_dir) {
    const DosName parsed = parse(dos_dir);
    if (parsed.device != Device::kNone) return kAccessDenied;
    const Resolved r = resolve(parsed);
    switch (r.found) {
        case Found::kNoDrive:
        case Found::kNoPath: return kPathNotFound;
        case Found::kEntry:
        case Found::kOutside: return r.components.empty() ? kPathNotFound : kAccessDenied;
        case Found::kMissing: break;
    }
    if (::mkdir(r.path.c_str(), 0755) != 0) return errno == ENOENT ? kPathNotFound : kAccessDenied;
    return kOk;
}

std::string expand_path(std::string_view name) {
    const DosName parsed = parse(name);
    Components components;
    // The named drive's own directory counts, not the current drive's: with D: in \WORK, "D:X"
    // becomes D:\WORK\X.
    if (!parsed.absolute) components = drives().cwd[parsed.drive];
    for (const std::string& c : parsed.components) {
        if (c == ".") continue;
        if (c == "..") {
            // At the root ".." has nothing to remove, so C:\..\A is C:\A.
            if (!components.empty()) components.pop_back();
            continue;
        }
        components.push_back(c);
    }
    std::string text = dos_form(parsed.drive, components);
    // A name ending in a separator keeps it, as DOS writes a directory.
    if (!components.empty() && !name.empty() && is_separator(name.back())) text += '\\';
    for (char& c : text) c = upper(c);
    return text;
}

std::string search_file(std::string_view name, std::string_view dir_list) {
    if (exists(name)) return std::string(name);
    std::size_t start = 0;
    // "C:\A;D:" has 7 characters: start goes 0, 5, then 8, which ends the loop.
    while (start <= dir_list.size()) {
        std::size_t end = dir_list.find(';', start);
        if (end == std::string_view::npos) end = dir_list.size();
        std::string dir(dir_list.substr(start, end - start));
        start = end + 1;
        if (dir.empty()) continue;
        const char tail = dir.back();
        // "D:" takes no backslash, so the name stays relative to that drive's current directory.
        std::string candidate = dir + (tail == ':' || tail == '\\' ? "" : "\\") + std::string(name);
        if (exists(candidate)) return candidate;
    }
    return {};
}
}  // namespace platform::dos
