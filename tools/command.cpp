// SPDX-License-Identifier: MIT
#include "tools/command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/dos/files.h"
#include "platform/dos/process.h"

namespace qox_tools {
namespace {

namespace dos = platform::dos;
namespace fs = std::filesystem;

// Carries out one DOS-style command line: COPY is handled here, and other commands are started as
// programs. The line is first cut at a redirection sign, then split into words, and the first word
// picks the path taken. Copying lists the source directory on the host, filters it with DOS
// wildcards and moves the data through the DOS file layer. Failures found here are printed to the
// stream passed down and returned as kFailure, while a started program's own exit code is passed
// back as it is.
constexpr int kFailure = 1;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_case(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upper(c);
    return result;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Runs of blanks count as one gap and quotes have no meaning, so a name with a blank in it becomes
// two words. No word in the result is empty, which lets run_program look at a word's first
// character unchecked.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        if (i > start) result.emplace_back(text.substr(start, i - start));
    }
    return result;
}

bool match_part(std::string_view pattern, std::string_view part) {
    std::size_t i = 0;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == '*') return true;
        if (pattern[i] == '?') continue;
        if (i >= part.size() || upper(pattern[i]) != upper(part[i])) return false;
    }
    return i >= part.size();
}

std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A name without a dot gets an empty extension, which is why "*.*" also matches "README".
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// Where the directory part of a DOS name ends: after its drive and last
// separator.
std::size_t directory_length(std::string_view name) {
    // For "C:DIR\X" the length starts at 2 for the drive and ends at 6, just after the separator,
    // leaving "X" as the file part.
    std::size_t length = name.size() >= 2 && name[1] == ':' ? 2 : 0;
    for (std::size_t i = length; i < name.size(); ++i)
        if (is_separator(name[i])) length = i + 1;
    return length;
}

// A directory's name with what must follow it before a file's name.
std::string directory_prefix(std::string_view dir) {
    // An empty name and a bare drive stay as they are, because a separator added to "" or "C:"
    // would turn the current directory into the root.
    if (dir.empty() || dir.back() == ':' || is_separator(dir.back())) return std::string(dir);
    return std::string(dir) + '\\';
}

bool same_file(const std::string& a, const std::string& b) {
    // With the error code overload a failed comparison, as for a target that does not exist yet,
    // gives false instead of throwing.
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

dos::Error copy_one(const std::string& from, const std::string& to) {
    dos::Handle in, out;
    if (const dos::Error e = dos::open(from, dos::OpenMode::kRead, in); e != dos::kOk) return e;
    if (const dos::Error e = dos::create(to, out); e != dos::kOk) {
        (void)dos::close(in);
        return e;
    }
    dos::Error result = dos::kOk;
    char buffer[4096];
    for (;;) {
        uint16_t got = 0, put = 0;
        result = dos::read(in, buffer, sizeof buffer, got);
        if (result != dos::kOk || got == 0) break;
        result = dos::write(out, buffer, got, put);
        // A write can succeed and still take fewer bytes than asked, so a short count is turned
        // into an error here.
        if (result == dos::kOk && put != got) result = dos::kWriteFault;
        if (result != dos::kOk) break;
    }
    (void)dos::close(in);  // read only: nothing to lose
    // The output's close is checked because it can fail too, but an earlier read or write error
    // takes precedence in the result.
    const dos::Error closed = dos::close(out);
    return result != dos::kOk ? result : closed;
}

// Output of the command to nowhere, for as long as it lives.
class OutputToNull {
public:
    OutputToNull() {
        // Text already buffered belongs to the real output, so it must leave before the descriptor
        // is switched.
        std::fflush(stdout);
        // The saved copy closes on exec, so a program started meanwhile does not inherit a way
        // round the redirection.
        saved_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
    }
    ~OutputToNull() {
        // Flushed before the descriptor is restored; otherwise text buffered during the command
        // would appear on the real output.
        std::fflush(stdout);
        if (saved_ >= 0) {
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
        }
    }
    OutputToNull(const OutputToNull&) = delete;
    OutputToNull& operator=(const OutputToNull&) = delete;

private:
    int saved_ = -1;
};

int run_program(const std::vector<std::string>& command, std::FILE* err) {
    std::string program = command.front();
    const bool host_name = program.front() == '/';
    if (!host_name && !dos::exists(program)) {
        const std::string_view last = std::string_view(program).substr(directory_length(program));
        bool found = false;
        // Only the last part of the path is searched for a dot, so "A.B\TOOL" still has the
        // extensions tried, .EXE before .COM. A name that has its own dot is not extended.
        if (last.find('.') == std::string_view::npos) {
            for (const char* extension : {".EXE", ".COM"}) {
                if (dos::exists(program + extension)) {
                    program += extension;
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            std::fprintf(err, "Bad command or file name - %s\n", command.front().c_str());
            return kFailure;
        }
    }
    const std::vector<std::string> arguments(command.begin() + 1, command.end());
    if (const dos::Error e = dos::execute(program, arguments); e != dos::kOk) {
        std::fprintf(err, "Cannot run %s: DOS error %d\n", program.c_str(), int{e});
        return kFailure;
    }
    return dos::last_exit_code();
}

void log_arguments(const std::vector<std::string>& arguments) {
    const char* log = std::getenv("QOX_COMMAND_LOG");
    if (log == nullptr || *log == '\0') return;
    std::FILE* f = std::fopen(log, "ae");
    if (f == nullptr) return;
    std::string line;
    for (const std::string& a : arguments) line += (line.empty() ? "" : " ") + a;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

}  // namespace

// Both halves must match: "*" alone refuses "A.TXT", since its empty extension pattern accepts
// only an empty extension.
bool matches_wildcard(std::string_view pattern, std::string_view name) {
    const auto [pattern_base, pattern_extension] = split_extension(pattern);
    const auto [name_base, name_extension] = split_extension(name);
    return match_part(pattern_base, name_base) && match_part(pattern_extension, name_extension);
}

// Copies in name order and stops at the first failure; files copied before it stay at the
// destination.
int copy_files(std::string_view source, std::string_view destination, std::FILE* out, std::FILE* err) {
    std::string dir(source.substr(0, directory_length(source)));
    std::string pattern(source.substr(dir.size()));
    const bool wildcard = pattern.find_first_of("*?") != std::string::npos;
    // A directory, or a name ending in a separator or drive colon, stands for all the files in it:
    // "DIR" becomes the prefix "DIR\" with the pattern "*.*".
    if (!wildcard && (pattern.empty() || dos::directory_exists(source))) {
        dir = directory_prefix(source);
        pattern = "*.*";
    }
    if (!dos::directory_exists(dir.empty() ? "." : dir)) {
        std::fprintf(err, "Path not found - %.*s\n", static_cast<int>(source.size()), source.data());
        return kFailure;
    }
    std::vector<std::string> names;
    if (!wildcard && !dos::device_name(source).empty()) {
        // A device is a source of its own: NUL reads as an empty file.
        names.push_back(pattern);
    } else {
        const std::string host_dir = dos::host_path(dir.empty() ? "." : dir);
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(host_dir, ec)) {
            const std::string name = entry.path().filename().string();
            if (matches_wildcard(pattern, name) && dos::exists(directory_prefix(dir) + name)) names.push_back(name);
        }
    }
    // Directory iteration has no specified order, so sorting keeps the listing and the copying
    // order repeatable.
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        std::fprintf(err, "File not found - %.*s\n", static_cast<int>(source.size()), source.data());
        return kFailure;
    }
    const std::string to(destination.empty() ? "." : destination);
    const bool into_directory = dos::directory_exists(to);
    // Every file copied to a device goes to it: to nothing for NUL.
    const bool to_device = !dos::device_name(to).empty();
    // Several sources written to one plain file would replace each other. A wildcard is refused
    // here even when it matches a single file.
    if (!into_directory && !to_device && (wildcard || names.size() > 1)) {
        std::fprintf(err, "Path not found - %s\n", to.c_str());
        return kFailure;
    }
    int copied = 0;
    for (const std::string& name : names) {
        const std::string from = directory_prefix(dir) + name;
        const std::string target = into_directory ? directory_prefix(to) + name : to;
        // Must come before copy_one, which creates the target while the source is still to be
        // read.
        if (same_file(dos::host_path(from), dos::host_path(target))) {
            std::fprintf(err, "File cannot be copied onto itself - %s\n", from.c_str());
            return kFailure;
        }
        std::fprintf(out, "%s\n", from.c_str());
        if (const dos::Error e = copy_one(from, target); e != dos::kOk) {
            std::fprintf(err, "Cannot copy %s to %s: DOS error %d\n", from.c_str(), target.c_str(), int{e});
            return kFailure;
        }
        ++copied;
    }
    std::fprintf(out, "        %d file(s) copied\n", copied);
    return 0;
}

int run_command_line(std::string_view line, std::FILE* err) {
    std::string_view command = line;
    bool to_null = false;
    // Only the first sign is looked for, and everything after it is taken as the target. In "COPY
    // A B > NUL" the command is "COPY A B " and the trimmed target is "NUL".
    if (const std::size_t at = line.find_first_of("<>|"); at != std::string_view::npos) {
        const std::string target = dos::device_name(trim(line.substr(at + 1)));
        if (line[at] != '>' || target != "NUL") {
            std::fprintf(err, "Only \"> NUL\" redirection is understood: %.*s\n", static_cast<int>(line.size()),
                         line.data());
            return kFailure;
        }
        to_null = true;
        command = line.substr(0, at);
    }
    const std::vector<std::string> parts = words(command);
    if (parts.empty()) return 0;
    std::FILE* out = stdout;
    const auto run = [&] {
        if (upper_case(parts.front()) == "COPY") {
            if (parts.size() < 2 || parts.size() > 3) {
                std::fprintf(err, "Copy needs a source and at most one destination\n");
                return kFailure;
            }
            const int code = copy_files(parts[1], parts.size() == 3 ? parts[2] : std::string{}, out, err);
            std::fflush(out);
            return code;
        }
        return run_program(parts, err);
    };
    if (!to_null) return run();
    // Lives until run() has returned, so messages sent to stdout during the command vanish too,
    // while the redirection error above is printed before any silencing.
    OutputToNull null;
    return run();
}

int command_main(const std::vector<std::string>& arguments) {
    // Logged before the check, so calls with wrong arguments are recorded as well.
    log_arguments(arguments);
    if (arguments.size() != 2 || upper_case(arguments[0]) != "/C") {
        std::fprintf(stderr, "usage: command /C \"COMMAND LINE\"\n");
        return kFailure;
    }
    // Messages are the command's output, as COMMAND.COM's are: "> NUL"
    // silences them too, and the status still tells.
    return run_command_line(arguments[1], stdout);
}

}  // namespace qox_tools
