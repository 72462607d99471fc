// SPDX-License-Identifier: MIT
#include "qox/ini.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace qox::ini {
namespace {

// Looks up one value per call by scanning the file from its first line, and converts text to
// numbers under strict rules. ReadInt builds on ReadString and that on find, which opens the file
// and closes it on both ways out.
constexpr char kCommentMark = '#';
constexpr char kBlank = ' ';
constexpr char kHexMark = '$';

std::optional<int> digit_value(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (value < 0) return std::nullopt;
    return value;
}

}  // namespace

void IniFile::Init(std::string_view file_name) {
    name_ = file_name.substr(0, io::kMaxNameLength);
    file_.SetFileName(name_);
}

std::string IniFile::ReadString(std::string_view key, char separator) {
    // A missing key and an empty value look the same from here on; ReadInt gives 0 for both.
    return find(key, separator).value_or(std::string());
}

std::optional<std::string> IniFile::find(std::string_view key, char separator) {
    file_.OpenRead();
    while (!file_.AtEnd()) {
        const std::string line = file_.ReadLine();
        if (line.empty() || line.front() == kCommentMark) continue;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Each separator in turn is tried as the end of the key: for "a=b=c" and key "a=b",
            // the prefix "a" fails at 1, then "a=b" matches at 3 and gives "c".
            if (line[i] == separator && std::string_view(line).substr(0, i) == key) {
                file_.CloseFile();
                return line.substr(i + 1);
            }
        }
    }
    file_.CloseFile();
    return std::nullopt;
}

int16_t IniFile::ReadInt(std::string_view key, char separator) {
    return integer_value(ReadString(key, separator));
}

void IniFile::Done() {
    // CloseFile on a closed file is a run-time error, hence the test.
    if (file_.is_open()) file_.CloseFile();
    name_.clear();
}

int16_t integer_value(std::string_view text) {
    const std::optional<int32_t> value = number_value(text);
    // Values beyond 16 bits wrap: 40000 gives -25536 and 65536 gives 0.
    return value ? static_cast<int16_t>(static_cast<uint16_t>(*value & 0xFFFF)) : int16_t{0};
}

std::optional<int32_t> number_value(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == kBlank) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == kHexMark) {
        base = 16;
        ++i;
    }
    // Catches texts with no digits at all, such as "", "-" or "$".
    if (i == text.size()) return std::nullopt;

    // The magnitude is checked digit by digit, so no text can overflow it.
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                   : int64_t{std::numeric_limits<int32_t>::max()};
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const std::optional<int> digit = digit_value(text[i], base);
        if (!digit) return std::nullopt;
        magnitude = magnitude * base + *digit;
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace qox::ini
