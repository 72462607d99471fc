#pragma once
// DOS-style file services on the host's file system: open, create, read,
// write, seek, size and close by handle, with DOS error numbers.
//
// Names are written the DOS way and found the way DOS would find them:
// backslashes and slashes both separate components, and every component is
// matched without regard to case, so "NORMAL.PCX" finds normal.pcx. A drive
// letter ("C:") is dropped: the path is taken relative to the current
// directory, or to the host's root when it then starts with a separator.
// A file without its owner's write bit counts as read-only, also for root.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::dos {

enum Error : uint16_t {
    kOk = 0,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidHandle = 6,
    kReadFault = 30,
    kWriteFault = 29,
};

enum class OpenMode : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };
enum class SeekFrom : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

// Handles 0 to 4 are the standard devices; a program gets at most
// kMaxHandles - 5 files of its own.
constexpr int kMaxHandles = 20;

struct Handle {
    uint16_t value = 0;
};

Error open(std::string_view name, OpenMode mode, Handle& handle);
// Creates the file, or truncates it if it exists.
Error create(std::string_view name, Handle& handle);
Error read(Handle handle, void* buffer, uint16_t count, uint16_t& done);
Error write(Handle handle, const void* buffer, uint16_t count, uint16_t& done);
Error seek(Handle handle, int32_t offset, SeekFrom from, uint32_t& position);
Error size(Handle handle, uint32_t& bytes);
Error close(Handle handle);

// The host path a DOS name refers to: every existing component found
// case-insensitively, the remaining ones kept as written. Empty when a
// directory on the way is missing.
std::string host_path(std::string_view dos_name);
// Whether a file of that DOS name exists (case-insensitive).
bool exists(std::string_view dos_name);

int open_handles();
// Closes every open handle. For tests.
void reset();

}  // namespace platform::dos
