// SPDX-License-Identifier: MIT
// DOS names found on the host: each component matched without regard to
// case, links followed only while they stay inside the drive, and what the
// name turned out to be.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/dos/files_internal.h"

namespace platform::dos {
namespace detail {
namespace {

// Whether the entry at path (own status st), when a symbolic link, stays
// inside root. Dangling links count as leaving: nothing may be created
// through them.
bool stays_inside(const std::string& root, const std::string& path, const struct stat& st) {
    if (!S_ISLNK(st.st_mode)) return true;
    const std::string target = canonical(path);
    return !target.empty() && inside(root, target);
}

// What was found and the rest as written, for messages about a path that
// is not there.
void rest_as_written(Resolved& r, const std::string& root, const DosName& name, std::size_t from) {
    r.path = host_dir(root, r.components);
    for (std::size_t i = from; i < name.components.size(); ++i) r.path = join(r.path, name.components[i]);
}
}  // namespace

std::string find_entry(const std::string& dir, const std::string& component, struct stat& st) {
    if (::lstat(join(dir, component).c_str(), &st) == 0) return component;

    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr) return {};
    std::string best;
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view entry_name = entry->d_name;
        if (entry_name == "." || entry_name == "..") continue;
        if (same_ignoring_case(entry_name, component) && (best.empty() || entry_name < best)) {
            best = entry_name;
        }
    }
    ::closedir(listing);
    if (!best.empty() && ::lstat(join(dir, best).c_str(), &st) != 0) return {};
    return best;
}

Resolved resolve(const DosName& name) {
    Resolved r;
    r.drive = name.drive;
    DriveMap& map = drives();
    const std::string& root = map.root[name.drive];
    if (root.empty()) {
        r.found = Found::kNoDrive;
        return r;
    }
    if (!name.absolute) r.components = map.cwd[name.drive];
    r.found = Found::kEntry;
    for (std::size_t i = 0; i < name.components.size(); ++i) {
        const bool last = i + 1 == name.components.size();
        const std::string& component = name.components[i];
        r.status.reset();
        // No DOS name (and the host would end it at a zero byte).
        if (bad_characters(component)) {
            r.found = Found::kNoPath;
            rest_as_written(r, root, name, i);
            return r;
        }
        if (component == ".") continue;
        if (component == "..") {
            if (!r.components.empty()) r.components.pop_back();
            continue;
        }
        const std::string dir = host_dir(root, r.components);
        // A host file's short name is that file, whatever its own name.
        const std::string& wanted = last ? short_name_entry(map, dir, component) : component;
        // One status per component: the open that follows, and the
        // loaders' many small files, pay for every system call here.
        struct stat st {};
        std::string entry = find_entry(dir, wanted, st);
        if (entry.empty()) {
            if (!last) {
                r.found = Found::kNoPath;
                rest_as_written(r, root, name, i);
                return r;
            }
            r.components.push_back(wanted);
            r.found = Found::kMissing;
            break;
        }
        r.components.push_back(entry);
        const std::string path = join(dir, entry);
        if (!stays_inside(root, path, st)) {
            r.found = last ? Found::kOutside : Found::kNoPath;
            if (last) break;
            r.left_drive = true;
            rest_as_written(r, root, name, i + 1);
            return r;
        }
        // A link inside the drive: what it points to.
        if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) st.st_mode = 0;
        if (!last && !S_ISDIR(st.st_mode)) {
            r.found = Found::kNoPath;
            rest_as_written(r, root, name, i + 1);
            return r;
        }
        if (last) r.status = st;
    }
    r.path = host_dir(root, r.components);
    return r;
}
}  // namespace detail

using namespace detail;

std::string host_path(std::string_view dos_name) {
    const DosName parsed = parse(dos_name);
    if (parsed.device != Device::kNone) return {};
    const Resolved r = resolve(parsed);
    return r.found == Found::kEntry || r.found == Found::kMissing ? r.path : std::string{};
}

bool exists(std::string_view dos_name) {
    const DosName parsed = parse(dos_name);
    if (!parsed.names_file || parsed.device != Device::kNone) return false;
    const Resolved r = resolve(parsed);
    struct stat st {};
    return r.found == Found::kEntry && ::stat(r.path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directory_exists(std::string_view dos_name) {
    const DosName parsed = parse(dos_name);
    if (parsed.device != Device::kNone) return false;
    const Resolved r = resolve(parsed);
    return r.found == Found::kEntry && is_directory(r.path);
}

bool name_taken(std::string_view dos_name) {
    const DosName parsed = parse(dos_name);
    if (parsed.device != Device::kNone) return true;
    const Found found = resolve(parsed).found;
    return found == Found::kEntry || found == Found::kOutside;
}
}  // namespace platform::dos
