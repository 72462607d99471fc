#pragma once
// A disk that fills up, for the tests of saves that fail part way: while a
// FileSizeLimit lives, the host refuses to let any file of this process grow
// beyond the given number of bytes (RLIMIT_FSIZE; writes past it fail with
// EFBIG instead of raising SIGXFSZ). The limit before is restored at the end.

#include <sys/resource.h>

#include <csignal>

namespace qox_test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        saved_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, saved_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*saved_signal_)(int) = SIG_DFL;
};

}  // namespace qox_test
