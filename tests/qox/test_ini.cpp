// SPDX-License-Identifier: MIT
#include "qox/ini.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "file_test.h"
#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/dos/runtime.h"
#include "qox/hostile_files.h"

namespace {

namespace fs = std::filesystem;
namespace dos = platform::dos;
using namespace std::string_literals;
using qox::ini::IniFile;

// Every test runs in a fresh directory of its own as the current directory.
class IniTest : public qox_test::FileTest {
protected:
    // The value of key in a file holding bytes, through a fresh reader.
    static std::string lookup(const std::string& bytes, const std::string& key, char separator = '=') {
        // The file is made in lower case and opened in upper case, so each lookup also depends on
        // names being matched without regard to case.
        make_file("theme.ini", bytes);
        IniFile file;
        file.Init("THEME.INI");
        std::string value = file.ReadString(key, separator);
        // Counted before Done, so that a handle closed there cannot hide one that ReadString left
        // open.
        EXPECT_EQ(dos::open_handles(), 0) << "the file is closed before ReadString returns";
        file.Done();
        return value;
    }
};

// One row of the table: the file's bytes, the key asked for and the value expected, where an empty
// value also stands for a key not found.
struct LookupCase {
    const char* what;
    std::string bytes;
    std::string key;
    std::string value;
    char separator = '=';
};

TEST_F(IniTest, KeysMatchTheWholeTextBeforeASeparator) {
    // With "K=" in front, 253 characters fill a line to exactly 255, so the "tail" behind them is
    // lost.
    const std::string long_value(253, 'v');
    // A key matches when it equals the text before any one separator of a line, so "a=b=c" answers
    // both "a" and "a=b". The line "K=1" has no separator after "K=1", which is why the key "K=1"
    // gets its 2 from the next line. In the last row 250 line feeds and "K=" use up 252 of the 255
    // characters, leaving "123" of the value.
    const std::vector<LookupCase> cases = {
        {"plain entry", "BKColor=7\r\n", "BKColor", "7"},
        {"other lines around it", "A=1\r\nBKColor=7\r\nB=2\r\n", "BKColor", "7"},
        {"last line without an end", "A=1\r\nBKColor=7", "BKColor", "7"},
        {"blank before the separator", "BKColor = 7\r\n", "BKColor", ""},
        {"the blank belongs to the key", "BKColor = 7\r\n", "BKColor ", " 7"},
        {"case matters", "bkcolor=7\r\n", "BKColor", ""},
        {"a prefix of the key text is no match", "BKColor=7\r\n", "BK", ""},
        {"first separator", "a=b=c\r\n", "a", "b=c"},
        {"earlier separators belong to the key", "a=b=c\r\n", "a=b", "c"},
        {"no separator after the key", "a=b=c\r\n", "a=b=c", ""},
        {"empty value", "Res=\r\n", "Res", ""},
        {"trailing blank kept", "BKColor=7 \r\n", "BKColor", "7 "},
        {"empty key", "=5\r\n", "", "5"},
        {"empty key needs a leading separator", "A=5\r\n", "", ""},
        {"comment", "#BKColor=7\r\n", "BKColor", ""},
        {"comment line as a key", "#BKColor=7\r\n", "#BKColor", ""},
        {"comment then entry", "#BKColor=7\r\nBKColor=8\r\n", "BKColor", "8"},
        {"indented hash is no comment", " #A=1\r\n", " #A", "1"},
        {"empty lines skipped", "\r\n\r\n\r\nK=1\r\n", "K", "1"},
        {"first line wins", "K=1\r\nK=2\r\n", "K", "1"},
        {"first match wins on a line", "K=1\r\nK=1=2\r\n", "K=1", "2"},
        {"no sections", "[Main]\r\nK=1\r\n[Other]\r\nK=2\r\n", "K", "1"},
        {"a section header is just a line", "[Main]\r\n", "[Main]", ""},
        {"other separator", "K:v=w\r\n", "K", "v=w", ':'},
        {"the separator is a parameter", "K:v=w\r\n", "K:v", "w", '='},
        {"key after Ctrl-Z", "A=1\r\n\x1aK=2\r\n", "K", ""},
        {"Ctrl-Z inside a value", "K=ab\x1a" "cd\r\nM=1\r\n", "K", "ab"},
        {"nothing after a Ctrl-Z", "K=ab\x1a" "cd\r\nM=1\r\n", "M", ""},
        {"lone LF is part of the value", "K=a\nb\r\n", "K", "a\nb"},
        {"LF line ends make one line", "A=1\nB=2\n", "A", "1\nB=2\n"},
        {"LF line ends hide later keys", "A=1\nB=2\n", "B", ""},
        {"CR alone ends a line", "A=1\rB=2\r", "B", "2"},
        {"binary bytes", "\0\xff=\x80\x01\r\n"s, "\0\xff"s, "\x80\x01"},
        {"empty file", "", "K", ""},
        {"value cut at 255 characters", "K=" + long_value + "tail\r\n", "K", long_value},
        {"separator beyond 255 characters", std::string(260, 'x') + "=1\r\n", std::string(260, 'x'), ""},
        {"the line after a long line", std::string(300, 'x') + "\r\nK=1\r\n", "K", "1"},
        {"LF-only file cut at 255", std::string(250, '\n') + "K=123456\n", std::string(250, '\n') + "K", "123"},
    };
    for (const LookupCase& c : cases) {
        // Names the row in a failure message, as the bytes alone would be hard to tell apart.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lookup(c.bytes, c.key, c.separator), c.value);
    }
}

TEST_F(IniTest, EveryLookupReadsTheFileAgainAndClosesIt) {
    make_file("theme.ini", "A=1\r\nB=2\r\n");
    IniFile file;
    file.Init("theme.ini");
    // Three times as many lookups as there are handles: one left open per call would soon exhaust
    // them. Even rounds ask for a missing key and odd ones for a key that is there, so both ways
    // out of the search are covered.
    for (int i = 0; i < 3 * dos::kMaxHandles; ++i) {
        ASSERT_EQ(file.ReadString(i % 2 ? "A" : "missing", '='), i % 2 ? "1" : "");
        ASSERT_EQ(dos::open_handles(), 0);
    }
    // The same reader sees the new contents without another Init, and B, which it could have found
    // before, is gone.
    make_file("theme.ini", "A=changed\r\n");
    EXPECT_EQ(file.ReadString("A", '='), "changed") << "nothing is cached";
    EXPECT_EQ(file.ReadString("B", '='), "");
    file.Done();
}

TEST_F(IniTest, InitStoresTheNameAndDoneClearsIt) {
    IniFile file;
    // A name longer than 100 characters is cut without an error. The file does not exist, which
    // Init cannot notice because it leaves the opening to the lookups.
    file.Init(std::string(120, 'n'));
    EXPECT_EQ(file.name(), std::string(100, 'n'));
    EXPECT_EQ(dos::open_handles(), 0) << "Init opens nothing";
    file.Done();
    EXPECT_EQ(file.name(), "");

    make_file("colors.cfg", "Res=2\r\n");
    // A reader can be used again after Done by giving it a new name.
    file.Init("COLORS.CFG");
    EXPECT_EQ(file.ReadInt("Res", '='), 2);
    file.Done();
}

// The expected value is 16 bits wide, as that is what is left of a number after conversion.
struct IntCase {
    std::string text;
    int16_t value;
};

TEST_F(IniTest, IntegerConversion) {
    // Conversion has two stages. The text must first be a number within the signed 32-bit range,
    // else the result is 0; then the low 16 bits are kept as a signed value. So 65537 gives 1 and
    // 32768 gives -32768, but $FFFFFFFF gives 0 and not -1, because it fails the first stage.
    // Blanks may lead, a sign goes before the $, and a tab or a trailing blank makes the text no
    // number.
    const std::vector<IntCase> cases = {
        {"7", 7},
        {"0", 0},
        {"00000000000000000000012", 12},
        {"+5", 5},
        {"-1", -1},
        {"   -12", -12},
        {"$1F", 31},
        {"$1f", 31},
        {"+$10", 16},
        {"-$10", -16},
        {"$0000000000FF", 255},
        {"32767", 32767},
        {"32768", -32768},
        {"65535", -1},
        {"65536", 0},
        {"65537", 1},
        {"-32769", 32767},
        {"2147483647", -1},
        {"-2147483648", 0},
        {"-2147483647", 1},
        {"$7FFFFFFF", -1},
        {"-$7FFFFFFF", 1},
        // Outside the signed 32-bit range.
        {"2147483649", 0},
        {"-2147483649", 0},
        {"$80000001", 0},
        {"$FFFFFFFF", 0},
        {"99999999999999999999999", 0},
        {"$" + std::string(200, 'F'), 0},
        // Not a number.
        {"", 0},
        {" ", 0},
        {"+", 0},
        {"-", 0},
        {"$", 0},
        {"-$", 0},
        {"7a", 0},
        {"7 ", 0},
        {"1 2", 0},
        {"\t5", 0},
        {"- 5", 0},
        {"--5", 0},
        {"5-", 0},
        {"$G", 0},
        {"$ 1", 0},
        {"0x10", 0},
        {"1F", 0},
        {"+-1", 0},
        {"\0" "5"s, 0},
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(qox::ini::integer_value(c.text), c.value) << '"' << c.text << '"';
    }
}

// find tells the empty value of a key that is there from a key that no
// line matches; ReadString gives the empty text for both.
TEST_F(IniTest, FindTellsAnEmptyValueFromAMissingKey) {
    make_file("theme.ini", "Res=\r\n#Wall=x\r\nBKColor=7\r\n");
    IniFile file;
    file.Init("theme.ini");
    // An optional holding "" is not equal to nullopt, so this line and the one for Missing
    // together pin down the difference.
    EXPECT_EQ(file.find("Res", '='), std::optional<std::string>(""));
    EXPECT_EQ(file.find("BKColor", '='), std::optional<std::string>("7"));
    // The line starting with # is a comment, so Wall counts as missing even though its text is in
    // the file.
    EXPECT_EQ(file.find("Wall", '='), std::nullopt);
    EXPECT_EQ(file.find("Missing", '='), std::nullopt);
    EXPECT_EQ(dos::open_handles(), 0);
    file.Done();
}

// The number form alone, before ReadInt keeps its low 16 bits: a number
// whose low bits are 0 is still a number, one out of range is none.
TEST_F(IniTest, NumberValueTellsANumberFromOtherText) {
    struct NumberCase {
        std::string text;
        std::optional<int32_t> value;
    };
    // The range is lopsided: -2147483648 is still a number while 2147483648 is none. 65536 comes
    // back whole here, though its low 16 bits would make it 0.
    const NumberCase cases[] = {
        {"65536", 65536},
        {"0", 0},
        {" -$10", -16},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"7a", std::nullopt},
        {"", std::nullopt},
        {"5 ", std::nullopt},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(qox::ini::number_value(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST_F(IniTest, ReadIntConvertsTheValueAsWritten) {
    make_file("theme.ini",
              "Res=\r\nBKColor=7 \r\nTXColor= 7\r\nTBColor=$1F\r\nX=-1\r\nY=65535\r\nZ=7a\r\nW = 3\r\n");
    IniFile file;
    file.Init("theme.ini");
    EXPECT_EQ(file.ReadInt("Res", '='), 0);
    EXPECT_EQ(file.ReadInt("BKColor", '='), 0) << "a trailing blank spoils the number";
    EXPECT_EQ(file.ReadInt("TXColor", '='), 7) << "leading blanks are skipped";
    EXPECT_EQ(file.ReadInt("TBColor", '='), 31);
    EXPECT_EQ(file.ReadInt("X", '='), -1);
    // 65535 has the same low 16 bits as -1, so X and Y read alike.
    EXPECT_EQ(file.ReadInt("Y", '='), -1);
    EXPECT_EQ(file.ReadInt("Z", '='), 0);
    // The key in the file is "W " with its blank, so "W" is not found, and a missing key converts
    // like an empty value.
    EXPECT_EQ(file.ReadInt("W", '='), 0);
    EXPECT_EQ(file.ReadInt("missing", '='), 0);
    file.Done();
}

TEST_F(IniTest, HostileFilesGiveBoundedValues) {
    std::vector<qox_test::HostileFile> files = qox_test::hostile_files(200000, 99);
    // The value alone is 1048576 characters, far beyond what a line keeps, and there is no line
    // end to stop at.
    files.push_back({"one line of a megabyte", "K=" + std::string(1 << 20, 'v')});
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        // The empty key matches a line that starts with the separator, "==" needs three in a row,
        // and the key of 300 is longer than a line can be after the cut.
        for (const std::string& key : {"K"s, ""s, "=="s, std::string(300, '=')}) {
            EXPECT_LE(lookup(bytes, key).size(), qox::io::kMaxLineLength);
        }
    }
    // The line is cut to 255 characters. The empty key uses up one separator and leaves 254; "=="
    // uses up two and the separator after it, leaving 252.
    EXPECT_EQ(lookup(std::string(100000, '='), ""), std::string(254, '='));
    EXPECT_EQ(lookup(std::string(100000, '='), "=="), std::string(252, '='));
}

TEST_F(IniTest, AMissingFileEndsTheProgram) {
    // A missing file in a directory that exists is error 2; a directory that is itself missing is
    // error 3.
    const std::vector<std::pair<std::string, int>> cases = {{"theme.ini", 2}, {"nodir\\theme.ini", 3}};
    for (const auto& [name, error] : cases) {
        SCOPED_TRACE(name);
        platform::console::begin_capture();
        // The init-capture is there because C++17 does not let a lambda capture a structured
        // binding directly. run_program hands back the number of the run-time error as the exit
        // code.
        const int code = platform::run_program([&name = name] {
            IniFile file;
            file.Init(name);
            // Init opens nothing, so it is this lookup that must stop the program, before the line
            // after it runs.
            file.ReadInt("Res", '=');
            ADD_FAILURE() << "not reached";
        });
        const std::string message = platform::console::end_capture();
        EXPECT_EQ(code, error);
        // The error number must match exactly, while the address may be any two groups of four
        // upper-case hex digits.
        EXPECT_TRUE(std::regex_match(
            message, std::regex("Runtime error " + std::to_string(error) + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
            << message;
        EXPECT_EQ(dos::open_handles(), 0);
    }
}

}  // namespace
