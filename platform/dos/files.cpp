// SPDX-License-Identifier: MIT
// The file services' one state (the handle table, the drive map, the
// operations recorded) and its reset, and what is done through an open
// handle: read, write, seek, size, close and the file's stamp.
#include "platform/dos/files.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/dos/console.h"
#include "platform/dos/files_internal.h"
#include "platform/hardware/host_link.h"

namespace platform::dos {
namespace detail {

// Never destroyed, so that handles closed from other modules' static
// destructors still find their table.
FileState& state() {
    static FileState* s = new FileState;
    return *s;
}

bool is_device(Handle handle) { return handle.value < kFirstFileHandle; }

OpenFile* file_of(Handle handle) {
    if (handle.value >= kMaxHandles) return nullptr;
    OpenFile& file = state().files[handle.value];
    return file.in_use() ? &file : nullptr;
}

int free_handle() {
    auto& files = state().files;
    for (int i = kFirstFileHandle; i < kMaxHandles; ++i) {
        if (!files[i].in_use()) return i;
    }
    return -1;
}

namespace {

Error read_file(Handle handle, void* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    // No device gives input through a handle: keys come from the keyboard BIOS.
    if (is_device(handle)) return kOk;
    OpenFile* file = file_of(handle);
    if (file == nullptr) return kInvalidHandle;
    if (file->mode == OpenMode::kWrite) return kAccessDenied;

    auto* bytes = static_cast<uint8_t*>(buffer);
    if (file->device != Device::kNone) {
        read_device(*file, bytes, count, done);
        return kOk;
    }
    while (done < count) {
        const ssize_t n = ::read(file->fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) {
            // A signal to end: the program ends with 128 + its number, not
            // with a read error.
            host::act_on_end_signal();
            continue;
        }
        if (n < 0) return kReadFault;
        if (n == 0) break;
        done = static_cast<uint16_t>(done + n);
    }
    return kOk;
}

// A count of 0 writes nothing (DOS would truncate the file there).
Error write_file(Handle handle, const void* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    if (is_device(handle)) {
        if (handle.value <= kLastConsoleHandle) console::write({static_cast<const char*>(buffer), count});
        done = count;
        return kOk;
    }
    OpenFile* file = file_of(handle);
    if (file == nullptr) return kInvalidHandle;
    if (file->mode == OpenMode::kRead) return kAccessDenied;

    if (file->device != Device::kNone) {
        write_device(*file, buffer, count, done);
        return kOk;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(file->fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // A full disk: done tells how far the data got.
        if (n <= 0) return kWriteFault;
        done = static_cast<uint16_t>(done + n);
    }
    return kOk;
}

Error seek_file(Handle handle, int32_t offset, SeekFrom from, uint32_t& position) {
    if (is_device(handle)) {
        position = 0;
        return kOk;
    }
    OpenFile* file = file_of(handle);
    if (file == nullptr) return kInvalidHandle;
    if (file->device != Device::kNone) {
        position = 0;
        return kOk;
    }

    int whence = SEEK_SET;
    switch (from) {
        case SeekFrom::kStart: whence = SEEK_SET; break;
        case SeekFrom::kCurrent: whence = SEEK_CUR; break;
        case SeekFrom::kEnd: whence = SEEK_END; break;
    }
    // Only a seek from the end can pass what a 32-bit DOS position holds
    // (the offset is 32-bit): only then is the old position asked for.
    const off_t before = whence == SEEK_END ? ::lseek(file->fd, 0, SEEK_CUR) : 0;
    const off_t result = ::lseek(file->fd, offset, whence);
    if (result < 0) return kSeekError;
    // Beyond what a 32-bit DOS position can hold: stay where we were.
    if (result > off_t{std::numeric_limits<uint32_t>::max()}) {
        ::lseek(file->fd, whence == SEEK_CUR ? result - offset : before, SEEK_SET);
        return kSeekError;
    }
    position = static_cast<uint32_t>(result);
    return kOk;
}

Error size_of_file(Handle handle, uint32_t& bytes) {
    bytes = 0;
    if (is_device(handle)) return kOk;
    OpenFile* file = file_of(handle);
    if (file == nullptr) return kInvalidHandle;
    if (file->device != Device::kNone) return kOk;
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) return kReadFault;
    bytes = static_cast<uint32_t>(std::min<off_t>(st.st_size, std::numeric_limits<uint32_t>::max()));
    return kOk;
}

}  // namespace
}  // namespace detail

using namespace detail;

// The standard devices are no files: what is done to them is not recorded.
Error read(Handle handle, void* buffer, uint16_t count, uint16_t& done) {
    const Error error = read_file(handle, buffer, count, done);
    if (is_device(handle)) return error;
    // A read that ends at the end of the file is no failure of its own: it
    // becomes one when the program needed the bytes (a disk read error).
    return record_on("read", handle, error, count, done);
}

Error write(Handle handle, const void* buffer, uint16_t count, uint16_t& done) {
    const Error error = write_file(handle, buffer, count, done);
    if (is_device(handle)) return error;
    return record_on("write", handle, error, count, done);
}

Error seek(Handle handle, int32_t offset, SeekFrom from, uint32_t& position) {
    const Error error = seek_file(handle, offset, from, position);
    if (is_device(handle)) return error;
    return record_on("seek", handle, error);
}

Error size(Handle handle, uint32_t& bytes) {
    const Error error = size_of_file(handle, bytes);
    if (is_device(handle)) return error;
    return record_on("size", handle, error);
}

Error close(Handle handle) {
    // The standard devices stay open.
    if (is_device(handle)) return kOk;
    OpenFile* file = file_of(handle);
    if (file == nullptr) return record_on("close", handle, kInvalidHandle);
    // A replacing handle closed without commit: the old file stays.
    if (file->replacing()) {
        (void)record_on("close", handle, kOk);
        drop_temporary(*file);
        return kOk;
    }
    // A write the host deferred can fail only here (a full disk or quota, a
    // lost server): it is the file's last write failing, told as one. The
    // handle is free either way, as the host's descriptor is.
    const bool written = file->mode != OpenMode::kRead;
    const bool failed = file->fd >= 0 && ::close(file->fd) != 0 && errno != EINTR && written;
    const Error error = failed ? record_on("write", handle, kWriteFault) : record_on("close", handle, kOk);
    *file = OpenFile{};
    return error;
}

Error stamp(Handle handle, FileStamp& stamp) {
    const OpenFile* file = is_device(handle) ? nullptr : file_of(handle);
    if (file == nullptr) return kInvalidHandle;
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) return kReadFault;
    constexpr int64_t kNs = 1'000'000'000;
    stamp = FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      static_cast<uint64_t>(st.st_size), int64_t{st.st_mtim.tv_sec} * kNs + st.st_mtim.tv_nsec,
                      int64_t{st.st_ctim.tv_sec} * kNs + st.st_ctim.tv_nsec};
    return kOk;
}

int64_t file_clock_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

int open_handles() {
    const auto& files = state().files;
    return static_cast<int>(
        std::count_if(files.begin(), files.end(), [](const OpenFile& f) { return f.in_use(); }));
}

void reset() {
    FileState& s = state();
    for (OpenFile& file : s.files) {
        if (file.fd >= 0 && file.replacing()) drop_temporary(file);
        if (file.fd >= 0) ::close(file.fd);
        file = OpenFile{};
    }
    s.last = Operation{};
    s.failure = Operation{};
    s.drives = DriveMap{};
}

}  // namespace platform::dos
