// SPDX-License-Identifier: MIT
#include "platform/host/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform::host {
namespace {

// Refuses what is not a regular file, with the reason.
bool regular_file(const struct stat& st, std::string& error) {
    if (S_ISREG(st.st_mode)) return true;
    if (S_ISDIR(st.st_mode)) {
        error = "is a directory";
    } else {
        error = "is a device, FIFO or socket, not a regular file; it is left alone";
    }
    return false;
}

// The file to replace and its permission bits: the path itself, or what a
// symbolic link names (mode_t(-1) when the file does not exist yet).
bool resolve_target(const std::string& path, std::string& target, mode_t& mode, std::string& error) {
    mode = static_cast<mode_t>(-1);
    target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        error = std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) {
            error = errno == ENOENT ? "is a symbolic link to nothing; it is left alone" : std::strerror(errno);
            return false;
        }
        target = resolved;
        if (::stat(target.c_str(), &st) != 0) {
            error = std::strerror(errno);
            return false;
        }
    }
    if (!regular_file(st, error)) return false;
    // As the DOS side's saves do: a file without its owner's write bit is
    // read-only, also for root, whom the rename would let through.
    if ((st.st_mode & S_IWUSR) == 0) {
        error = "is read-only; it is left alone";
        return false;
    }
    mode = st.st_mode & 07777;
    return true;
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& path, std::string& error) {
    discard();
    if (path.empty()) {
        error = "no file name";
        return false;
    }
    std::string target;
    mode_t mode;
    if (!resolve_target(path, target, mode, error)) return false;
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = directory + "." + base + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (::fchmod(fd, mode == static_cast<mode_t>(-1) ? new_file_mode() : mode) != 0 ||
        (stream_ = ::fdopen(fd, "w+b")) == nullptr) {
        error = std::strerror(errno);
        ::close(fd);
        ::unlink(pattern.c_str());
        return false;
    }
    temporary_ = std::move(pattern);
    target_ = std::move(target);
    return true;
}

bool AtomicFile::commit(std::string& error) {
    if (stream_ == nullptr) {
        error = "not open";
        return false;
    }
    bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0 && ::fsync(::fileno(stream_)) == 0;
    int saved = errno;
    if (std::fclose(std::exchange(stream_, nullptr)) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        // A write error the stream kept may leave errno at 0.
        error = saved != 0 ? std::strerror(saved) : "write error";
        ::unlink(temporary_.c_str());
    }
    temporary_.clear();
    target_.clear();
    return ok;
}

void AtomicFile::discard() {
    if (stream_ == nullptr) return;
    std::fclose(std::exchange(stream_, nullptr));
    ::unlink(temporary_.c_str());
    temporary_.clear();
    target_.clear();
}

bool replace_file(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    AtomicFile file;
    if (!file.open(path, error)) return false;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
        error = errno != 0 ? std::strerror(errno) : "write error";
        file.discard();
        return false;
    }
    return file.commit(error);
}

}  // namespace platform::host
