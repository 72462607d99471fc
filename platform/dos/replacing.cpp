// SPDX-License-Identifier: MIT
// The replacing create: a handle on a temporary beside the file (made by
// temporary_file.h), which commit puts in place of the file and every other
// way out removes.
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/dos/files_internal.h"
#include "platform/dos/temporary_file.h"

namespace platform::dos {
namespace detail {
namespace {

// The host directory a resolved path lies in.
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Error open_replacing(std::string_view name, const HostFile& host, OpenFile& file) {
    // Through a symbolic link (one inside the drive, as resolve lets no
    // other through) the file it points to is replaced, as create would
    // have written into it. The temporary is made new, never through a link.
    std::string target = host.path;
    struct stat link {};
    if (host.existed && ::lstat(host.path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        target = canonical(host.path);
        if (target.empty()) return kPathNotFound;
    }
    struct stat dir {};
    if (::stat(directory_of(target).c_str(), &dir) != 0) return kPathNotFound;
    if ((dir.st_mode & S_IWUSR) == 0) return kAccessDenied;
    std::string temporary;
    const int fd = create_temporary(target, host.existed ? (host.status.st_mode & 07777) : kCreatedMode, temporary);
    if (fd < 0) return errno == EMFILE || errno == ENFILE ? kTooManyOpenFiles : kAccessDenied;
    file = {fd, OpenMode::kReadWrite, std::string(name), absolute(host.path), std::move(temporary), std::move(target),
            Device::kNone, {}};
    return kOk;
}

void drop_temporary(OpenFile& file) {
    remove_temporary(file.fd, file.temporary);
    file = OpenFile{};
}

}  // namespace detail

using namespace detail;

Error create_for_replace(std::string_view name, Handle& handle) {
    return open_and_record(name, OpenMode::kReadWrite, Purpose::kReplace, handle);
}

// A failure to put the file in place is the save's last write failing.
Error commit(Handle handle) {
    OpenFile* file = is_device(handle) ? nullptr : file_of(handle);
    // A picture saved to NUL: nothing to put in place.
    if (file != nullptr && file->device != Device::kNone) return close(handle);
    if (file == nullptr || !file->replacing()) return kInvalidHandle;
    PutStep failed = PutStep::kSync;
    Error error = kOk;
    if (put_in_place(file->fd, file->temporary, file->target, failed) != 0)
        error = failed == PutStep::kRename ? kAccessDenied : kWriteFault;
    Operation operation;
    operation.what = error == kOk ? "close" : "write";
    operation.handle = handle.value;
    operation.error = error;
    operation.name = file->name;
    operation.host_path = file->host_path;
    *file = OpenFile{};
    return record(std::move(operation));
}

Error discard(Handle handle) { return close(handle); }

}  // namespace platform::dos
