// SPDX-License-Identifier: MIT
#include "platform/dos/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace platform::dos {
namespace {

// Whether entry is a temporary of a save of base ("~BASE.PID.XXXXXX") made
// by a process that is gone: no process has that id any more. One of a live
// process, or of a process id now reused, is left alone.
bool stale_temporary(std::string_view entry, std::string_view base) {
    const std::string prefix = "~" + std::string(base) + ".";
    if (!entry.starts_with(prefix)) return false;
    std::string_view rest = entry.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string_view::npos || rest.size() - dot - 1 != 6) return false;
    long pid = 0;
    for (const char c : rest.substr(0, dot)) {
        if (c < '0' || c > '9' || pid > 1L << 30) return false;
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0 || pid == ::getpid()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes what writers of base killed hard left in dir ("" or ending in
// "/"), so that their temporaries never pile up.
void remove_stale_temporaries(const std::string& dir, const std::string& base) {
    DIR* listing = ::opendir(dir.empty() ? "." : dir.c_str());
    if (listing == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        if (stale_temporary(entry->d_name, base)) stale.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const std::string& name : stale) ::unlink((dir + name).c_str());
}

}  // namespace

int create_temporary(const std::string& target, mode_t mode, std::string& temporary) {
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    remove_stale_temporaries(dir, base);
    temporary = dir + "~" + base + "." + std::to_string(::getpid()) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        temporary.clear();
        return -1;
    }
    if (::fchmod(fd, mode) != 0) {
        const int saved = errno;
        remove_temporary(fd, temporary);
        temporary.clear();
        errno = saved;
        return -1;
    }
    return fd;
}

int put_in_place(int fd, const std::string& temporary, const std::string& target, PutStep& failed) {
    failed = PutStep::kSync;
    int error = ::fsync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    failed = PutStep::kRename;
    return rename_over(temporary, target);
}

int rename_over(const std::string& temporary, const std::string& target) {
    if (::rename(temporary.c_str(), target.c_str()) == 0) return 0;
    const int error = errno;
    ::unlink(temporary.c_str());
    return error;
}

void remove_temporary(int fd, const std::string& temporary) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
}

}  // namespace platform::dos
