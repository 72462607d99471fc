// SPDX-License-Identifier: MIT
#include "demos/wob.h"

#include <string>

#include "platform/dos/files.h"
#include "platform/dos/runtime.h"
#include "qox/io.h"

namespace qox::wob {

void Save(const Icon& icon, std::string_view name) {
    if (name.empty()) return;
    io::IoFile file;
    file.SetFileName(name);
    file.OpenReplace();
    file.WriteLine(kHeader);
    for (int y = 1; y <= kIconSize; ++y) {
        for (int x = 1; x <= kIconSize; ++x) file.WriteChar(icon.at(x, y));
        file.WriteLine(kRowEnd);
    }
    file.CloseFile();
}

void Load(Icon& icon, std::string_view name) {
    if (name.empty()) return;
    io::IoFile file;
    file.SetFileName(name);
    file.OpenRead();
    // What follows the last row is never read; a line that does not end
    // within kMostLineBytes is no icon file's, and a huge file without line
    // ends is not read on to its end.
    const auto skip_line = [&] {
        if (file.SkipLine(kMostLineBytes)) return;
        file.CloseFile();
        platform::run_file_error(platform::kErrDiskRead, "read", name,
                                 "a line of more than " + std::to_string(kMostLineBytes) +
                                     " bytes, which no icon file has");
    };
    skip_line();
    for (int y = 1; y <= kIconSize; ++y) {
        for (int x = 1; x <= kIconSize; ++x) icon.at(x, y) = file.ReadChar();
        skip_line();
    }
    file.CloseFile();
}

std::string rescue_name(int n) { return n == 0 ? "RESCUE.WOB" : "RESCUE" + std::to_string(n) + ".WOB"; }

namespace dos = platform::dos;

namespace {

// The line that says why a DOS call failed: code is the run-time error it
// would have raised.
std::string failure(int code) {
    std::string why = dos::cause_of(code);
    return why.empty() ? "DOS error " + std::to_string(code) : why;
}

}  // namespace

// Straight on the DOS calls, whose failures are values: the IoFile's would
// end the program, which is ending already.
Rescued SaveRescue(const Icon& icon) {
    for (int n = 0; n < kRescueNames; ++n) {
        Rescued r{rescue_name(n), {}, {}};
        if (dos::name_taken(r.name)) continue;
        r.host_path = dos::host_path(r.name);
        dos::Handle handle;
        if (const dos::Error error = dos::create_for_replace(r.name, handle); error != dos::kOk) {
            r.error = failure(error);
            return r;
        }
        const std::vector<uint8_t> bytes = encode_file(icon);
        uint16_t done = 0;
        const dos::Error written = dos::write(handle, bytes.data(), static_cast<uint16_t>(bytes.size()), done);
        if (written != dos::kOk || done != bytes.size()) {
            r.error = failure(platform::kErrDiskWrite);
            (void)dos::discard(handle);  // the write error is the one to tell
            return r;
        }
        if (dos::commit(handle) != dos::kOk) r.error = failure(platform::kErrDiskWrite);
        return r;
    }
    return {{}, {}, "no free name from " + rescue_name(0) + " to " + rescue_name(kRescueNames - 1)};
}

std::vector<uint8_t> encode_file(const Icon& icon) {
    std::vector<uint8_t> bytes;
    // Header 9 + 2 bytes, rows 32 x (32 + 1 + 2) = 1120, together 1131: one allocation is enough.
    bytes.reserve(kFileBytes);
    const auto line = [&](std::string_view text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(io::kCarriageReturn);
        bytes.push_back(io::kLineFeed);
    };
    line(kHeader);
    for (int y = 1; y <= kIconSize; ++y) {
        for (int x = 1; x <= kIconSize; ++x) bytes.push_back(icon.at(x, y));
        line(kRowEnd);
    }
    return bytes;
}

namespace {

// IoFile's reading rules on a byte span (qox/io.h): a character is any byte,
// 26 past the end without advancing; a line ends at 13 (with one 10 after
// it) and stops in front of a 26, which it never consumes.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint8_t read_char() { return at_ < bytes_.size() ? bytes_[at_++] : io::kCtrlZ; }
    void skip_line() {
        while (at_ < bytes_.size() && bytes_[at_] != io::kCarriageReturn && bytes_[at_] != io::kCtrlZ) ++at_;
        if (at_ < bytes_.size() && bytes_[at_] == io::kCarriageReturn) {
            ++at_;
            if (at_ < bytes_.size() && bytes_[at_] == io::kLineFeed) ++at_;
        }
    }

private:
    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace

Icon decode_file(std::span<const uint8_t> bytes) {
    Icon icon;
    Reader reader(bytes);
    // A 26 in the header stays unread and becomes pixel (1, 1): after "32x", 26, 7 the first row
    // starts 26, 7.
    reader.skip_line();
    for (int y = 1; y <= kIconSize; ++y) {
        for (int x = 1; x <= kIconSize; ++x) icon.at(x, y) = reader.read_char();
        reader.skip_line();
    }
    return icon;
}

}  // namespace qox::wob
