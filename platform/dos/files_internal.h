// SPDX-License-Identifier: MIT
#pragma once
// What the files of the file services (files.h) share among themselves: the
// one state of the module and the steps each file gives the others, grouped
// by the file that holds them. Internal: not installed.

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/files.h"

namespace platform::dos::detail {

// The standard devices of a DOS process: 0 to 2 are the console (input,
// output, error), 3 the serial port and 4 the printer.
constexpr uint16_t kLastConsoleHandle = 2;
constexpr uint16_t kFirstFileHandle = 5;
// Mode of every file a program creates.
constexpr mode_t kCreatedMode = 0644;

// The devices a name can denote: NUL takes every write and gives end of
// file, CON is the program's console. The others (PRN, AUX, COM1 ...) this
// PC does not have.
enum class Device : uint8_t { kNone, kNul, kCon, kAbsent };

struct OpenFile {
    int fd = -1;
    OpenMode mode = OpenMode::kRead;
    // For messages: the name as the program gave it and where it led.
    std::string name;
    std::string host_path;
    // A replacing handle: the temporary it writes and the host file that
    // commit puts it in place of. Both empty for other handles.
    std::string temporary;
    std::string target;
    Device device = Device::kNone;  // a device's handle has no fd
    // CON: what is left of the line read from the console.
    std::string console_input;
    bool replacing() const { return !temporary.empty(); }
    bool in_use() const { return fd >= 0 || device != Device::kNone; }
};

// One file operation, as cause_of tells it.
struct Operation {
    const char* what = nullptr;  // "open", "read", ...; null: none yet
    std::string name;            // as the program gave it; empty for a handle without a file
    std::string host_path;
    uint16_t handle = 0;
    Error error = kOk;
    uint16_t asked = 0, done = 0;  // bytes of a read or write
    // Why an open or create was refused, when the DOS error alone does not
    // tell it: "it is a directory, not a file". Null otherwise.
    const char* refusal = nullptr;
    bool short_transfer() const { return asked != done; }
    bool failed() const { return error != kOk || short_transfer(); }
};

constexpr int kDrives = 26;
constexpr int kDriveC = 2;

// A drive's current directory is kept as the host names of its components
// below the root, so ".." is a matter of names, as in DOS.
using Components = std::vector<std::string>;

// The short DOS name given to a host file that no DOS name reaches as it is
// (see name_for_host_file): in host directory dir, alias names entry.
struct ShortName {
    std::string dir, alias, entry;
};

struct DriveMap {
    bool built = false;
    std::array<std::string, kDrives> root{};  // canonical host path, "" = unmapped
    std::array<Components, kDrives> cwd{};
    int current = kDriveC;
    std::vector<ShortName> short_names;
    // The host's current directory when the map was made: where the
    // program started, which relative host paths on its command line name.
    std::string start_dir;
};

// The module's state, all of it: reset() in files.cpp clears it.
struct FileState {
    std::array<OpenFile, kMaxHandles> files{};
    DriveMap drives;
    Operation last;     // the last operation on a file
    Operation failure;  // the last failure since a success (closes not counted)
};

// files.cpp: the state and its handle table.
FileState& state();
bool is_device(Handle handle);
// The open file of a handle; null when it is not open.
OpenFile* file_of(Handle handle);
// The lowest free handle of the program's own; -1 when none is.
int free_handle();

// host_paths.cpp: host paths.
// The canonical absolute form of an existing host path; empty when it
// does not resolve.
std::string canonical(const std::string& path);
bool is_directory(const std::string& path);
// Whether path is root or lies below it (both canonical).
bool inside(const std::string& root, const std::string& path);
std::string join(const std::string& dir, const std::string& entry);
std::string host_dir(const std::string& root, const Components& components);
// The components of canonical path below root (path inside root).
Components below(const std::string& root, const std::string& path);
// An absolute host path for messages: relative ones are taken from the
// current directory.
std::string absolute(const std::string& path);

// dos_names.cpp: names written the DOS way.
bool is_separator(char c);
char upper(char c);
bool same_ignoring_case(std::string_view a, std::string_view b);
// 0 for A to 25 for Z, either case; -1 for anything else.
int drive_index(char letter);

struct DosName {
    int drive = -1;
    bool absolute = false;
    std::vector<std::string> components;
    // False when nothing follows the last separator: the name is a directory's.
    bool names_file = false;
    // A component with a wildcard or a control character, or of dots and
    // blanks only: no DOS name. The last one when it is the last component.
    bool bad_component = false;
    bool bad_last = false;
    const char* bad_reason = nullptr;  // why_no_name of the last bad component
    Device device = Device::kNone;
    std::string device_name;  // "NUL", "COM1", ... when device is set
};

// A component as DOS keeps it (trailing dots and blanks and the blanks
// before the extension dropped).
std::string dos_component(std::string_view written);
// Whether a component is no DOS name: empty, or with a wildcard or a
// control character.
bool bad_characters(std::string_view component);
// A name split into drive (the current one when none is written) and
// components.
DosName parse(std::string_view name);

// devices.cpp: the devices a name can denote.
// The device a file name denotes, as DOS finds devices: by the name before
// any extension (and a ":" after it), in any directory. name gets the
// device's name in upper case when it is one.
Device device_of(std::string_view component, std::string& name);
// Makes file the handle of the device parsed names.
void open_device(const DosName& parsed, OpenMode mode, std::string_view name, OpenFile& file);
// Reads from and writes to a device's handle (NUL or CON).
void read_device(OpenFile& file, uint8_t* bytes, uint16_t count, uint16_t& done);
void write_device(const OpenFile& file, const void* buffer, uint16_t count, uint16_t& done);

// drive_map.cpp: the drive map and the current directories.
// The map, read from the environment at its first use.
DriveMap& drives();
// The DOS form of a drive and components: "C:\" or "C:\LIB\QOX".
std::string dos_form(int drive, const Components& components);

// name_lookup.cpp: DOS names found on the host.
enum class Found : uint8_t {
    kEntry,    // the last component exists (path names it)
    kMissing,  // the last component does not exist (kept as written)
    kNoDrive,  // the drive is not mapped
    kNoPath,   // a directory on the way is missing, or leaves the drive
    kOutside,  // the last component is a link that leaves the drive
};

struct Resolved {
    Found found = Found::kNoPath;
    std::string path;       // absolute host path
    Components components;  // below the root, as found on the host
    int drive = -1;
    // With kEntry, when the last component is a name (not "." or ".."):
    // what it is, links followed, so that opening it asks no more.
    std::optional<struct stat> status;
    // kNoPath because a directory on the way is a link out of the drive.
    bool left_drive = false;
};

// The entry of host directory dir that the DOS component denotes: the
// exact spelling if it exists, else the first match without regard to
// case in byte order of the names; empty when none. st gets the entry's
// own status (a link's, not its target's).
std::string find_entry(const std::string& dir, const std::string& component, struct stat& st);
Resolved resolve(const DosName& name);

// short_names.cpp: DOS names for host files.
// The host entry that component, a short name in host directory dir, was
// given for; component itself when it is none.
const std::string& short_name_entry(const DriveMap& map, const std::string& dir, const std::string& component);

// error_causes.cpp: what each operation did, for cause_of.
// Records a whole operation; gives its error.
Error record(Operation operation);
// Records an operation on a handle. The file's name and path are copied
// only for a failure or a close, after which the handle no longer names
// them; a plain read or write keeps the handle alone.
Error record_on(const char* what, Handle handle, Error error, uint16_t asked = 0, uint16_t done = 0);

// file_open.cpp: opening a name.
enum class Purpose : uint8_t { kOpen, kCreate, kReplace };
// The host file a name leads to, as the open found it.
struct HostFile {
    std::string path;
    bool existed = false;
    struct stat status {};  // when existed
};
// Opens name for purpose into a free handle and records the open (a
// replacing create as a create: the messages name the file the program
// asked for).
Error open_and_record(std::string_view name, OpenMode mode, Purpose purpose, Handle& handle);

// replacing.cpp: the replacing create.
// Makes file the replacing handle of name: a new temporary beside the host
// file it puts in place of.
Error open_replacing(std::string_view name, const HostFile& host, OpenFile& file);
// Closes a replacing handle's temporary and removes it.
void drop_temporary(OpenFile& file);

}  // namespace platform::dos::detail
