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

#include "platform/dos/temporary_file.h"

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
    // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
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
    std::string temporary;
    const int fd = dos::create_temporary(target, mode == static_cast<mode_t>(-1) ? new_file_mode() : mode, temporary);
    if (fd < 0) {
        const int saved = errno;
        // A directory that is there and still takes no new file (/proc, say)
        // is named: the host's words alone would deny the file is there.
        const std::size_t slash = target.rfind('/');
        const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
        struct stat st {};
        error = std::strerror(saved);
        if (::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            error = "no file can be made beside it, in " + directory + ": " + error;
        return false;
    }
    if ((stream_ = ::fdopen(fd, "w+b")) == nullptr) {
        error = std::strerror(errno);
        dos::remove_temporary(fd, temporary);
        return false;
    }
    temporary_ = std::move(temporary);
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
    if (ok) {
        saved = dos::rename_over(temporary_, target_);
        ok = saved == 0;
    } else {
        ::unlink(temporary_.c_str());
    }
    if (!ok) {
        // A write error the stream kept may leave errno at 0.
        error = saved != 0 ? std::strerror(saved) : "write error";
    }
    temporary_.clear();
    target_.clear();
    return ok;
}

void AtomicFile::discard() {
    if (stream_ == nullptr) return;
    std::fclose(std::exchange(stream_, nullptr));
    dos::remove_temporary(-1, temporary_);
    temporary_.clear();
    target_.clear();
}

bool replace_file(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    AtomicFile file;
    if (!file.open(path, error)) return false;
    // Cleared so that a short write that sets no errno is not explained by a stale one.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
        error = errno != 0 ? std::strerror(errno) : "write error";
        file.discard();
        return false;
    }
    return file.commit(error);
}

}  // namespace platform::host
