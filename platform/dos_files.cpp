#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/console.h"

namespace platform::dos {
namespace {

// The standard devices of a DOS process: 0 to 2 are the console (input,
// output, error), 3 the serial port and 4 the printer.
constexpr uint16_t kLastConsoleHandle = 2;
constexpr uint16_t kFirstFileHandle = 5;
// Mode of every file a program creates.
constexpr mode_t kCreatedMode = 0644;

struct OpenFile {
    int fd = -1;
    OpenMode mode = OpenMode::kRead;
};

struct FileState {
    std::array<OpenFile, kMaxHandles> files{};
};

// Never destroyed, so that handles closed from other modules' static
// destructors still find their table.
FileState& state() {
    static FileState* s = new FileState;
    return *s;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

struct DosName {
    bool absolute = false;
    std::vector<std::string> components;
    // False when nothing follows the last separator: the name is a directory's.
    bool names_file = false;
};

DosName parse(std::string_view name) {
    DosName parsed;
    const bool has_drive = name.size() >= 2 && name[1] == ':' && lower(name[0]) >= 'a' && lower(name[0]) <= 'z';
    if (has_drive) name.remove_prefix(2);
    parsed.absolute = !name.empty() && is_separator(name.front());
    parsed.names_file = !name.empty() && !is_separator(name.back());
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !is_separator(name[end])) ++end;
        if (end > start) parsed.components.emplace_back(name.substr(start, end - start));
        start = end + 1;
    }
    return parsed;
}

std::string join(const std::string& dir, const std::string& entry) {
    if (dir.empty()) return entry;
    if (dir.back() == '/') return dir + entry;
    return dir + '/' + entry;
}

// What an lstat of a path found, kept so that it is not asked again.
struct Found {
    bool known = false;  // the path exists and st describes it
    struct stat st {};
    // Whether st says what stat (following links) would say.
    bool final() const { return known && !S_ISLNK(st.st_mode); }
};

// The entry of host directory dir ("" = the current one) that the DOS
// component denotes: the exact spelling if it exists, else the first match
// without regard to case in byte order of the names; empty when none.
// found is the exact spelling's lstat, when it exists.
std::string find_entry(const std::string& dir, const std::string& component, Found& found) {
    found = {};
    if (component == "." || component == "..") return component;
    if (::lstat(join(dir, component).c_str(), &found.st) == 0) {
        found.known = true;
        return component;
    }

    DIR* listing = ::opendir(dir.empty() ? "." : dir.c_str());
    if (listing == nullptr) return {};
    std::string best;
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view entry_name = entry->d_name;
        if (same_ignoring_case(entry_name, component) && (best.empty() || entry_name < best)) {
            best = entry_name;
        }
    }
    ::closedir(listing);
    return best;
}

bool is_directory(const std::string& path, const Found& found) {
    if (found.final()) return S_ISDIR(found.st.st_mode);
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host path of a parsed name; false when a directory on the way is
// missing (or is not a directory). last is what an lstat of the final
// entry found, where one was made.
bool resolve(const DosName& name, std::string& path, Found& last_found) {
    path = name.absolute ? "/" : "";
    last_found = {};
    for (std::size_t i = 0; i < name.components.size(); ++i) {
        const bool last = i + 1 == name.components.size();
        Found found;
        std::string entry = find_entry(path, name.components[i], found);
        if (entry.empty()) {
            if (!last) return false;
            entry = name.components[i];
        }
        path = join(path, entry);
        if (!last && !is_directory(path, found)) return false;
        if (last) last_found = found;
    }
    if (path.empty()) path = ".";
    return true;
}

bool resolve(const DosName& name, std::string& path) {
    Found unused;
    return resolve(name, path, unused);
}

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

bool is_device(Handle handle) { return handle.value < kFirstFileHandle; }

OpenFile* file_of(Handle handle) {
    if (handle.value >= kMaxHandles) return nullptr;
    OpenFile& file = state().files[handle.value];
    return file.fd >= 0 ? &file : nullptr;
}

int free_handle() {
    auto& files = state().files;
    for (int i = kFirstFileHandle; i < kMaxHandles; ++i) {
        if (files[i].fd < 0) return i;
    }
    return -1;
}

Error open_host(std::string_view name, OpenMode mode, bool create, Handle& handle) {
    const int slot = free_handle();
    if (slot < 0) return kTooManyOpenFiles;

    const DosName parsed = parse(name);
    if (!parsed.names_file) return kPathNotFound;
    std::string path;
    Found found;
    if (!resolve(parsed, path, found)) return kPathNotFound;

    // DOS has no permission but the read-only attribute: the owner's write
    // bit, checked here because root would be let through by the host.
    struct stat st = found.st;
    const bool existed = found.final() || ::stat(path.c_str(), &st) == 0;
    if (existed) {
        if (S_ISDIR(st.st_mode)) return kAccessDenied;
        if (mode != OpenMode::kRead && (st.st_mode & S_IWUSR) == 0) return kAccessDenied;
    } else if (!create) {
        return kFileNotFound;
    }

    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::kRead: flags |= O_RDONLY; break;
        case OpenMode::kWrite: flags |= O_WRONLY; break;
        case OpenMode::kReadWrite: flags |= O_RDWR; break;
    }
    if (create) flags |= O_CREAT | O_TRUNC;
    const int fd = ::open(path.c_str(), flags, kCreatedMode);
    if (fd < 0) return error_from_errno(errno);
    // The umask must not change what a created file looks like.
    if (create && !existed) ::fchmod(fd, kCreatedMode);

    state().files[slot] = {fd, mode};
    handle.value = static_cast<uint16_t>(slot);
    return kOk;
}

}  // namespace

Error open(std::string_view name, OpenMode mode, Handle& handle) {
    return open_host(name, mode, false, handle);
}

Error create(std::string_view name, Handle& handle) {
    return open_host(name, OpenMode::kReadWrite, true, handle);
}

Error read(Handle handle, void* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    // No device gives input through a handle: keys come from the keyboard BIOS.
    if (is_device(handle)) return kOk;
    OpenFile* file = file_of(handle);
    if (file == nullptr) return kInvalidHandle;
    if (file->mode == OpenMode::kWrite) return kAccessDenied;

    auto* bytes = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::read(file->fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return kReadFault;
        if (n == 0) break;
        done = static_cast<uint16_t>(done + n);
    }
    return kOk;
}

// A count of 0 writes nothing (DOS would truncate the file there).
Error write(Handle handle, const void* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    if (is_device(handle)) {
        if (handle.value <= kLastConsoleHandle) console::write({static_cast<const char*>(buffer), count});
        done = count;
        return kOk;
    }
    OpenFile* file = file_of(handle);
    if (file == nullptr) return kInvalidHandle;
    if (file->mode == OpenMode::kRead) return kAccessDenied;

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

Error seek(Handle handle, int32_t offset, SeekFrom from, uint32_t& position) {
    if (is_device(handle)) {
        position = 0;
        return kOk;
    }
    OpenFile* file = file_of(handle);
    if (file == nullptr) return kInvalidHandle;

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

Error size(Handle handle, uint32_t& bytes) {
    bytes = 0;
    if (is_device(handle)) return kOk;
    OpenFile* file = file_of(handle);
    if (file == nullptr) return kInvalidHandle;
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) return kReadFault;
    bytes = static_cast<uint32_t>(std::min<off_t>(st.st_size, std::numeric_limits<uint32_t>::max()));
    return kOk;
}

Error close(Handle handle) {
    // The standard devices stay open.
    if (is_device(handle)) return kOk;
    OpenFile* file = file_of(handle);
    if (file == nullptr) return kInvalidHandle;
    ::close(file->fd);
    *file = OpenFile{};
    return kOk;
}

std::string host_path(std::string_view dos_name) {
    std::string path;
    return resolve(parse(dos_name), path) ? path : std::string{};
}

bool exists(std::string_view dos_name) {
    const DosName parsed = parse(dos_name);
    std::string path;
    if (!parsed.names_file || !resolve(parsed, path)) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int open_handles() {
    const auto& files = state().files;
    return static_cast<int>(
        std::count_if(files.begin(), files.end(), [](const OpenFile& f) { return f.fd >= 0; }));
}

void reset() {
    for (OpenFile& file : state().files) {
        if (file.fd >= 0) ::close(file.fd);
        file = OpenFile{};
    }
}

}  // namespace platform::dos
