// SPDX-License-Identifier: MIT
#pragma once
// A directory of a test's own: made fresh by mkdtemp under the system's
// temporary directory, optionally made the current directory, and removed
// with all it holds at the end. ctest runs every case as a process of its
// own, in parallel, so a test that writes files never shares a fixed name.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace qox_test {

class TempDir {
public:
    // Makes <temp>/<prefix>-XXXXXX; false when mkdtemp fails.
    bool make(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        path_ = pattern;
        return true;
    }
    // make, and the directory becomes the current one, remembering the one
    // before.
    bool enter(const std::string& prefix) {
        previous_ = std::filesystem::current_path();
        if (!make(prefix)) return false;
        std::filesystem::current_path(path_);
        return true;
    }
    // Back to the previous current directory (after enter); the directory
    // goes, errors ignored. Also on destruction.
    void remove() {
        if (path_.empty()) return;
        if (!previous_.empty()) std::filesystem::current_path(previous_);
        previous_.clear();
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        path_.clear();
    }
    ~TempDir() { remove(); }
    TempDir() = default;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A file's path in the directory.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace qox_test
