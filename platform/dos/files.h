// SPDX-License-Identifier: MIT
#pragma once
// DOS-style file services on the host's file system: open, create, read,
// write, seek, size and close by handle, with DOS error numbers; and the
// drives, current directories and directory services under them.
//
// Drives. Each drive letter A: to Z: is a host directory, its root:
// QOX_DRIVE_A ... QOX_DRIVE_Z name them (an absolute or relative host
// path, read once, at the first file operation after program start or
// reset). Drive C: is the directory the program starts in unless
// QOX_DRIVE_C names another, and it is the current drive at start (a child
// started by execute() is told its parent's drives and current drive).
// A variable that names no directory leaves its drive unmapped. Every
// drive has a current directory, its root at start (for the current drive,
// the host's current directory when that lies inside the drive).
//
// Names are written the DOS way and found the way DOS would find them:
// backslashes and slashes both separate components; a name may start with
// a drive ("A:"), else it is on the current drive; "\" at its start is the
// root of that drive, otherwise it is taken from the drive's current
// directory; "." stays, ".." goes up one level and stays at the root; every
// component is matched without regard to case, so "NORMAL.PCX" finds
// normal.pcx. When several host entries match a component without regard
// to case, the one spelt exactly as written wins, else the first in byte
// order. A file without its owner's write bit counts as read-only, also
// for root. As DOS does, a component drops its trailing dots and blanks and
// the blanks before its extension ("NOTE .TXT." is NOTE.TXT); a component
// with a wildcard ("*", "?") or a control character, or of blanks and dots
// only, names nothing (cause_of says which): open
// gives kFileNotFound and create kAccessDenied for such a file name,
// kPathNotFound for such a directory on the way.
//
// Devices. A file name whose part before any extension (and a ":") is NUL,
// CON, PRN, AUX, COM1 to COM4 or LPT1 to LPT3, without regard to case, is
// that device in any directory, as on DOS, even where a host file of the
// name is there; no host file of such a name is ever made or opened. NUL
// takes every write and gives end of file at once; CON writes to the
// console and reads a line from it (with its CR LF); seek and size give 0
// on both, and a replacing create commits to nothing. The others are
// devices this PC does not have: open and create give kAccessDenied.
// COM5 to COM9 and LPT4 to LPT9 are no devices, as on DOS: ordinary names of
// host files. A device is neither a file (exists) nor a directory, and has
// no host path.
//
// No name reaches outside the drive's root: a symbolic link whose target
// lies outside it counts as a directory that is not there on the way
// (kPathNotFound) and as a file that may not be used at the end
// (kAccessDenied), and cause_of says which; a file is only ever created where no entry of that name
// is, never through a link. A name on an unmapped drive gives
// kPathNotFound, except for change_dir and current_dir, which give
// kInvalidDrive as DOS does.
//
// Replacing a file whole: create_for_replace gives a handle on a new, empty
// temporary file in the directory of the name ("~NAME.PID.XXXXXX"; the
// temporaries that earlier saves of the name left when they were killed,
// whose process is gone, are removed first), and the file of that name is
// not touched until commit writes the temporary out to the disk (fsync),
// closes it and renames it over the name in one step. close without commit,
// discard and reset remove the temporary instead, so a save that fails part
// way (a full disk, a write error, a run-time error unwinding) leaves the
// old file, if there was one, byte for byte as it was. The new file keeps
// the old one's permission bits (0644 for a new name); a name that is a
// symbolic link (inside the drive) has the file it points to replaced.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

// What a file service reports: the DOS error numbers. Every service's
// result is to be checked (or dropped on purpose, with a cast to void, where
// a failure cannot matter: closing a file read to the end, a cleanup on the
// way out of an error).
enum [[nodiscard]] Error : uint16_t {
    kOk = 0,  // done
    kFileNotFound = 2,  // no such file
    kPathNotFound = 3,  // a directory on the way is missing, or the name names no file
    kTooManyOpenFiles = 4,  // no free handle
    kAccessDenied = 5,  // a directory, a read-only file written, or the wrong direction
    kInvalidHandle = 6,  // the handle is not open
    kNotEnoughMemory = 8,  // a program could not be started for want of room
    kBadFormat = 11,       // a program file that is no program
    kInvalidDrive = 15,  // a drive letter that names no drive
    kSeekError = 25,  // a position before the start or beyond 4 GB
    kReadFault = 30,  // the host could not read the data
    kWriteFault = 29,  // the host took no more data (a full disk)
};

// How open opens a file.
enum class OpenMode : uint8_t {
    kRead = 0,  // reading only
    kWrite = 1,  // writing only
    kReadWrite = 2,  // both
};
// What a seek offset counts from.
enum class SeekFrom : uint8_t {
    kStart = 0,  // the file's first byte
    kCurrent = 1,  // the current position
    kEnd = 2,  // the file's end
};

// Handles 0 to 4 are the standard devices; a program gets at most
// kMaxHandles - 5 files of its own, the lowest free handle first. The
// devices are always open: writes to 0 to 2 go to the console, writes to
// 3 and 4 are dropped, reads give no bytes (keys come from the keyboard
// BIOS), seek and size give 0, and closing them does nothing.
constexpr int kMaxHandles = 20;

// An open file, as the file services hand it out.
struct Handle {
    uint16_t value = 0;  // the DOS handle number, 0 to kMaxHandles - 1
};

// Errors, checked in this order: kTooManyOpenFiles when no handle is free;
// kPathNotFound when a directory on the way is missing or the name names
// no file (empty, a bare drive, or ending in a separator); kAccessDenied
// for a directory, for writing a read-only file, and for anything on the
// host that is not a regular file (a FIFO, a socket, a device: opened
// without waiting and refused); kFileNotFound (open only) for a missing
// file. On an error, handle is left as it was.
Error open(std::string_view name, OpenMode mode, Handle& handle);
// Creates the file for reading and writing, or truncates it if it exists.
// A new file keeps the name as written and gets mode 0644.
Error create(std::string_view name, Handle& handle);
// The replacing create (see above): the errors of create, checked on the
// name itself, and kAccessDenied when its directory takes no new file (the
// directory's owner write bit is clear, also for root, or the host refuses
// the temporary). The handle reads and writes the temporary.
Error create_for_replace(std::string_view name, Handle& handle);
// Ends a replacing handle by putting the temporary in place of the name.
// kWriteFault when the data cannot be made durable and kAccessDenied when
// the rename fails, the temporary removed in both cases; kInvalidHandle for
// a handle that is not a replacing one (left open). The handle is free
// afterwards in every other case.
Error commit(Handle handle);
// Ends a replacing handle and removes its temporary; on any other handle the
// same as close.
Error discard(Handle handle);
// Fewer than count bytes only at the end of the file. kAccessDenied on a
// handle opened for writing only.
Error read(Handle handle, void* buffer, uint16_t count, uint16_t& done);
// kWriteFault when the host stops taking data (a full disk); done says how
// much got written. kAccessDenied on a handle opened for reading only.
Error write(Handle handle, const void* buffer, uint16_t count, uint16_t& done);
// Moves the position to offset bytes from from and gives the new position
// in position; kSeekError before the start or beyond 4 GB.
Error seek(Handle handle, int32_t offset, SeekFrom from, uint32_t& position);
// The file's size in bytes, leaving the position alone.
Error size(Handle handle, uint32_t& bytes);
// Closes the handle (a replacing one without commit discards its
// temporary; the standard devices stay open); kInvalidHandle when it is not
// open. kWriteFault, recorded as a failed write, when the host reports that
// data written through a handle open for writing could not be stored (a
// write it deferred to the close); the handle is free all the same.
Error close(Handle handle);

// What tells one state of an open file from another without reading it: the
// host file's device and inode, its size, and the times of its last
// modification and of its last change (of contents or attributes), in
// nanoseconds since 1970. No DOS service: nothing is recorded. A device has
// none (kInvalidHandle). Equal stamps can still hide a write made within
// one tick of the host's clock of file times (up to 2 s on some file
// systems): a copy kept by its stamp is safe only for a file last modified
// well before the copy was read.
struct FileStamp {
    // The host file's identity (device and inode numbers) and its size in bytes.
    uint64_t device = 0, inode = 0, bytes = 0;
    // Its last modification and last change, in nanoseconds since 1970.
    int64_t modified_ns = 0, changed_ns = 0;
    // Equal when every field is: the same file in the same state.
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// Fills stamp for the open file handle. kInvalidHandle for a handle that is
// not open or that is a device, kReadFault when the host cannot say;
// stamp is left as it was then.
Error stamp(Handle handle, FileStamp& stamp);
// The host's clock of file times now, in nanoseconds since 1970.
int64_t file_clock_ns();

// The absolute host path a DOS name refers to: every existing component
// found case-insensitively, the remaining one kept as written. Empty when a
// directory on the way is missing or the name leaves its drive.
std::string host_path(std::string_view dos_name);
// The device a DOS name denotes ("NUL", "CON", "PRN", "AUX", "COM1" ...
// "LPT3", see above), upper case; empty for any other name.
std::string device_name(std::string_view dos_name);
// Whether a file of that DOS name exists (case-insensitive); false for a
// directory and a device.
bool exists(std::string_view dos_name);
// Whether a directory of that DOS name exists (a bare drive "A:" or "\"
// included).
bool directory_exists(std::string_view dos_name);
// Whether the name is taken: a device, or any host entry answers to it (a
// file, a directory, a symbolic link, also one to nothing or out of the
// drive, a FIFO ...), so that a new file of that name cannot be made.
bool name_taken(std::string_view dos_name);

// Maps a drive to a host directory (empty: unmapped). False, leaving the
// map as it was, when host_dir is not a directory or letter not A to Z.
// Its current directory becomes its root. For tools that name host files
// (map_drive('C', "/") keeps the host's current directory as C:'s) and
// for tests.
bool map_drive(char letter, std::string_view host_dir);
// A DOS name for a file the host names, as a program's command line gets
// it from a launcher, a file manager or a shell: the host path (relative to
// the directory the program started in, a symbolic link followed to its file)
// becomes "L:\NAME" on the drive whose root is the file's directory,
// mapping that directory to the first unmapped drive from D: on when none
// is; a file in the current directory is NAME alone. The name is the
// host's whatever it is: one that no DOS name reaches as written (a
// device's name such as nul.wob, a wildcard, a trailing dot, a backslash,
// more than fits a program's 79 characters) gets a short name, "NUL~1.WOB",
// that stands for exactly that host file from then on. When the directory
// is not there, the nearest one above it is the drive and the rest follows
// ("L:\GONE\X.WOB", so that opening it says the path is not found). A
// name written the DOS way (with a drive or a backslash) that is no host
// file's, and any name when no drive is left, is returned as it came and
// taken as a DOS name.
std::string name_for_host_file(std::string_view host_file);
// The root of a drive as a canonical host path; empty when unmapped.
std::string drive_root(char letter);
// The current drive, 'A' to 'Z'.
char current_drive();
// The current directory of a drive (0: the current one) in full DOS form,
// "C:\" or "C:\LIB\QOX", with the names as they are on the host.
Error current_dir(char drive, std::string& dir);

// ChDir: the named directory becomes its drive's current directory, and
// a name with a drive also makes that drive current (the host's current
// directory follows). kPathNotFound when it is not a directory.
Error change_dir(std::string_view dos_dir);
// MkDir: creates the directory (mode 0755). kPathNotFound when the
// directory above it is missing or the name is empty; kAccessDenied when
// an entry of that name exists or the host refuses.
Error make_dir(std::string_view dos_dir);

// FExpand: the full DOS form of a name, drive and directory completed
// from the current ones, "." and ".." resolved (never above the root),
// separators made "\", all in upper case: "tpc.exe" in C:\TP gives
// "C:\TP\TPC.EXE". Names are not looked up.
std::string expand_path(std::string_view name);
// FSearch: name itself when it names a file from the current directory;
// else the first directory of dir_list (separated by ";", empty entries
// skipped) that holds a file of that name, returned as that directory, a
// "\" unless it ends in ":" or "\", and the name. Empty when none has.
std::string search_file(std::string_view name, std::string_view dir_list);

// The variables that tell a child process this program's drives:
// QOX_DRIVE_<L> for every mapped drive and QOX_CURRENT_DRIVE, as
// "NAME=value" strings.
std::vector<std::string> drive_environment();

// Why a run-time error raised over a file operation happened, as one line
// for the user: the operation, the file as the program named it, what the
// DOS error means and the host path the name resolved to, e.g.
//   open theme.ini: file not found (looked for /home/u/theme.ini)
// Every operation records what it did; code is matched against the last
// one that failed (an error, or a read or write that moved fewer bytes than
// asked: "end of file", "disk full") since the last one that succeeded,
// closes not counted, so a failed flush before a close is still the cause.
// A disk read or write error (100, 101) over no failure names the last
// file worked on. Empty when nothing explains code (a file not open for
// input, say, or an error that is no file's).
std::string cause_of(int runtime_error);
// The same line for an error no DOS call saw (a file variable that is not
// open): "OPERATION NAME: MEANING (HOST PATH)".
std::string cause_for(std::string_view operation, std::string_view name, std::string_view meaning);

// The program's own open files (the devices not counted).
int open_handles();
// Closes every open handle (the temporaries of replacing ones removed),
// forgets the last operation and the drives, which are read from the
// environment again at the next use. For tests.
void reset();

}  // namespace platform::dos
