// SPDX-License-Identifier: MIT
#pragma once
// Replacing a host file as a whole, so that nothing of the previous file is
// lost until the new one is complete, the same way as the DOS side's saves
// (platform/dos/temporary_file.h): the bytes go to a temporary file in the
// same directory ("~NAME.PID.XXXXXX", PID this process, close-on-exec),
// which is flushed, synced and then renamed over NAME. On any failure only
// the temporary file is removed; the file that stood at NAME stays byte for
// byte. A program killed while it writes leaves NAME as it was and, at
// most, its temporary beside it, which the next write of NAME removes once
// that program is gone.
//
// What the path may name:
// - nothing yet: the file is created (mode 0666 less the umask);
// - a regular file: it is replaced, keeping its permission bits, unless it
//   is read-only (its owner's write bit clear): that is refused;
// - a symbolic link to a regular file: the file it names is replaced in its
//   own directory and the link stays;
// - anything else (a directory, a device, a FIFO, a socket, a link to one of
//   them or to nothing): refused with a message, and nothing is touched.
//
// Error texts say why without naming the path ("is a directory"); callers
// name it themselves.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace platform::host {

// One replacement of a host file in progress (see above): open, write to
// stream(), then commit or discard.
class AtomicFile {
public:
    AtomicFile() = default;
    // Discards an uncommitted temporary file.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;  // it owns its temporary file: not copied
    AtomicFile& operator=(const AtomicFile&) = delete;  // not assigned either

    // Checks the path and creates the temporary file to write into. False,
    // with the reason, when the path is refused or nothing can be created.
    // An AtomicFile that is open is discarded first.
    [[nodiscard]] bool open(const std::string& path, std::string& error);
    // Where the bytes go while open (seekable); null when not open.
    std::FILE* stream() const { return stream_; }
    bool is_open() const { return stream_ != nullptr; }  // opened and not yet committed or discarded
    // Flushes, syncs and closes the temporary file and renames it over the
    // target. False, with the reason, when any step fails: the temporary
    // file is removed then and the target is left as it was.
    [[nodiscard]] bool commit(std::string& error);
    // Closes and removes the temporary file; the target is left as it was.
    void discard();

    // The file being written, and the file it will replace (the path, or
    // what its symbolic link names). Empty when not open.
    const std::string& temporary_path() const { return temporary_; }
    const std::string& target_path() const { return target_; }  // see temporary_path

private:
    std::FILE* stream_ = nullptr;
    std::string temporary_;
    std::string target_;
};

// Replaces path with exactly these bytes, as above.
[[nodiscard]] bool replace_file(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

}  // namespace platform::host
