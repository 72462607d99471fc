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
    // Makes <temp>/<prefix>-XXXXXX and the current directory, remembering
    // the one before; false when mkdtemp fails.
    bool enter(const std::string& prefix) {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        path_ = pattern;
        std::filesystem::current_path(path_);
        return true;
    }
    // Back to the previous current directory; the directory goes, errors
    // ignored.
    void remove() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace qox_test
