// SPDX-License-Identifier: MIT
#pragma once
// A write error on demand, for root as for anyone: while a FileSizeLimit
// lives, the process may not make a file grow past `bytes` (RLIMIT_FSIZE),
// and a write beyond it fails with EFBIG instead of raising SIGXFSZ. Files
// already larger than the limit can still be read and renamed.

#include <sys/resource.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string>

namespace qox_test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::size_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};

// The whole file as bytes; empty when it cannot be read.
inline std::string file_text(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char block[4096];
        std::size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
        std::fclose(f);
    }
    return text;
}

}  // namespace qox_test
