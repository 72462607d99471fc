// SPDX-License-Identifier: MIT
// Opening and creating a file by name, in its kinds: a device, or a host
// file found on its drive and opened plainly or, for the replacing create,
// through a temporary beside it (replacing.cpp). Every open is recorded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/dos/files_internal.h"
#include "platform/hardware/host_link.h"

namespace platform::dos {
namespace detail {
namespace {

Error error_from_errno(int err) {
    switch (err) {
        case ENOENT: return kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return kPathNotFound;
        case EMFILE:
        case ENFILE: return kTooManyOpenFiles;
        default: return kAccessDenied;
    }
}

// What a host entry that is neither a file nor a directory is, for the
// refusal: opening one would wait for a writer or talk to a device.
const char* not_a_file(mode_t mode) {
    if (S_ISFIFO(mode)) return "it is a FIFO, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a host device, not a file";
    return "it is not a regular file";
}

// What refuses a name before it is looked up: no file named, no DOS name,
// or a device this PC does not have.
Error refuse_name(const DosName& parsed, bool create, const char*& refusal) {
    if (!parsed.names_file) return kPathNotFound;
    if (parsed.bad_component) {
        if (!parsed.bad_last) return kPathNotFound;
        refusal = parsed.bad_reason;
        return create ? kAccessDenied : kFileNotFound;
    }
    if (parsed.device == Device::kAbsent) {
        refusal = "it is a device this PC does not have";
        return kAccessDenied;
    }
    return kOk;
}

// The host file a name leads to, when it may be opened so: on its drive,
// not a directory nor anything but a regular file, written only with its
// owner's write bit, and when missing only for a create.
Error find_host_file(const DosName& parsed, OpenMode mode, bool create, HostFile& host, const char*& refusal) {
    Resolved r = resolve(parsed);
    switch (r.found) {
        case Found::kNoDrive: return kPathNotFound;
        case Found::kNoPath:
            if (r.left_drive) refusal = "a directory on the way is a link that leads out of its drive";
            return kPathNotFound;
        case Found::kOutside: refusal = "it is a link that leads out of its drive"; return kAccessDenied;
        case Found::kEntry:
        case Found::kMissing: break;
    }
    host.path = std::move(r.path);

    // DOS has no permission but the read-only attribute: the owner's write
    // bit, checked here because root would be let through by the host.
    struct stat& st = host.status;
    if (r.status) st = *r.status;
    host.existed = r.found == Found::kEntry && (r.status ? st.st_mode != 0 : ::stat(host.path.c_str(), &st) == 0);
    if (host.existed) {
        if (S_ISDIR(st.st_mode)) {
            refusal = "it is a directory, not a file";
            return kAccessDenied;
        }
        if (!S_ISREG(st.st_mode)) {
            refusal = not_a_file(st.st_mode);
            return kAccessDenied;
        }
        if (mode != OpenMode::kRead && (st.st_mode & S_IWUSR) == 0) return kAccessDenied;
    } else if (!create) {
        return kFileNotFound;
    }
    return kOk;
}

int open_flags(OpenMode mode, bool create, bool existed) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::kRead: flags |= O_RDONLY; break;
        case OpenMode::kWrite: flags |= O_WRONLY; break;
        case OpenMode::kReadWrite: flags |= O_RDWR; break;
    }
    // A new file only where nothing is: never through a link that might
    // have appeared since the name was looked up.
    if (create) flags |= existed ? O_TRUNC : O_CREAT | O_EXCL | O_NOFOLLOW;
    return flags;
}

// The plain open or create of a host file into file.
Error open_plain(std::string_view name, OpenMode mode, bool create, const HostFile& host, OpenFile& file,
                 const char*& refusal) {
    // Without blocking, in case a FIFO took the file's place since it was
    // looked at; what was opened is checked again below.
    const int flags = open_flags(mode, create, host.existed);
    int fd = -1;
    for (;;) {
        fd = ::open(host.path.c_str(), flags | O_NONBLOCK, kCreatedMode);
        if (fd >= 0 || errno != EINTR) break;
        host::act_on_end_signal();
    }
    if (fd < 0) return error_from_errno(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        refusal = not_a_file(opened.st_mode);
        ::close(fd);
        return kAccessDenied;
    }
    // F_SETFL takes only the status flags of these (no F_GETFL needed).
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // The umask must not change what a created file looks like.
    if (create && !host.existed) ::fchmod(fd, kCreatedMode);

    file = {fd, mode, std::string(name), absolute(host.path), {}, {}, Device::kNone, {}};
    return kOk;
}

// Opens name in the lowest free handle, in the kind of open its name and
// purpose call for; refusal says why, where the error alone does not.
Error open_host(std::string_view name, OpenMode mode, Purpose purpose, Handle& handle, const char*& refusal) {
    const bool create = purpose != Purpose::kOpen;
    const int slot = free_handle();
    if (slot < 0) return kTooManyOpenFiles;

    const DosName parsed = parse(name);
    if (const Error refused = refuse_name(parsed, create, refusal); refused != kOk) return refused;
    OpenFile& file = state().files[slot];
    Error error = kOk;
    if (parsed.device != Device::kNone) {
        open_device(parsed, create ? OpenMode::kReadWrite : mode, name, file);
    } else {
        HostFile host;
        error = find_host_file(parsed, mode, create, host, refusal);
        if (error == kOk) {
            error = purpose == Purpose::kReplace ? open_replacing(name, host, file)
                                                 : open_plain(name, mode, create, host, file, refusal);
        }
    }
    if (error == kOk) handle.value = static_cast<uint16_t>(slot);
    return error;
}

}  // namespace

// A replacing create is recorded as a create: the messages name the file
// the program asked for.
Error open_and_record(std::string_view name, OpenMode mode, Purpose purpose, Handle& handle) {
    const char* refusal = nullptr;
    const Error error = open_host(name, mode, purpose, handle, refusal);
    Operation operation;
    operation.what = purpose == Purpose::kOpen ? "open" : "create";
    operation.name = std::string(name);
    operation.error = error;
    operation.refusal = refusal;
    if (error == kOk) {
        operation.host_path = state().files[handle.value].host_path;
        operation.handle = handle.value;
    } else if (const DosName parsed = parse(name); parsed.device == Device::kNone && !parsed.bad_component) {
        // A drive that is not mapped has no host path to tell, nor a device
        // or a name that is no DOS name.
        const std::string path = resolve(parsed).path;
        if (!path.empty()) operation.host_path = absolute(path);
    }
    return record(std::move(operation));
}

}  // namespace detail

using namespace detail;

Error open(std::string_view name, OpenMode mode, Handle& handle) {
    return open_and_record(name, mode, Purpose::kOpen, handle);
}

Error create(std::string_view name, Handle& handle) {
    return open_and_record(name, OpenMode::kReadWrite, Purpose::kCreate, handle);
}

}  // namespace platform::dos
