// SPDX-License-Identifier: MIT
#include "qox/io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "file_test.h"
#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/dos/runtime.h"
#include "qox/hostile_files.h"

namespace {

namespace fs = std::filesystem;
namespace dos = platform::dos;
using namespace std::string_literals;
using qox::io::IoFile;

// Every test runs in a fresh directory of its own as the current directory.
class IoTest : public qox_test::FileTest {};

// An empty line still writes its two end bytes, and nothing is added at the close.
TEST_F(IoTest, WriteLineEndsWithCarriageReturnAndLineFeed) {
    IoFile file;
    file.SetFileName("OUT.TXT");
    file.OpenWrite();
    file.WriteLine("");
    file.WriteLine("abc");
    file.CloseFile();
    EXPECT_EQ(file_bytes("OUT.TXT"), "\r\n" "abc\r\n");
}

// The 12 special bytes are filled up to 32 with the current size times 37, cut to a byte: the
// first one added is 12 * 37 = 444, stored as 188.
TEST_F(IoTest, HeaderRawBytesAndBarRoundTrip) {
    // The bytes that end lines and text are among the raw ones.
    std::vector<uint8_t> raw = {13, 10, 26, 0, 255, 13, 13, 10, 10, 26, 26, '|'};
    while (raw.size() < 32) raw.push_back(static_cast<uint8_t>(raw.size() * 37));

    IoFile out;
    out.SetFileName("ICON.WOB");
    out.OpenWrite();
    out.WriteLine("WOB header 32x32");
    // WriteChar must pass bytes through unchanged, with no line end added and no special care for
    // 13, 10 or 26.
    for (const uint8_t byte : raw) out.WriteChar(byte);
    out.WriteLine("|");
    out.CloseFile();

    const std::string expected = "WOB header 32x32\r\n" + std::string(raw.begin(), raw.end()) + "|\r\n";
    EXPECT_EQ(file_bytes("ICON.WOB"), expected);

    IoFile in;
    // The other spelling of the name must find the same file.
    in.SetFileName("icon.WOB");
    in.OpenRead();
    EXPECT_EQ(in.ReadLine(), "WOB header 32x32");
    std::vector<uint8_t> read_back;
    // The raw part has to be read by count: it holds 13, 10, 26 and '|' itself, so no byte value
    // could mark its end. ReadLine then goes on right behind the 32nd byte.
    for (int i = 0; i < 32; ++i) read_back.push_back(in.ReadChar());
    EXPECT_EQ(read_back, raw);
    EXPECT_EQ(in.ReadLine(), "|");
    EXPECT_TRUE(in.AtEnd());
    in.CloseFile();
}

// One row: the bytes of a file and the lines that reading it until AtEnd must give.
struct LineCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // read while not AtEnd
};

TEST_F(IoTest, ReadLineSplitsAtCarriageReturnsOnly) {
    // A CR ends a line and takes one LF directly after it along. In "a\r\r\nb" the first CR ends
    // "a" and the second, with its LF, ends an empty line. In "a\n\rb" the LF comes first, so it
    // stays in the line as "a\n". A CR at the very end of the file does not open a further empty
    // line.
    const std::vector<LineCase> cases = {
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"no end on the last line", "one\r\ntwo", {"one", "two"}},
        {"CR alone", "one\rtwo\r", {"one", "two"}},
        {"a lone LF is a character", "a\nb\nc\n", {"a\nb\nc\n"}},
        {"one LF only belongs to the end", "a\r\n\nb\r\n", {"a", "\nb"}},
        {"LF CR", "a\n\rb", {"a\n", "b"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"empty lines", "\r\n\r\n\r\n", {"", "", ""}},
        {"empty file", "", {}},
        {"zero and high bytes", "\0\xff\x80\r\n\x01"s, {"\0\xff\x80"s, "\x01"}},
        {"Ctrl-Z ends the text", "a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},
        {"Ctrl-Z first", "\x1a" "a\r\n", {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        make_file("lines.txt", c.bytes);
        IoFile file;
        file.SetFileName("LINES.TXT");
        file.OpenRead();
        // The loop below takes at most one line more than expected, so an AtEnd that stayed false
        // would show up as a wrong list and not as a test that hangs.
        std::vector<std::string> lines;
        while (!file.AtEnd() && lines.size() <= c.lines.size()) lines.push_back(file.ReadLine());
        EXPECT_EQ(lines, c.lines);
        // line() repeats the last line read, and is empty for a file that gave none.
        EXPECT_EQ(file.line(), lines.empty() ? "" : lines.back());
        EXPECT_EQ(file.ReadLine(), "") << "at the end";
        EXPECT_TRUE(file.AtEnd());
        file.CloseFile();
    }
}

TEST_F(IoTest, CtrlZIsNeverConsumedByReadLineButReadCharTakesIt) {
    // The literal is split because a hex escape takes all hex digits that follow it; "\x1acd"
    // would swallow the c and the d.
    make_file("z.txt", "ab\x1a" "cd\r\nef");
    IoFile file;
    file.SetFileName("z.txt");
    file.OpenRead();
    EXPECT_EQ(file.ReadLine(), "ab");
    // AtEnd speaks of the end of the text: it is true in front of a Ctrl-Z although more bytes
    // follow.
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(file.ReadLine(), "");
    EXPECT_EQ(file.ReadLine(), "");
    EXPECT_TRUE(file.AtEnd()) << "ReadLine stays in front of the Ctrl-Z";
    // ReadChar returns the Ctrl-Z and steps over it, after which the bytes behind it read as
    // ordinary text again.
    EXPECT_EQ(file.ReadChar(), 26);
    EXPECT_FALSE(file.AtEnd());
    EXPECT_EQ(file.ReadLine(), "cd");
    EXPECT_EQ(file.ReadLine(), "ef");
    EXPECT_TRUE(file.AtEnd());
    // The end of the file gives the same 26 as a stored Ctrl-Z, so the value alone does not tell
    // the two apart.
    EXPECT_EQ(file.ReadChar(), 26) << "past the last byte";
    EXPECT_EQ(file.ReadChar(), 26);
    EXPECT_TRUE(file.AtEnd());
    file.CloseFile();
}

TEST_F(IoTest, LongLinesAreCutAndTheRestSkipped) {
    // 300 characters: the a's are what a line keeps, the b's the part that must vanish.
    const std::string long_line = std::string(255, 'a') + std::string(45, 'b');
    make_file("long.txt", long_line + "\r\nnext\r\n" + std::string(255, 'c') + "\r\n" +
                              std::string(280, 'd') + "\x1a" "tail\r\n");
    IoFile file;
    file.SetFileName("long.txt");
    file.OpenRead();
    EXPECT_EQ(file.ReadLine(), std::string(255, 'a'));
    // The 45 b's and their line end went with the first call; left in place, they would be
    // returned here as a line of their own.
    EXPECT_EQ(file.ReadLine(), "next");
    // A line of just the full length must still have its CR LF taken, or the next call would
    // return an empty line.
    EXPECT_EQ(file.ReadLine(), std::string(255, 'c')) << "exactly 255 characters";
    // Of the 280 d's, 25 are skipped in this call, up to the Ctrl-Z but not over it.
    EXPECT_EQ(file.ReadLine(), std::string(255, 'd'));
    EXPECT_TRUE(file.AtEnd()) << "skipping the rest of a line stops at Ctrl-Z";
    EXPECT_EQ(file.ReadChar(), 26);
    EXPECT_EQ(file.ReadLine(), "tail");
    file.CloseFile();
}

// SkipLine ends a line where ReadLine does (CR and one LF taken, Ctrl-Z and
// the file's end left), keeping nothing; a line longer than its bound is
// given up after the bound's bytes.
TEST_F(IoTest, SkipLineEndsWhereReadLineDoesOrGivesUpAtItsBound) {
    make_file("skip.txt", "abc\r\n\nx\r\r\n" "12345\x1a" "tail" "\r\n" "0123456789");
    IoFile file;
    file.SetFileName("skip.txt");
    file.OpenRead();
    // The bound counts the characters before the line end, so a line of exactly 3 passes with a
    // bound of 3, and its CR LF is taken as well.
    EXPECT_TRUE(file.SkipLine(3)) << "three characters, then its end";
    EXPECT_EQ(file.ReadChar(), '\n') << "one LF belongs to a line end, not two";
    // Takes the x and the first CR. The next byte is another CR and not an LF, so it stays and
    // makes the empty line read below.
    EXPECT_TRUE(file.SkipLine(1));
    EXPECT_EQ(file.ReadLine(), "") << "a CR alone ended the line before";
    EXPECT_TRUE(file.SkipLine(5));
    EXPECT_TRUE(file.AtEnd()) << "in front of the Ctrl-Z";
    EXPECT_EQ(file.ReadChar(), 26);
    // Giving up does not go back: "tai" has been consumed, and the next ReadLine starts at the
    // "l".
    EXPECT_FALSE(file.SkipLine(3)) << "tail has four";
    EXPECT_EQ(file.ReadLine(), "l");
    EXPECT_TRUE(file.SkipLine(10)) << "the file's end ends the last line";
    EXPECT_TRUE(file.AtEnd());
    // line() still holds what ReadLine left there, two calls before.
    EXPECT_EQ(file.line(), "l") << "nothing kept";
    file.CloseFile();
}

TEST_F(IoTest, FilesWithoutCarriageReturnsAreOneLine) {
    // Ten lines of 11 bytes and ninety of 12 make 1190 bytes without a single CR.
    std::string text;
    for (int i = 0; i < 100; ++i) text += "key" + std::to_string(i) + "=value\n";
    make_file("unix.ini", text);
    IoFile file;
    file.SetFileName("unix.ini");
    file.OpenRead();
    // The one call keeps 255 bytes and skips the other 935, so the file is at its end directly
    // after it.
    EXPECT_EQ(file.ReadLine(), text.substr(0, 255));
    EXPECT_TRUE(file.AtEnd());
    file.CloseFile();
}

TEST_F(IoTest, HostileFilesStayInBounds) {
    for (const auto& [what, bytes] : qox_test::hostile_files(100000, 12345)) {
        SCOPED_TRACE(what);
        make_file("hostile.bin", bytes);
        IoFile file;
        file.SetFileName("hostile.bin");
        file.OpenRead();
        std::size_t lines = 0;
        // The count bounds the loop. If a ReadLine stopped consuming input, the count would reach
        // one more than the number of bytes and fail the check below.
        while (!file.AtEnd() && lines <= bytes.size()) {
            EXPECT_LE(file.ReadLine().size(), qox::io::kMaxLineLength);
            ++lines;
        }
        EXPECT_LE(lines, bytes.size()) << "every line consumes input";
        // ReadChar goes on over every Ctrl-Z up to the real end, and no further.
        for (std::size_t i = 0; i <= bytes.size(); ++i) file.ReadChar();
        // The loop above makes one read more than the file has bytes, which passes the real end
        // from wherever the line reading stopped, even if each byte left is a Ctrl-Z.
        EXPECT_TRUE(file.AtEnd());
        EXPECT_EQ(file.ReadChar(), 26);
        file.CloseFile();
    }
}

TEST_F(IoTest, BytesRoundTripAcrossTheBuffer) {
    std::vector<uint8_t> bytes(1000);
    // The term i / 256 shifts each block of 256 by one: byte 0 is 0 while byte 256 is 1. Without
    // it all blocks would be alike, and one written twice or out of order would go unseen.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);

    IoFile file;
    file.SetFileName("data.bin");
    file.OpenWrite();
    for (const uint8_t byte : bytes) file.WriteChar(byte);
    file.CloseFile();
    // Checked on disk before reading back, so that an error made the same way in both directions
    // cannot cancel out.
    EXPECT_EQ(file_bytes("data.bin"), std::string(bytes.begin(), bytes.end()));

    file.OpenRead();
    for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(file.ReadChar(), bytes[i]) << i;
    EXPECT_TRUE(file.AtEnd());
    file.CloseFile();
}

TEST_F(IoTest, NamesAreCutWhenStoredAndWhenOpened) {
    IoFile file;
    // The first of two cuts: a name is stored with at most 100 characters.
    file.SetFileName(std::string(150, 'n'));
    EXPECT_EQ(file.name(), std::string(100, 'n'));

    // The second cut: opening uses the first 79 characters of the stored name. Here 90 are stored,
    // 79 and the 11 of "IGNORED.TXT", and the file named by the 79 alone is found.
    const std::string dos_name(79, 'f');
    make_file(dos_name, "found\r\n");
    file.SetFileName(dos_name + "IGNORED.TXT");
    EXPECT_EQ(file.name().size(), 90u);
    file.OpenRead();
    EXPECT_EQ(file.ReadLine(), "found");
    file.CloseFile();

    file.SetFileName(std::string(79, 'g') + "IGNORED.TXT");
    // Creating a file cuts its name in the same way as opening one.
    file.OpenWrite();
    file.WriteLine("made");
    file.CloseFile();
    EXPECT_EQ(file_bytes(std::string(79, 'g')), "made\r\n");

    // A zero byte ends a DOS name.
    file.SetFileName("short\0.txt"s);
    // The s suffix on the name keeps its zero byte and the text behind it; a plain literal would
    // have ended there and left nothing to test.
    file.OpenWrite();
    file.CloseFile();
    EXPECT_TRUE(fs::exists("short"));
}

TEST_F(IoTest, OpeningAgainClosesTheFileHeldBefore) {
    IoFile file;
    file.SetFileName("first.txt");
    file.OpenWrite();
    file.WriteLine("kept");
    // A new name leaves the open file alone: it takes effect at the next open, and the line still
    // in the buffer belongs to first.txt.
    file.SetFileName("second.txt");
    file.OpenWrite();
    EXPECT_EQ(dos::open_handles(), 1);
    EXPECT_EQ(file_bytes("first.txt"), "kept\r\n") << "the buffered line was written out";

    file.SetFileName("first.txt");
    // More opens than there are handles, without a close in between: an open that kept the former
    // handle would run out of them.
    for (int i = 0; i < 3 * dos::kMaxHandles; ++i) file.OpenRead();
    EXPECT_EQ(dos::open_handles(), 1);
    // The last open starts again at the first byte.
    EXPECT_EQ(file.ReadLine(), "kept");
    file.CloseFile();
    EXPECT_EQ(dos::open_handles(), 0);
}

TEST_F(IoTest, ARecordGoingOutOfScopeWritesAndClosesItsFile) {
    {
        // The inner block ends the life of the record without CloseFile, so writing out the buffer
        // and closing are left to its destructor.
        IoFile file;
        file.SetFileName("scoped.txt");
        file.OpenWrite();
        file.WriteLine("unclosed");
    }
    EXPECT_EQ(dos::open_handles(), 0);
    EXPECT_EQ(file_bytes("scoped.txt"), "unclosed\r\n");
}

// One row: what is done with a fresh record, and the run-time error it must stop the program with.
struct ErrorCase {
    const char* what;
    std::function<void(IoFile&)> body;
    int error;
};

TEST_F(IoTest, FailuresEndTheProgramWithTheirRunTimeError) {
    make_file("exists.txt", "line\r\n");
    make_file("locked.txt", "keep");
    fs::permissions("locked.txt", fs::perms::owner_read);
    // Builds the body of a case from a name. The pointer is copied into the lambda, which is
    // enough because the names passed are string literals and live as long as the program.
    const auto open_read = [](const char* name) {
        return [name](IoFile& f) {
            f.SetFileName(name);
            f.OpenRead();
        };
    };
    const auto open_write = [](const char* name) {
        return [name](IoFile& f) {
            f.SetFileName(name);
            f.OpenWrite();
        };
    };
    // Errors 2 to 5 come from opening or creating, 100 and 101 from reading and writing the
    // device. A record in the wrong state gives 103 for a close, 104 for a read and 105 for a
    // write.
    const std::vector<ErrorCase> cases = {
        {"missing file", open_read("MISSING.TXT"), 2},
        {"missing path on open", open_read("NODIR\\FILE.TXT"), 3},
        {"missing path on create", open_write("NODIR\\FILE.TXT"), 3},
        {"empty name", open_read(""), 3},
        {"no free handle",
         [](IoFile& f) {
             dos::Handle h;
             // Takes handles until an open fails. They belong to no record, so nothing gives them
             // back when the case ends.
             while (dos::open("exists.txt", dos::OpenMode::kRead, h) == dos::kOk) {
             }
             f.SetFileName("exists.txt");
             f.OpenRead();
         },
         4},
        {"creating over a read-only file", open_write("LOCKED.TXT"), 5},
        {"creating over a directory", open_write("."), 5},
        {"read error from the device",
         [](IoFile& f) {
             // The host's devices, reached through drives of their own.
             ASSERT_TRUE(dos::map_drive('P', "/proc"));
             // The process's own memory file opens without trouble, but a read at its start, where
             // no memory is mapped, fails, so the error comes from the read and not from the open.
             f.SetFileName("P:\\self\\mem");
             f.OpenRead();
             f.ReadChar();
         },
         100},
        {"write error at close",
         [](IoFile& f) {
             // A full disk: no file may grow.
             const qox_test::FileSizeLimit full(0);
             f.SetFileName("full.txt");
             f.OpenWrite();
             // Six bytes with the line end, which stay in the buffer; the write that fails is the
             // one CloseFile makes.
             f.WriteLine("lost");
             f.CloseFile();
         },
         101},
        {"write error the host reports only at the close",
         [](IoFile& f) {
             f.SetFileName("late.txt");
             f.OpenWrite();  // nothing buffered: the close is the file's last word
             ASSERT_TRUE(close_behind_the_back("late.txt"));
             f.CloseFile();
         },
         101},
        {"write error when the buffer fills",
         [](IoFile& f) {
             const qox_test::FileSizeLimit full(0);
             f.SetFileName("full.txt");
             f.OpenWrite();
             // By the 129th character the full buffer must have been written out, so the error
             // comes from a WriteChar, without any close.
             for (int i = 0; i < 129; ++i) f.WriteChar('x');
             ADD_FAILURE() << "not reached";
         },
         101},
        {"close of a file never opened", [](IoFile& f) { f.CloseFile(); }, 103},
        {"second close",
         [](IoFile& f) {
             f.SetFileName("exists.txt");
             f.OpenRead();
             f.CloseFile();
             f.CloseFile();
         },
         103},
        {"ReadChar of a closed file", [](IoFile& f) { f.ReadChar(); }, 104},
        {"AtEnd of a closed file", [](IoFile& f) { f.AtEnd(); }, 104},
        {"ReadLine of a file open for writing",
         [](IoFile& f) {
             f.SetFileName("new.txt");
             f.OpenWrite();
             // A file open the wrong way round counts like one that is closed: reading gives 104
             // here, and writing to a file open for reading gives 105.
             f.ReadLine();
         },
         104},
        {"WriteChar of a closed file", [](IoFile& f) { f.WriteChar('x'); }, 105},
        {"WriteLine of a file open for reading",
         [](IoFile& f) {
             f.SetFileName("exists.txt");
             f.OpenRead();
             f.WriteLine("x");
         },
         105},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with all handles free, which the case after the one that used them up
        // depends on.
        dos::reset();
        platform::console::begin_capture();
        const int code = platform::run_program([&] {
            // The record lives inside the program body, so its file must be closed by the time
            // run_program returns, even when an error cut the body short.
            IoFile file;
            c.body(file);
        });
        const std::string message = platform::console::end_capture();
        EXPECT_EQ(code, c.error);
        EXPECT_EQ(platform::error_code(), c.error);
        EXPECT_TRUE(std::regex_match(
            message, std::regex("Runtime error " + std::to_string(c.error) + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
            << message;
        // That one case holds its handles on purpose, outside any record, so the count says
        // nothing about the record there.
        if (c.error != platform::kErrTooManyOpenFiles) {
            EXPECT_EQ(dos::open_handles(), 0) << "no handle is left behind";
        }
        EXPECT_FALSE(platform::error_cause().empty()) << "every error of a file names its cause";
    }
    // The refused creation must not have emptied the file first.
    EXPECT_EQ(file_bytes("locked.txt"), "keep");
}

TEST_F(IoTest, OpenReplacePutsTheNewFileInPlaceOnlyAtCloseFile) {
    make_file("icon.wob", "old");
    IoFile file;
    file.SetFileName("ICON.WOB");
    file.OpenReplace();
    // 300 characters are more than the buffer holds, so part of them is already written out, and
    // still the old contents must be there under the name.
    for (int i = 0; i < 300; ++i) file.WriteChar(static_cast<uint8_t>(i));
    EXPECT_EQ(file_bytes("icon.wob"), "old");
    file.CloseFile();
    ASSERT_EQ(fs::file_size("icon.wob"), 300u);
    // The byte at 299 was written as 299 - 256 = 43, which shows that the last part of the buffer
    // arrived too.
    EXPECT_EQ(static_cast<uint8_t>(file_bytes("icon.wob")[299]), 299 % 256);
    // One entry in the directory means that the new file took the place of the old one despite the
    // other spelling, and that no temporary stayed beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator{}), 1);
    EXPECT_EQ(dos::open_handles(), 0);
}

// Every way a replacing save can fail keeps the old file byte for byte and
// leaves no temporary, while the program still stops with its error.
TEST_F(IoTest, AFailedReplacingSaveLeavesTheOldFileWhole) {
    const std::string old = "32x32x256\r\n" + std::string(200, '\x1a');
    fs::create_directory("ro");
    make_file("ro/icon.wob", old);
    make_file("icon.wob", old);
    // The directory can be entered and read but takes no new entries, so a replacing save cannot
    // make its temporary there.
    fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec);
    const auto replace = [](const char* name) {
        return [name](IoFile& f) {
            f.SetFileName(name);
            f.OpenReplace();
        };
    };
    const std::vector<ErrorCase> cases = {
        {"a directory that cannot be written", replace("RO\\ICON.WOB"), 5},
        {"a full disk as the buffer fills",
         [&](IoFile& f) {
             replace("icon.wob")(f);
             // The limit comes after the open, so that opening succeeds. 1131 characters overflow
             // the buffer several times, and the error arises while they are still being written.
             const qox_test::FileSizeLimit limit(100);
             for (int i = 0; i < 1131; ++i) f.WriteChar('n');
         },
         101},
        {"a full disk at CloseFile",
         [&](IoFile& f) {
             replace("icon.wob")(f);
             for (int i = 0; i < 100; ++i) f.WriteChar('n');
             // The 100 characters are still in the buffer when the limit of 50 comes into force,
             // so it is CloseFile that fails, before the old file is replaced.
             const qox_test::FileSizeLimit limit(50);
             f.CloseFile();
         },
         101},
        {"another run-time error before CloseFile",
         [&](IoFile& f) {
             replace("icon.wob")(f);
             f.WriteLine("new");
             // Reading a file open for writing stops the program for a reason that has nothing to
             // do with the disk. The half-made file must be thrown away here as well, not put in
             // place.
             f.ReadChar();
         },
         104},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        platform::console::begin_capture();
        const int code = platform::run_program([&] {
            IoFile file;
            c.body(file);
        });
        platform::console::end_capture();
        EXPECT_EQ(code, c.error);
        EXPECT_EQ(file_bytes("icon.wob"), old);
        EXPECT_EQ(file_bytes("ro/icon.wob"), old);
        // The two entries are icon.wob and the directory ro.
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator{}), 2) << "no temporary is left";
        EXPECT_EQ(dos::open_handles(), 0);
    }
    // Clearing a directory needs write permission on it, so this must be undone before the test's
    // files can be removed.
    fs::permissions("ro", fs::perms::owner_all);
    // Just the old icon is left in ro; a temporary would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator("ro"), fs::directory_iterator{}), 1);
}

}  // namespace
