// SPDX-License-Identifier: MIT
#pragma once
// wob: the icon editor's icon files. One icon of 32 x 32 palette indices,
// stored as the header line "32x32x256" and 32 rows, each the row's 32 raw
// pixel bytes (left to right), "|" and a line end: 1131 bytes, with no
// palette (the indices mean whatever the screen's palette makes of them).
//
// Save and Load go through an IoFile (qox/io.h), so their errors end the
// program with the run-time error of the failing operation: 2 for a missing
// file, 3 for a missing directory, 5 where the file may not be written, 100
// and 101 for read and write errors. An empty name does nothing and touches
// no file. Save writes beside the old file and puts the new one in its place
// only when all of it is written (IoFile::OpenReplace): a save that fails
// part way leaves the old file byte for byte.
//
// Load reads the header line and the 32 rows and nothing after them, so an
// icon followed by more bytes of any kind loads; it reads pixels byte by
// byte, so 10, 13, 26 and 124 inside a row come back as they went; header
// and terminators are skipped as lines and never checked. A file that ends
// early leaves the rest of the icon at 26, the byte a read past the end
// gives. A line (the header, or the rest of a row) that does not end within
// kMostLineBytes is refused there with read error 100, its cause saying so:
// no icon file has one, and a huge file without line ends is not read on.
//
// SaveRescue writes the icon where an ending program can still keep it: the
// first free name of RESCUE.WOB, RESCUE1.WOB ... RESCUE99.WOB in the current
// directory (names Load reads back), never over anything of that name that
// is there (a file, a directory, a link, even one to nothing), whole or not
// at all as Save writes. It raises no run-time error, as
// it runs while the program ends: what went wrong comes back as a line.
//
// encode_file and decode_file are the same rules on bytes in memory, for
// tools that work on host files: decode_file gives exactly what Load reads
// from a file of those bytes, whatever they are (when no line of it is
// longer than kMostLineBytes).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qox::wob {

constexpr int kIconSize = 32;
constexpr std::size_t kFileBytes = 1131;
// The longest header line, or rest of a row, that Load reads through (disk
// read error 100 beyond it, its cause saying so).
constexpr std::size_t kMostLineBytes = 65536;
constexpr std::string_view kHeader = "32x32x256";
constexpr std::string_view kRowEnd = "|";
// The pixel a file that ends early leaves.
constexpr uint8_t kPastEnd = 26;

// The icon as the editor keeps it: column-major, x (column) and y (row)
// from 1 to 32, all 0 at first. A position outside 1 to 32 throws
// std::out_of_range, it never reaches outside the icon.
class Icon {
public:
    uint8_t& at(int x, int y) { return pixels_.at(index(x, y)); }
    uint8_t at(int x, int y) const { return pixels_.at(index(x, y)); }
    void fill(uint8_t colour) { pixels_.fill(colour); }
    bool operator==(const Icon&) const = default;

private:
    static std::size_t index(int x, int y) {
        const bool inside = x >= 1 && x <= kIconSize && y >= 1 && y <= kIconSize;
        return inside ? static_cast<std::size_t>((x - 1) * kIconSize + (y - 1)) : kPixels;
    }
    static constexpr std::size_t kPixels = kIconSize * kIconSize;
    std::array<uint8_t, kPixels> pixels_{};
};

void Save(const Icon& icon, std::string_view name);
void Load(Icon& icon, std::string_view name);

constexpr int kRescueNames = 100;
struct Rescued {
    std::string name;       // the file written, or the one that failed; empty when every name is taken
    std::string host_path;  // where name lies on the host
    std::string error;      // empty once written; else why not
};
// RESCUE.WOB for 0, RESCUEn.WOB for n from 1 to 99.
std::string rescue_name(int n);
Rescued SaveRescue(const Icon& icon);

std::vector<uint8_t> encode_file(const Icon& icon);
Icon decode_file(std::span<const uint8_t> bytes);

}  // namespace qox::wob
