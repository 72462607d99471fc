// SPDX-License-Identifier: MIT
// The causes of run-time errors over files: every operation recorded as it
// happens, and told as one line for the user when a run-time error asks why.
#include <string>
#include <string_view>

#include "platform/dos/files_internal.h"

namespace platform::dos {
namespace detail {

// Keeps two operations in the shared file state, the latest one and the latest failure, and turns
// them into a line of text on request. Operations arrive through record, those on a handle by way
// of record_on. cause_of prefers the failure if it fits the run-time error, and falls back on the
// latest operation for errors 100 and 101 only. cause_for reads no record: it words a cause from
// the name it is given.
Error record(Operation operation) {
    FileState& s = state();
    const Error error = operation.error;
    if (operation.failed()) {
        s.failure = operation;
    } else if (std::string_view(operation.what) != "close") {
        // A successful close leaves the failure standing, so a program that closes its file after
        // a failed read can still be told why.
        s.failure = Operation{};
    }
    s.last = std::move(operation);
    return error;
}

// Must run while the handle's table entry is still filled, since a failure or a close takes its
// name and host path from there; close therefore records before it clears the entry.
Error record_on(const char* what, Handle handle, Error error, uint16_t asked, uint16_t done) {
    Operation operation;
    operation.what = what;
    operation.handle = handle.value;
    operation.error = error;
    operation.asked = asked;
    operation.done = done;
    if (!operation.failed() && std::string_view(what) != "close") {
        FileState& s = state();
        s.failure = Operation{};
        // Stored without a name, which spares copying strings on each successful read or write;
        // cause_of looks the name up by handle if it is needed.
        s.last = operation;
        return error;
    }
    if (handle.value < kMaxHandles) {
        const OpenFile& file = state().files[handle.value];
        if (file.in_use()) {
            operation.name = file.name;
            operation.host_path = file.host_path;
        }
    }
    return record(std::move(operation));
}
namespace {

const char* meaning(Error error) {
    switch (error) {
        case kOk: return "no error";
        case kFileNotFound: return "file not found";
        case kPathNotFound: return "path not found";
        case kTooManyOpenFiles: return "too many open files";
        case kAccessDenied: return "access denied";
        case kInvalidHandle: return "invalid handle";
        case kNotEnoughMemory: return "not enough memory";
        case kBadFormat: return "invalid format";
        case kInvalidDrive: return "invalid drive";
        case kSeekError: return "seek error";
        case kReadFault: return "read fault";
        case kWriteFault: return "write fault";
    }
    return "DOS error";
}

// Operations whose failure can explain a disk read error (100): a failed open or seek counts too,
// as the read after it could not work.
bool is_read(const Operation& op) {
    const std::string_view what = op.what;
    return what == "open" || what == "read" || what == "seek" || what == "size";
}

bool is_write(const Operation& op) {
    const std::string_view what = op.what;
    return what == "create" || what == "write" || what == "close";
}

// "open theme.ini" or "read handle 7" for a handle without a file.
std::string subject(const Operation& op) {
    std::string text = op.what;
    if (!op.name.empty()) return text + ' ' + op.name;
    return text + " handle " + std::to_string(op.handle);
}

// After a failed open or create the path is only where the name led, hence "looked for"; other
// operations had the file open.
std::string where(const Operation& op) {
    if (op.host_path.empty()) return {};
    const std::string_view what = op.what;
    const bool opening = what == "open" || what == "create";
    return std::string(" (") + (opening && op.error != kOk ? "looked for " : "") + op.host_path + ")";
}

// A failure with kOk is a transfer that came up short. A read that got 3 of 10 bytes gives "end of
// file after 3 of 10 bytes"; any other operation is told as a full disk.
std::string describe(const Operation& op) {
    std::string text = subject(op) + ": ";
    if (op.error != kOk) {
        text += meaning(op.error);
        if (op.error == kInvalidHandle && op.name.empty()) return text + " (no file is open on it)";
        if (op.refusal != nullptr) {
            text += std::string(": ") + op.refusal;
            return op.host_path.empty() ? text : text + " (" + op.host_path + ")";
        }
        return text + where(op);
    }
    const std::string bytes = std::to_string(op.done) + " of " + std::to_string(op.asked) + " bytes";
    if (std::string_view(op.what) == "read") return text + "end of file after " + bytes + where(op);
    return text + "disk full after " + bytes + where(op);
}
}  // namespace
}  // namespace detail

using namespace detail;

// The name is resolved at the time of the call, so the host path shown follows the present drive
// map and current directory; it is left out when the name is empty or leads to no path.
std::string cause_for(std::string_view operation, std::string_view name, std::string_view meaning) {
    const std::string path = resolve(parse(name)).path;
    std::string text = std::string(operation) + ' ' + (name.empty() ? std::string("(no name)") : std::string(name));
    text += ": " + std::string(meaning);
    if (!name.empty() && !path.empty()) text += " (" + absolute(path) + ")";
    return text;
}

std::string cause_of(int runtime_error) {
    const FileState& s = state();
    const Operation& failure = s.failure;
    if (failure.what != nullptr) {
        // kOk is ruled out so that a short transfer, which carries no error code, is matched by
        // 100 or 101 alone.
        const bool same_error = failure.error != kOk && runtime_error == failure.error;
        const bool read_error = runtime_error == 100 && is_read(failure);
        const bool write_error = runtime_error == 101 && is_write(failure);
        if (same_error || read_error || write_error) return describe(failure);
    }
    // A copy, so that filling in the name leaves the record as it was. Once the handle is closed,
    // file_of finds nothing and a nameless operation gives an empty answer.
    Operation last = s.last;
    if (last.what != nullptr && last.name.empty()) {
        if (const OpenFile* file = file_of(Handle{last.handle})) {
            last.name = file->name;
            last.host_path = file->host_path;
        }
    }
    if (last.what != nullptr && !last.name.empty()) {
        if (runtime_error == 100) return subject(last) + ": disk read error" + where(last);
        if (runtime_error == 101) return subject(last) + ": disk write error" + where(last);
    }
    return {};
}
}  // namespace platform::dos
