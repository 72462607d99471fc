// SPDX-License-Identifier: MIT
#include "qox/io.h"

#include "platform/dos/runtime.h"

namespace qox::io {
namespace {

namespace dos = platform::dos;

// Open, create and close report the DOS error number, which is also the
// run-time error's.
void check_dos_error(dos::Error error) {
    if (error != dos::kOk) platform::run_error(error);
}

// The name as DOS gets it: a zero-terminated field of kMaxOpenNameLength characters.
std::string_view open_name(std::string_view name) {
    name = name.substr(0, kMaxOpenNameLength);
    return name.substr(0, name.find('\0'));
}

}  // namespace

// A record destroyed without CloseFile cannot end the program, so what its
// last write and its close say is dropped here; CloseFile reports them.
IoFile::~IoFile() {
    if (mode_ == Mode::kWrite && !replacing_) flush_buffer();
    if (is_open()) (void)dos::close(handle_);
}

void IoFile::SetFileName(std::string_view name) { name_ = name.substr(0, kMaxNameLength); }

void IoFile::OpenRead() {
    close_open_file();
    check_dos_error(dos::open(open_name(name_), dos::OpenMode::kRead, handle_));
    mode_ = Mode::kRead;
    replacing_ = false;
    position_ = 0;
    end_ = 0;
}

void IoFile::OpenWrite() {
    close_open_file();
    check_dos_error(dos::create(open_name(name_), handle_));
    mode_ = Mode::kWrite;
    replacing_ = false;
    position_ = 0;
    end_ = 0;
}

void IoFile::OpenReplace() {
    close_open_file();
    check_dos_error(dos::create_for_replace(open_name(name_), handle_));
    mode_ = Mode::kWrite;
    replacing_ = true;
    position_ = 0;
    end_ = 0;
}

uint8_t IoFile::ReadChar() {
    require_reading();
    if (!fill_buffer()) return kCtrlZ;
    return buffer_[position_++];
}

std::string IoFile::ReadLine() {
    require_reading();
    line_.clear();
    uint8_t byte = 0;
    while (peek(byte) && byte != kCarriageReturn && byte != kCtrlZ) {
        if (line_.size() < kMaxLineLength) line_.push_back(static_cast<char>(byte));
        ++position_;
    }
    if (peek(byte) && byte == kCarriageReturn) {
        ++position_;
        if (peek(byte) && byte == kLineFeed) ++position_;
    }
    return line_;
}

bool IoFile::SkipLine(std::size_t most_bytes) {
    require_reading();
    uint8_t byte = 0;
    for (std::size_t skipped = 0; peek(byte) && byte != kCarriageReturn && byte != kCtrlZ; ++skipped) {
        if (skipped == most_bytes) return false;
        ++position_;
    }
    if (peek(byte) && byte == kCarriageReturn) {
        ++position_;
        if (peek(byte) && byte == kLineFeed) ++position_;
    }
    return true;
}

bool IoFile::AtEnd() {
    require_reading();
    uint8_t byte = 0;
    return !peek(byte) || byte == kCtrlZ;
}

uint32_t IoFile::FileSize() {
    require_reading();
    uint32_t bytes = 0;
    check_dos_error(dos::size(handle_, bytes));
    return bytes;
}

void IoFile::WriteChar(uint8_t byte) {
    if (mode_ != Mode::kWrite) platform::run_file_error(platform::kErrNotOpenForOutput, "write", name_);
    if (end_ == buffer_.size() && !flush_buffer()) fail_write();
    buffer_[end_++] = byte;
}

void IoFile::WriteLine(std::string_view text) {
    if (mode_ != Mode::kWrite) platform::run_file_error(platform::kErrNotOpenForOutput, "write", name_);
    for (const char c : text.substr(0, kMaxLineLength)) WriteChar(static_cast<uint8_t>(c));
    WriteChar(kCarriageReturn);
    WriteChar(kLineFeed);
}

void IoFile::CloseFile() {
    if (!is_open()) platform::run_file_error(platform::kErrFileNotOpen, "close", name_);
    close_open_file();
}

// The handle is given back even when the last write fails, so a failing
// close leaks nothing; a replacing file is put in place only when all of it
// got written.
void IoFile::close_open_file() {
    if (!is_open()) return;
    const bool written = mode_ != Mode::kWrite || flush_buffer();
    const dos::Error closed = replacing_ && written ? dos::commit(handle_) : dos::close(handle_);
    mode_ = Mode::kClosed;
    replacing_ = false;
    position_ = 0;
    end_ = 0;
    if (!written || closed == dos::kWriteFault) platform::run_error(platform::kErrDiskWrite);
    check_dos_error(closed);
}

// A replacing file is dropped at once, so that no temporary outlives the
// failed save even when the record is never destroyed.
void IoFile::fail_write() {
    if (replacing_) {
        (void)dos::discard(handle_);
        mode_ = Mode::kClosed;
        replacing_ = false;
        position_ = 0;
        end_ = 0;
    }
    platform::run_error(platform::kErrDiskWrite);
}

void IoFile::require_reading() const {
    if (mode_ != Mode::kRead) platform::run_file_error(platform::kErrNotOpenForInput, "read", name_);
}

bool IoFile::fill_buffer() {
    if (position_ < end_) return true;
    uint16_t done = 0;
    const dos::Error error = dos::read(handle_, buffer_.data(), static_cast<uint16_t>(buffer_.size()), done);
    position_ = 0;
    end_ = 0;
    if (error != dos::kOk) platform::run_error(platform::kErrDiskRead);
    end_ = done;
    return end_ > 0;
}

bool IoFile::peek(uint8_t& byte) {
    if (!fill_buffer()) return false;
    byte = buffer_[position_];
    return true;
}

bool IoFile::flush_buffer() {
    if (end_ == 0) return true;
    uint16_t done = 0;
    const dos::Error error = dos::write(handle_, buffer_.data(), static_cast<uint16_t>(end_), done);
    const bool complete = error == dos::kOk && done == end_;
    end_ = 0;
    return complete;
}

}  // namespace qox::io
