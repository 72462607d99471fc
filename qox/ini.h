// SPDX-License-Identifier: MIT
#pragma once
// ini: single values out of a text file of "key<separator>value" lines,
// read again from the top for every lookup, so nothing is cached.
//
// Line ends and Ctrl-Z follow io; only the first 255 characters of a line
// count. Lines starting with "#" and empty lines are skipped. A line gives
// the key the rest of the line after the first separator whose whole prefix
// (earlier separators included) equals the key exactly: no trimming, case
// matters, no sections. The first matching line from the top wins; a key
// that no line matches gives the empty text. Failing file operations end
// the program as io describes (2 for a missing file).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qox/io.h"

namespace qox::ini {

// A file of "key<separator>value" lines, looked up one key at a time (see
// the rules above).
class IniFile {
public:
    // Stores the name (cut to io::kMaxNameLength) here and in the file;
    // opens nothing.
    void Init(std::string_view file_name);
    // The value of the first line matching key, or the empty text. The file
    // is closed again before it returns.
    std::string ReadString(std::string_view key, char separator);
    // The same lookup, telling a key that no line matches (nullopt) from one
    // whose value is empty.
    std::optional<std::string> find(std::string_view key, char separator);
    // ReadString's text as a number: blanks (32) first, then an optional
    // "+" or "-", then decimal digits or "$" and hexadecimal digits, and
    // nothing after them; the value, sign included, must lie in the signed
    // 32-bit range. Gives its low 16 bits as signed, or 0 when the text is
    // not such a number.
    int16_t ReadInt(std::string_view key, char separator);
    // Closes the file if it is open and clears the name.
    void Done();

    const std::string& name() const { return name_; }  // the stored name; empty after Done

private:
    std::string name_;
    io::IoFile file_;
};

// The number conversion of ReadInt.
int16_t integer_value(std::string_view text);
// ReadInt's number form on its own: the value of a text that is such a
// number (in the signed 32-bit range), nullopt for any other text.
std::optional<int32_t> number_value(std::string_view text);

}  // namespace qox::ini
