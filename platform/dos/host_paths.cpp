// SPDX-License-Identifier: MIT
// Host paths: their canonical forms and the arithmetic of directories and
// entries the drive map and the name lookup work with.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/dos/files_internal.h"

namespace platform::dos::detail {

// Turns host paths into comparable forms and converts between full paths and component lists.
// Joining, splitting and the inside test are pure string work, so they also serve paths that do
// not exist. A failed canonical gives an empty string, which inside rejects.
std::string canonical(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string result = real;
    std::free(real);
    return result;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool inside(const std::string& root, const std::string& path) {
    if (root == "/") return !path.empty() && path.front() == '/';
    // The slash check stops a sibling with the same prefix: root /srv/c holds /srv/c/A but not
    // /srv/cd.
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

std::string join(const std::string& dir, const std::string& entry) {
    if (dir.empty()) return entry;
    if (dir.back() == '/') return dir + entry;
    return dir + '/' + entry;
}

std::string host_dir(const std::string& root, const Components& components) {
    std::string path = root;
    for (const std::string& c : components) path = join(path, c);
    return path;
}

// Undoes host_dir; path must already lie inside root, as that is not checked here.
Components below(const std::string& root, const std::string& path) {
    Components components;
    // Root /srv/c gives 7, the A in /srv/c/A; path equal to root yields no components.
    std::size_t start = root == "/" ? 1 : root.size() + 1;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    char cwd[4096];
    // Without a current directory the path stays relative.
    if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
    if (path.empty() || path == ".") return cwd;
    return join(cwd, path);
}

}  // namespace platform::dos::detail
