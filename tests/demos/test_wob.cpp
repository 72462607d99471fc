// SPDX-License-Identifier: MIT
#include "demos/wob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "file_test.h"
#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/dos/runtime.h"

namespace {

namespace fs = std::filesystem;
namespace dos = platform::dos;
using Bytes = std::vector<uint8_t>;
using qox::wob::Icon;

// A fresh machine and a fresh current directory for every test; files as
// byte vectors.
class WobTest : public qox_test::FileTest {
protected:
    static void make_file(const fs::path& path, const Bytes& bytes) {
        FileTest::make_file(path, std::string(bytes.begin(), bytes.end()));
    }
    static Bytes file_bytes(const fs::path& path) {
        const std::string bytes = FileTest::file_bytes(path);
        return Bytes(bytes.begin(), bytes.end());
    }
    // Counts the direct entries only: a subdirectory counts as one, whatever it holds.
    static std::size_t entries(const fs::path& dir = ".") {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
    }
    // The program's end when body runs as a whole program: its exit code.
    static int run(const std::function<void()>& body) {
        platform::console::begin_capture();
        const int code = platform::run_program(body);
        platform::console::end_capture();
        return code;
    }
};

// Every pixel different along its row and column, so that a row written as
// a column or shifted by one shows.
Icon numbered_icon() {
    // Values wrap at 256: (1, 1) is 10 and (32, 32) is 320 - 256 = 64. Swapped coordinates show
    // too, as (2, 1) is 17 but (1, 2) is 13.
    Icon icon;
    for (int x = 1; x <= 32; ++x)
        for (int y = 1; y <= 32; ++y) icon.at(x, y) = static_cast<uint8_t>(7 * x + 3 * y);
    return icon;
}

// The file layout spelt out by offset: header and CR LF at 0, row r's
// pixels at 11 + 35r, its "|" at 43 + 35r and CR LF at 44 + 35r.
Bytes layout_of(const Icon& icon) {
    // 11 header bytes and 32 rows of 35 make 1131. The filler is overwritten at every offset, the
    // last being 45 + 35 * 31 = 1130.
    Bytes file(1131, 0xEE);
    const std::string header = "32x32x256";
    std::copy(header.begin(), header.end(), file.begin());
    file[9] = 13;
    file[10] = 10;
    for (int r = 0; r < 32; ++r) {
        for (int x = 1; x <= 32; ++x) file[static_cast<std::size_t>(11 + 35 * r + x - 1)] = icon.at(x, r + 1);
        file[static_cast<std::size_t>(43 + 35 * r)] = 124;
        file[static_cast<std::size_t>(44 + 35 * r)] = 13;
        file[static_cast<std::size_t>(45 + 35 * r)] = 10;
    }
    return file;
}

TEST_F(WobTest, SaveWritesTheLayoutByteForByte) {
    // Both icons go to the same name, so the second save also has to replace an existing file
    // without leaving another entry.
    for (const Icon& icon : {Icon{}, numbered_icon()}) {
        qox::wob::Save(icon, "ICON.WOB");
        const Bytes file = file_bytes("ICON.WOB");
        ASSERT_EQ(file.size(), 1131u);
        EXPECT_EQ(file, layout_of(icon));
        EXPECT_EQ(qox::wob::encode_file(icon), file);
    }
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(dos::open_handles(), 0);
}

TEST_F(WobTest, RawBytesSurviveARoundTrip) {
    // The bytes a line reader would trip over, at a row's start, in its
    // middle and right in front of its "|".
    Icon icon = numbered_icon();
    const uint8_t awkward[] = {10, 13, 26, 124, 0, 255};
    int k = 0;
    // k moves down one row per placement: byte 10 goes to (1, 1) and (16, 2), byte 13 to (1, 4)
    // and (16, 5).
    for (const uint8_t b : awkward)
        for (const int x : {1, 16, 32}) icon.at(x, 1 + (k++ % 32)) = b;
    for (int x = 1; x <= 32; ++x) icon.at(x, 32) = 13;  // a row of carriage returns
    // Even rows end in a pixel equal to the "|" that follows it, odd rows in 26.
    for (int y = 1; y <= 32; ++y) icon.at(32, y) = static_cast<uint8_t>(y % 2 ? 26 : 124);

    qox::wob::Save(icon, "raw.wob");
    Icon back;
    // A Load that changed nothing would leave 99 everywhere and fail the comparison. The name in
    // capitals also checks that case does not matter.
    back.fill(99);
    qox::wob::Load(back, "RAW.WOB");
    EXPECT_EQ(back, icon);
    EXPECT_EQ(qox::wob::decode_file(file_bytes("raw.wob")), icon);
    EXPECT_EQ(dos::open_handles(), 0);
}

TEST_F(WobTest, FilesEndingEarlyLeaveTheRestAt26) {
    const Bytes full = layout_of(numbered_icon());
    struct Case {
        const char* what;
        Bytes file;
        int whole_rows;  // rows read from the file, the rest 26
        int extra;       // pixels of the next row read from the file
    };
    // The cut in row 5 keeps 11 + 140 + 20 = 171 bytes: four whole rows and 20 pixels. The last
    // case keeps 1128 bytes, which end with the final pixel, so only the row's end mark is missing
    // and no pixel becomes 26.
    const std::vector<Case> cases = {
        {"header only", Bytes(full.begin(), full.begin() + 11), 0, 0},
        {"header without its line end", Bytes(full.begin(), full.begin() + 9), 0, 0},
        {"empty file", {}, 0, 0},
        {"cut in row 5", Bytes(full.begin(), full.begin() + 11 + 35 * 4 + 20), 4, 20},
        {"cut before the last row end", Bytes(full.begin(), full.begin() + 1131 - 3), 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_file("short.wob", c.file);
        // Starts with the full picture, so pixels that Load merely left alone would differ from
        // the expected 26.
        Icon icon = numbered_icon();
        qox::wob::Load(icon, "short.wob");
        Icon want = numbered_icon();
        for (int y = 1; y <= 32; ++y)
            for (int x = 1; x <= 32; ++x)
                if (y > c.whole_rows + 1 || (y == c.whole_rows + 1 && x > c.extra)) want.at(x, y) = 26;
        EXPECT_EQ(icon, want);
        EXPECT_EQ(qox::wob::decode_file(c.file), want);
    }
}

// decode_file reads what Load reads, for well-formed and odd files alike.
TEST_F(WobTest, DecodeFileReadsWhatLoadReads) {
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(14);
    const auto noise = [&](std::size_t n, std::vector<uint8_t> alphabet) {
        Bytes b(n);
        for (auto& v : b) v = alphabet[random() % alphabet.size()];
        return b;
    };
    std::vector<Bytes> files = {
        noise(1131, {'a', 13, 10, 26, '|', 0}),
        noise(3000, {'x', 13, 10}),
        noise(700, {'y', 10}),  // line feeds alone end no line
        noise(1131, {26}),
    };
    Bytes lf_only = layout_of(numbered_icon());
    // Removes every 13, pixels such as (1, 2) included, so no CR LF pair is left and the rows are
    // shorter than usual.
    std::erase(lf_only, 13);
    files.push_back(lf_only);
    Bytes long_header(400, 'h');
    const Bytes body = layout_of(numbered_icon());
    // Offset 9 is the header's CR LF, so 400 characters stand in place of the usual 9 and the rows
    // follow unchanged.
    long_header.insert(long_header.end(), body.begin() + 9, body.end());
    files.push_back(long_header);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        make_file("odd.wob", files[i]);
        Icon loaded;
        qox::wob::Load(loaded, "odd.wob");
        EXPECT_EQ(qox::wob::decode_file(files[i]), loaded);
    }
}

TEST_F(WobTest, AnEmptyNameTouchesNoFile) {
    Icon icon = numbered_icon();
    qox::wob::Save(icon, "");
    qox::wob::Load(icon, "");
    EXPECT_EQ(icon, numbered_icon());
    EXPECT_EQ(entries(), 0u);
    EXPECT_EQ(dos::open_handles(), 0);
}

TEST_F(WobTest, FileErrorsEndTheProgramAndAFailedSaveKeepsTheOldFile) {
    const Bytes old = layout_of(numbered_icon());
    fs::create_directory("ro");
    make_file("ro/old.wob", old);
    make_file("old.wob", old);
    // Set only after old.wob is in place: the directory can still be read and entered, but no file
    // can be created in it.
    fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        const char* what;
        std::function<void()> body;
        int error;
    };
    Icon icon;
    // The codes are the DOS ones for file not found (2), path not found (3) and access denied (5),
    // and the Pascal runtime's disk write error (101).
    const std::vector<Case> cases = {
        {"loading a missing file", [&] { qox::wob::Load(icon, "NONE.WOB"); }, 2},
        {"loading from a missing directory", [&] { qox::wob::Load(icon, "NODIR\\A.WOB"); }, 3},
        {"saving into a missing directory", [&] { qox::wob::Save(icon, "NODIR\\A.WOB"); }, 3},
        {"saving into a directory that cannot be written", [&] { qox::wob::Save(icon, "RO\\OLD.WOB"); }, 5},
        {"a save interrupted by a full disk",
         [&] {
             // 500 is below the 1131 bytes of a whole file, so the save fails partway and old.wob
             // must still hold its earlier bytes.
             const qox_test::FileSizeLimit limit(500);
             qox::wob::Save(icon, "OLD.WOB");
         },
         101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.body), c.error);
        EXPECT_EQ(platform::error_code(), c.error);
        EXPECT_EQ(file_bytes("old.wob"), old);
        EXPECT_EQ(file_bytes("ro/old.wob"), old);
        // The two entries are old.wob and ro.
        EXPECT_EQ(entries(), 2u) << "no temporary and no new file are left";
        EXPECT_EQ(dos::open_handles(), 0);
    }
    // Write permission is needed again before the directory's contents can be removed.
    fs::permissions("ro", fs::perms::owner_all);
    EXPECT_EQ(entries("ro"), 1u);
}

// The rescue takes the first name that nothing has, file or directory,
// whatever its case, writes the icon as Save does and replaces nothing.
TEST_F(WobTest, ARescueTakesTheFirstFreeNameAndReplacesNothing) {
    const Bytes other = {1, 2, 3};
    make_file("RESCUE.WOB", other);
    fs::create_directory("rescue1.wob");
    make_file("Rescue2.Wob", other);
    // Links count as taken names: one to nothing, one that leads out of the drive.
    fs::create_symlink("nowhere.wob", "RESCUE3.WOB");
    fs::create_symlink("/etc/hostname", "rescue4.WOB");
    const Icon icon = numbered_icon();
    const qox::wob::Rescued r = qox::wob::SaveRescue(icon);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.name, "RESCUE5.WOB");
    EXPECT_EQ(r.host_path, (fs::current_path() / "RESCUE5.WOB").string());
    EXPECT_EQ(file_bytes("RESCUE5.WOB"), layout_of(icon));
    EXPECT_TRUE(fs::is_symlink("RESCUE3.WOB") && !fs::exists("nowhere.wob"));
    Icon back;
    qox::wob::Load(back, r.name);
    EXPECT_EQ(back, icon);
    EXPECT_EQ(file_bytes("RESCUE.WOB"), other);
    EXPECT_EQ(file_bytes("Rescue2.Wob"), other);
    EXPECT_EQ(entries(), 6u);
    EXPECT_EQ(dos::open_handles(), 0);
}

// Failing, it says why and raises no run-time error: it runs while the
// program ends with its own exit code. Nothing half written is left.
TEST_F(WobTest, AFailedRescueSaysWhyAndEndsNothing) {
    fs::create_directory("ro");
    fs::create_directory("full");
    fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec);
    for (int n = 0; n < qox::wob::kRescueNames; ++n) make_file("full/" + qox::wob::rescue_name(n), Bytes{});
    struct Case {
        const char* dir;
        bool limited;
        std::string name, error;
    };
    const Case cases[] = {
        {"ro", false, "RESCUE.WOB",
         "create RESCUE.WOB: access denied (looked for " + (fs::current_path() / "ro" / "RESCUE.WOB").string() + ")"},
        {"full", false, "", "no free name from RESCUE.WOB to RESCUE99.WOB"},
        {".", true, "RESCUE.WOB", "write RESCUE.WOB: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        ASSERT_EQ(dos::change_dir(c.dir), dos::kOk);
        qox::wob::Rescued r;
        EXPECT_EQ(run([&] {
                      std::optional<qox_test::FileSizeLimit> limit;
                      if (c.limited) limit.emplace(500);
                      r = qox::wob::SaveRescue(numbered_icon());
                  }),
                  0);
        EXPECT_EQ(platform::error_code(), 0);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << r.error;
        EXPECT_EQ(dos::open_handles(), 0);
        ASSERT_EQ(dos::change_dir("\\"), dos::kOk);
    }
    EXPECT_EQ(entries(), 2u) << "only the two directories: nothing half written";
    fs::permissions("ro", fs::perms::owner_all);
    EXPECT_EQ(entries("ro"), 0u);
}

// An icon followed by more bytes loads, however many: nothing after the last
// row is read. A line that does not end within kMostLineBytes is no icon
// file's: refused there, so a huge file without line ends is not read on.
TEST_F(WobTest, WhatFollowsTheRowsIsIgnoredAndALineWithoutEndIsRefused) {
    const Icon icon = numbered_icon();
    const Bytes valid = layout_of(icon);
    const std::size_t most = qox::wob::kMostLineBytes;
    const auto with_header = [&](std::size_t length) {
        Bytes file(length, 'h');
        file.insert(file.end(), valid.begin() + 9, valid.end());  // from the header's CR LF on
        return file;
    };
    struct Case {
        const char* what;
        Bytes file;
        uint64_t sparse_bytes;  // > 0: the file made this long with zero bytes, no line end in them
        int error;
    };
    Bytes followed = valid;
    followed.resize(valid.size() + 200'000, 'x');
    Bytes long_row = valid;
    // Row 0's rest of line, its "|" included, the longest: most bytes.
    long_row.insert(long_row.begin() + 11 + 32, most - 1, 'r');
    const Case cases[] = {
        {"an icon and 200 000 bytes more", followed, 0, 0},
        {"an icon and 5 GB of zero bytes", valid, uint64_t{5} << 30, 0},
        {"a header of the longest length", with_header(most), 0, 0},
        {"a header one byte longer", with_header(most + 1), 0, 100},
        {"a row whose rest is the longest", long_row, 0, 0},
        {"no line end in 5 GB", Bytes{'x'}, uint64_t{5} << 30, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_file("big.wob", c.file);
        if (c.sparse_bytes > 0) fs::resize_file("big.wob", c.sparse_bytes);
        Icon loaded;
        loaded.fill(7);
        EXPECT_EQ(run([&] { qox::wob::Load(loaded, "BIG.WOB"); }), c.error);
        EXPECT_EQ(dos::open_handles(), 0);
        if (c.error == 0) {
            EXPECT_EQ(loaded, icon);
            continue;
        }
        EXPECT_EQ(loaded.at(1, 1), 7) << "the editor's icon untouched";
        EXPECT_EQ(platform::error_cause(), "read BIG.WOB: a line of more than 65536 bytes, which no icon file has (" +
                                               fs::canonical("big.wob").string() + ")");
    }
    fs::remove("big.wob");
}

// Both coordinates run from 1 to 32, so 0 and 33 are the nearest values outside.
TEST(WobIcon, PositionsOutsideTheIconAreRefused) {
    Icon icon;
    EXPECT_THROW(icon.at(0, 1), std::out_of_range);
    EXPECT_THROW(icon.at(33, 1), std::out_of_range);
    EXPECT_THROW(icon.at(1, 0), std::out_of_range);
    EXPECT_THROW(icon.at(1, 33), std::out_of_range);
    icon.at(32, 32) = 5;
    // The const view checks the read-only overload of at as well.
    EXPECT_EQ(std::as_const(icon).at(32, 32), 5);
}

}  // namespace
