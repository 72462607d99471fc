// SPDX-License-Identifier: MIT
#pragma once
// A test of the program's files: the machine switched on afresh, and a
// fresh directory of the test's own as the current directory, with helpers
// that put bytes into a host file and read them back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "power_on.h"
#include "temp_dir.h"

namespace qox_test {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        power_on();
        ASSERT_TRUE(dir_.enter("qox-files"));
    }
    void TearDown() override {
        power_on();
        dir_.remove();
    }

    // Writes bytes to path, making its directories first.
    static void make_file(const std::filesystem::path& path, const std::string& bytes) {
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string file_bytes(const std::filesystem::path& path) {
        std::string bytes(std::filesystem::file_size(path), '\0');
        std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }

    // Closes the host's descriptor open on path behind the file services'
    // back, so that their own close of it fails, as a write the host
    // deferred to the close would (a full disk, a lost server). False when
    // no descriptor is open on it.
    static bool close_behind_the_back(const std::filesystem::path& path) {
        const std::filesystem::path target = std::filesystem::canonical(path);
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path(), error) == target)
                return ::close(std::stoi(entry.path().filename().string())) == 0;
        }
        return false;
    }

    TempDir dir_;
};

}  // namespace qox_test
