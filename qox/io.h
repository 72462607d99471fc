// SPDX-License-Identifier: MIT
#pragma once
// io: one sequential text file in a small record, read and written by bytes
// and by lines through a 128-byte buffer over the DOS file services. No
// operation reports a failure to its caller: a failing one ends the program
// with a run-time error (platform::run_error), whose number is the exit code:
//   2 file not found, 3 path not found, 4 no free handle, 5 access denied
//   (open and create, the DOS error number as it came), 100 read error,
//   101 write error, 103 CloseFile on a closed file, 104 reading a file not
//   open for reading, 105 writing a file not open for writing.
//
// Byte conventions, which the INI and icon files rest on: a line is written
// as its characters, 13, 10. A line read ends at a carriage return (13), and
// one line feed (10) right after it belongs to the line end; a lone line
// feed is an ordinary character. A Ctrl-Z (26) ends the text: ReadLine and
// AtEnd stop in front of it and never consume it, ReadChar returns it like
// any byte.
//
// Strings are bytes in std::string, held to the limits of their fields:
// a name to kMaxNameLength, a line to kMaxLineLength.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/files.h"

namespace qox::io {

constexpr std::size_t kMaxNameLength = 100;  // the most characters of a stored name
constexpr std::size_t kMaxLineLength = 255;  // the most characters of a line read or written
// What a DOS file name can hold: OpenRead and OpenWrite use only this much
// of the stored name (and nothing from a zero byte on).
constexpr std::size_t kMaxOpenNameLength = 79;
constexpr std::size_t kBufferSize = 128;  // bytes of the record's file buffer

constexpr uint8_t kCarriageReturn = 13;  // ends a line
constexpr uint8_t kLineFeed = 10;  // belongs to the line end right after a 13
constexpr uint8_t kCtrlZ = 26;  // ends the text

// One sequential text file: name it (SetFileName), open it for reading or
// writing, read or write bytes and lines, close it. Errors end the program
// as said above.
class IoFile {
public:
    IoFile() = default;
    // The record owns its handle, so it is not copied.
    IoFile(const IoFile&) = delete;
    IoFile& operator=(const IoFile&) = delete;  // not assigned either
    // Writes out what is still buffered and closes the file, if open,
    // without raising errors: a record going out of scope neither leaks a
    // handle nor loses data. A file opened by OpenReplace is discarded
    // instead, as its writing did not reach CloseFile.
    ~IoFile();

    // Stores the name, cut to kMaxNameLength characters. Does not touch the file.
    void SetFileName(std::string_view name);
    // Open the stored name (cut to kMaxOpenNameLength) from its first byte
    // for reading, or create or empty it for writing. A file the record
    // still holds open is closed first, as CloseFile does.
    void OpenRead();
    // Creates the stored name, or empties it, for writing (see OpenRead).
    void OpenWrite();
    // Writing as OpenWrite does, but into a temporary beside the file
    // (platform::dos::create_for_replace): CloseFile puts it in place of the
    // named file; a write error, a failing CloseFile or the record going out
    // of scope before CloseFile (a run-time error unwinding) removes it and
    // leaves the old file whole. Errors as OpenWrite's, and 5 when the
    // directory takes no new file.
    void OpenReplace();

    // The next byte, whatever its value; 26 without advancing when none is left.
    uint8_t ReadChar();
    // Up to kMaxLineLength characters in front of the next 13 or 26, then
    // the rest of the line up to and including the 13 and one 10 after it
    // is skipped. Also kept in line().
    std::string ReadLine();
    // Skips a line as ReadLine does, keeping nothing of it; false, and the
    // position after most_bytes of it, when none of its first most_bytes
    // bytes ends it (for a reader that refuses what no file of its format
    // holds, without reading on to the end of a huge file).
    bool SkipLine(std::size_t most_bytes);
    // No byte left, or the next one is 26.
    bool AtEnd();
    // The size of the file open for reading, in bytes (4 GB at most), for a
    // reader that refuses what is far beyond its format before reading it.
    uint32_t FileSize();

    // Writes the byte (whatever its value) through the buffer.
    void WriteChar(uint8_t byte);
    // The text (up to kMaxLineLength characters), then 13 and 10.
    void WriteLine(std::string_view text);
    // Writes out the buffer and closes the file; a file opened by
    // OpenReplace takes the place of the named one now.
    void CloseFile();

    const std::string& name() const { return name_; }  // the stored name
    const std::string& line() const { return line_; }  // the last line ReadLine gave
    bool is_open() const { return mode_ != Mode::kClosed; }  // open for reading or writing

private:
    enum class Mode : uint8_t { kClosed, kRead, kWrite };

    void close_open_file();
    void require_reading() const;
    // Raises write error 101; a replacing file is discarded first.
    [[noreturn]] void fail_write();
    // False at the end of the file; refills the buffer when it is used up.
    bool fill_buffer();
    // The next byte without consuming it; false at the end of the file.
    bool peek(uint8_t& byte);
    // Writes out the buffer; false on a write error (the buffer is dropped then).
    bool flush_buffer();

    std::string name_;
    std::string line_;
    Mode mode_ = Mode::kClosed;
    bool replacing_ = false;
    platform::dos::Handle handle_;
    std::array<uint8_t, kBufferSize> buffer_{};
    // Reading: the next byte to hand out and the end of the valid bytes.
    // Writing: the end of the bytes not yet written.
    std::size_t position_ = 0;
    std::size_t end_ = 0;
};

}  // namespace qox::io
