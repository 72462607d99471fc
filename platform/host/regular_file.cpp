// SPDX-License-Identifier: MIT
#include "platform/host/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::host {
namespace {

// Opens a path for reading only if it names a regular file, and otherwise gives the reason in
// words.
const char* not_a_file(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a directory, not a file";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    return "it is not a regular file";
}

}  // namespace

std::FILE* open_regular_file(const std::string& path, std::string& why) {
    // A socket cannot be opened at all (ENXIO): tell what it is instead.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        why = not_a_file(st.st_mode);
        return nullptr;
    }
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    // Checks the opened descriptor, so the answer holds even if the path was replaced after the
    // stat.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = not_a_file(st.st_mode);
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns fd, and the caller's fclose closes both.
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        // Read before close, which may change errno.
        why = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

}  // namespace platform::host
