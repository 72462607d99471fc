// SPDX-License-Identifier: MIT
// The text-file reader: ReadLine, ReadChar and AtEnd in any order on any
// file, and a write/read round trip of lines.
//
// Input: an operation count and that many operation bytes, then the file.
// The same file is also cut into lines at its 13s and 26s (so that they
// hold neither), each held to 255 characters, written with WriteLine and
// read back with ReadLine: the lines must come back as written.

#include "fuzz_support.h"
#include "qox/io.h"

using namespace qox_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    enter_work_directory("textfile");
    Input in(data, size);
    const std::span<const uint8_t> ops = in.bytes(in.u8());
    const std::span<const uint8_t> file = in.rest();

    power_on();
    write_file("in.txt", file);
    run([&] {
        qox::io::IoFile f;
        f.SetFileName("in.txt");
        f.OpenRead();
        for (const uint8_t op : ops) {
            switch (op % 3) {
                case 0: {
                    const bool at_end = f.AtEnd();
                    const std::string line = f.ReadLine();
                    check(line.size() <= qox::io::kMaxLineLength, "line longer than 255");
                    check(!at_end || line.empty(), "a line after the end");
                    break;
                }
                case 1: {
                    const bool at_end = f.AtEnd();
                    const uint8_t c = f.ReadChar();
                    check(!at_end || c == qox::io::kCtrlZ, "a byte after the end");
                    break;
                }
                default: f.AtEnd(); break;
            }
        }
        f.CloseFile();
    });

    std::vector<std::string> lines(1);
    for (const uint8_t b : file) {
        if (b == qox::io::kCarriageReturn || b == qox::io::kCtrlZ) {
            lines.emplace_back();
        } else if (lines.back().size() < qox::io::kMaxLineLength) {
            lines.back().push_back(static_cast<char>(b));
        }
    }
    const int code = run([&] {
        qox::io::IoFile f;
        f.SetFileName("lines.txt");
        f.OpenWrite();
        for (const std::string& line : lines) f.WriteLine(line);
        f.CloseFile();
        f.OpenRead();
        for (const std::string& line : lines) {
            check(!f.AtEnd(), "end before the last line");
            check(f.ReadLine() == line, "a line read back differs");
        }
        check(f.AtEnd(), "more than was written");
        f.CloseFile();
    });
    check(code == 0, "the round trip stopped with a run-time error");
    check(platform::dos::open_handles() == 0, "a handle left open");
    power_off();
    return 0;
}
