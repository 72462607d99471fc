// SPDX-License-Identifier: MIT
// Names written the DOS way: split into drive and components, each as DOS
// keeps it, and told apart from what names no file.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/dos/files_internal.h"

namespace platform::dos::detail {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Why a component with bad_characters names no file, for the refusal.
const char* why_no_name(std::string_view component) {
    if (component.empty()) return "a name of blanks and dots only is no file's";
    return "a name with a wildcard or a control character is no file's";
}

}  // namespace

bool is_separator(char c) { return c == '\\' || c == '/'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

int drive_index(char letter) {
    const char l = upper(letter);
    return l >= 'A' && l <= 'Z' ? l - 'A' : -1;
}

// DOS pads a name to 8 + 3 characters with blanks and keeps no empty
// extension: "FILE.", "FILE " and "FILE .TXT" are FILE, FILE and FILE.TXT.
std::string dos_component(std::string_view written) {
    if (written == "." || written == "..") return std::string(written);
    std::string name(written);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {
        std::size_t base_end = dot;
        while (base_end > 0 && name[base_end - 1] == ' ') --base_end;
        name.erase(base_end, dot - base_end);
    }
    return name;
}

bool bad_characters(std::string_view component) {
    return component.empty() || std::any_of(component.begin(), component.end(), [](char c) {
               return c == '*' || c == '?' || static_cast<unsigned char>(c) < 0x20;
           });
}

DosName parse(std::string_view name) {
    DosName parsed;
    const bool has_drive = name.size() >= 2 && name[1] == ':' && drive_index(name[0]) >= 0;
    if (has_drive) {
        parsed.drive = drive_index(name[0]);
        name.remove_prefix(2);
    } else {
        parsed.drive = drives().current;
    }
    parsed.absolute = !name.empty() && is_separator(name.front());
    parsed.names_file = !name.empty() && !is_separator(name.back());
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !is_separator(name[end])) ++end;
        if (end > start) {
            std::string component = dos_component(name.substr(start, end - start));
            const bool bad = bad_characters(component);
            parsed.bad_component = parsed.bad_component || bad;
            parsed.bad_last = bad;
            if (bad) parsed.bad_reason = why_no_name(component);
            parsed.components.push_back(std::move(component));
        }
        start = end + 1;
    }
    if (parsed.names_file && !parsed.components.empty() && !parsed.bad_component)
        parsed.device = device_of(parsed.components.back(), parsed.device_name);
    return parsed;
}

}  // namespace platform::dos::detail
