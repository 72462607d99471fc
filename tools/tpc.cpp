// SPDX-License-Identifier: MIT
#include "tools/tpc.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/dos/files.h"

namespace qox_tools {
namespace {

namespace dos = platform::dos;

// Imitates one run of a command-line compiler. tpc_main logs its arguments, picks the single
// source name, checks that the file exists and writes a short text file beside it, whose extension
// depends on the source's first word. The log line comes first, so a run that then fails is
// recorded too. Source and output go through the emulated DOS file calls; the log does so only
// when no host file is named for it.
constexpr int kFailure = 1;

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Appends text to a DOS file, creating it when missing.
dos::Error append(const std::string& name, const std::string& text) {
    dos::Handle h;
    dos::Error e = dos::open(name, dos::OpenMode::kWrite, h);
    if (e == dos::kFileNotFound) e = dos::create(name, h);
    if (e != dos::kOk) return e;
    uint32_t end = 0;
    uint16_t done = 0;
    // A newly opened file is positioned at its start, so without this seek the new text would
    // overwrite the earlier lines.
    e = dos::seek(h, 0, dos::SeekFrom::kEnd, end);
    if (e == dos::kOk) e = dos::write(h, text.data(), static_cast<uint16_t>(text.size()), done);
    const dos::Error closed = dos::close(h);
    // The handle is closed whether or not the write worked. The earlier error wins, and a failing
    // close counts only after a good write.
    return e != dos::kOk ? e : closed;
}

// An empty QOX_TPC_LOG counts as unset. Once it names a file, TPC.LOG is left alone, even when
// that file cannot be opened.
void record(const std::string& line) {
    const char* log = std::getenv("QOX_TPC_LOG");
    if (log != nullptr && *log != '\0') {
        if (std::FILE* f = std::fopen(log, "ae")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
        return;
    }
    (void)append("TPC.LOG", line + "\r\n");  // a log kept as best it can be, as the host one
}

// Judges by the first 63 bytes only, after skipping blanks and line ends. A file that cannot be
// read, or that opens with a comment, counts as a program.
bool starts_with_unit(const std::string& source) {
    dos::Handle h;
    if (dos::open(source, dos::OpenMode::kRead, h) != dos::kOk) return false;
    char head[64] = {};
    uint16_t got = 0;
    if (dos::read(h, head, sizeof head - 1, got) != dos::kOk) got = 0;
    (void)dos::close(h);  // read only: nothing to lose
    std::string_view text(head, got);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                             text.front() == '\n'))
        text.remove_prefix(1);
    if (text.size() < 5) return false;
    std::string word(text.substr(0, 4));
    // Setting bit 0x20 turns an ASCII capital into its small letter ('U' 0x55 becomes 'u' 0x75),
    // so "UNIT" and "Unit" match as well.
    for (char& c : word) c = static_cast<char>(c | 0x20);
    return word == "unit" && (text[4] == ' ' || text[4] == '\t' || text[4] == '\r' || text[4] == '\n');
}

}  // namespace

int tpc_main(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& a : arguments) line += (line.empty() ? "" : " ") + a;
    record(line);

    std::string source;
    for (const std::string& a : arguments) {
        if (a.empty() || a.front() == '-' || a.front() == '/') continue;
        if (!source.empty()) {
            std::fprintf(stderr, "tpc: one source file only (%s and %s)\n", source.c_str(), a.c_str());
            return kFailure;
        }
        source = a;
    }
    if (source.empty()) {
        std::fprintf(stderr, "usage: tpc [OPTIONS] SOURCE[.PAS]\n");
        return kFailure;
    }
    // Finds where the name itself begins, so that a dot in the directory part is not taken for an
    // extension: in "..\SRC\MAIN" the search for a dot starts at index 7.
    std::size_t name_start = 0;
    for (std::size_t i = 0; i < source.size(); ++i)
        if (is_separator(source[i]) || source[i] == ':') name_start = i + 1;
    std::size_t dot = source.find('.', name_start);
    if (dot == std::string::npos) {
        dot = source.size();
        source += ".PAS";
    }
    if (!dos::exists(source)) {
        std::printf("Fatal: File not found (%s).\n", source.c_str());
        return kFailure;
    }
    // dot still marks the end of the bare name after ".PAS" was added, so both MAIN and MAIN.PAS
    // give MAIN.EXE or MAIN.TPU.
    const std::string output = source.substr(0, dot) + (starts_with_unit(source) ? ".TPU" : ".EXE");
    dos::Handle h;
    const std::string text = "Made by the stand-in compiler from " + source + "\r\n";
    uint16_t done = 0;
    dos::Error e = dos::create(output, h);
    if (e == dos::kOk) {
        e = dos::write(h, text.data(), static_cast<uint16_t>(text.size()), done);
        const dos::Error closed = dos::close(h);
        if (e == dos::kOk) e = closed;
    }
    if (e != dos::kOk) {
        std::printf("Fatal: cannot write %s (DOS error %d).\n", output.c_str(), int{e});
        return kFailure;
    }
    std::printf("%s: compiled to %s\n", source.c_str(), output.c_str());
    return 0;
}

}  // namespace qox_tools
