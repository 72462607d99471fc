// SPDX-License-Identifier: MIT
#include "tools/command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/files.h"
#include "temp_dir.h"
#include "tools/tpc.h"

namespace qox_tools {
namespace {

namespace fs = std::filesystem;
namespace dos = platform::dos;

// A: holds sample sources with a qox folder, C: an install directory
// LIB\QOX; C: is current.
class CommandTest : public ::testing::Test {
protected:
    // Entering the directory comes first, because the relative paths below, the drive folders "a"
    // and "c" among them, count from the current directory.
    void SetUp() override {
        ASSERT_TRUE(dir_.enter("qox-command"));
        // Each file holds one line made from its own name, so a copy can be traced to its source:
        // FX.PAS holds "unit FX;". The mixed case of the names lets commands typed in another case
        // show that lookups ignore it.
        for (const char* f : {"a/qox/qox.pas", "a/qox/FX.PAS", "a/vesa256.pas", "a/WOBEdit.pas", "a/readme.txt",
                              "c/LIB/keep.pas"})
            write(f, std::string("unit ") + fs::path(f).stem().string() + ";\n");
        fs::create_directories("c/LIB/QOX");
        ::setenv("QOX_DRIVE_A", "a", 1);
        ::setenv("QOX_DRIVE_C", "c", 1);
        ::setenv("QOX_TPC_LOG", (dir_.path() / "tpc.log").c_str(), 1);
        dos::reset();
        err_ = std::tmpfile();
        ASSERT_NE(err_, nullptr);
    }
    // QOX_COMMAND_LOG is set by one test only but cleared here with the rest, so it goes even when
    // that test stops early. The directory is removed last; remove() first steps back to the
    // previous current directory.
    void TearDown() override {
        std::fclose(err_);
        for (const char* v : {"QOX_DRIVE_A", "QOX_DRIVE_C", "QOX_TPC_LOG", "QOX_COMMAND_LOG"}) ::unsetenv(v);
        dos::reset();
        dir_.remove();
    }
    // Missing parent folders are made on the way and an existing file is replaced. Binary mode
    // keeps line ends exactly as given.
    void write(const fs::path& path, const std::string& text) const {
        fs::create_directories((dir_.path() / path).parent_path());
        std::ofstream(dir_.path() / path, std::ios::binary) << text;
    }
    // getline drops each "\n" and the loop puts it back, so a last line without one gains it,
    // while a "\r" stays in the text. A file that cannot be opened gives "", as an empty one does.
    std::string read(const fs::path& path) const {
        std::ifstream in(dir_.path() / path, std::ios::binary);
        std::string text, line;
        while (std::getline(in, line)) text += line + "\n";
        return text;
    }
    // Folders are left out, so QOX never shows up in a listing of LIB. The iterator promises no
    // order, hence the sort; it goes by byte value, which puts "WOBEdit.pas" before "keep.pas".
    std::vector<std::string> files(const fs::path& dir) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path() / dir))
            if (e.is_regular_file()) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // What the last commands wrote to their error stream.
    std::string errors() const {
        // Reading from the start to the end leaves the stream at its end, so the next command's
        // message is appended and messages add up over a test unless the stream is emptied. The
        // int keeps EOF apart from a byte of 0xFF.
        std::rewind(err_);
        std::string text;
        for (int c = std::fgetc(err_); c != EOF; c = std::fgetc(err_)) text += static_cast<char>(c);
        return text;
    }
    int run(const std::string& line) { return run_command_line(line, err_); }

    qox_test::TempDir dir_;
    std::FILE* err_ = nullptr;
};

TEST_F(CommandTest, CopyTakesWildcardsAndDirectories) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(run("Copy A:\\qox\\*.* C:\\LIB\\QOX > NUL"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "> NUL";
    EXPECT_EQ(files("c/LIB/QOX"), (std::vector<std::string>{"FX.PAS", "qox.pas"}));
    EXPECT_EQ(read("c/LIB/QOX/FX.PAS"), "unit FX;\n");

    testing::internal::CaptureStdout();
    // The listing repeats the source directory as typed, doubled backslash included, followed by
    // each name as the host spells it. readme.txt does not match, and the qox folder is not
    // entered.
    EXPECT_EQ(run("copy a:\\\\*.pas  c:\\lib"), 0) << "a doubled \\ and blanks are nothing";
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "a:\\\\WOBEdit.pas\na:\\\\vesa256.pas\n        2 file(s) copied\n");
    EXPECT_EQ(files("c/LIB"), (std::vector<std::string>{"WOBEdit.pas", "keep.pas", "vesa256.pas"}));

    // The lower-case source finds FX.PAS, and a destination that is no directory serves as the new
    // file's name.
    EXPECT_EQ(run("COPY A:\\QOX\\fx.pas C:\\LIB\\QOX\\renamed.pas > nul"), 0);
    EXPECT_EQ(read("c/LIB/QOX/renamed.pas"), "unit FX;\n");
    // The next copy names no destination, so this current directory decides where its files land.
    ASSERT_EQ(dos::change_dir("C:\\LIB\\QOX"), dos::kOk);
    EXPECT_EQ(run("Copy A:\\QOX > NUL"), 0) << "a directory is all its files, into the current directory";
    EXPECT_EQ(run("Copy A:\\*.* C:\\LIB > NUL"), 0) << "what is there already is replaced";
    EXPECT_EQ(errors(), "");
}

// NUL as DOS names it copies to nothing, one file or many, and no host file
// of that name is made; "> NUL" takes the same names. A device this PC lacks
// fails with its DOS error.
TEST_F(CommandTest, CopyToNulCopiesToNothing) {
    testing::internal::CaptureStdout();
    // Three spellings of the device: bare, with a directory and an extension, and in a directory
    // that does not exist. Each copy still lists and counts its files as if they had been written.
    EXPECT_EQ(run("Copy A:\\readme.txt NUL"), 0);
    EXPECT_EQ(run("Copy A:\\qox\\*.* c:\\lib\\nul.txt"), 0);
    EXPECT_EQ(run("Copy A:\\*.pas C:\\NOWHERE\\NUL"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "A:\\readme.txt\n        1 file(s) copied\n"
              "A:\\qox\\FX.PAS\nA:\\qox\\qox.pas\n        2 file(s) copied\n"
              "A:\\WOBEdit.pas\nA:\\vesa256.pas\n        2 file(s) copied\n");
    for (const char* redirect : {"> nul", "> NUL:", "> C:\\LIB\\NUL.LOG"}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(run(std::string("Copy A:\\readme.txt C:\\LIB ") + redirect), 0) << redirect;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << redirect;
    }
    // "> NUL" silences only the standard output; the message still reaches the error stream.
    EXPECT_EQ(run("Copy A:\\readme.txt PRN > NUL"), 1);
    EXPECT_EQ(errors(), "Cannot copy A:\\readme.txt to PRN: DOS error 5\n");
    EXPECT_EQ(files("c"), std::vector<std::string>{});
    // readme.txt comes from the three redirected copies. A NUL name taken for a file would show
    // here as nul.txt or NUL.LOG.
    EXPECT_EQ(files("c/LIB"), (std::vector<std::string>{"keep.pas", "readme.txt"}));

    // NUL as the source reads as an empty file, in any directory; a device
    // this PC lacks cannot be read.
    testing::internal::CaptureStdout();
    EXPECT_EQ(run("Copy NUL C:\\LIB\\EMPTY.TXT"), 0);
    EXPECT_EQ(run("Copy A:\\qox\\nul.wob C:\\LIB\\EMPTY2.TXT"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "NUL\n        1 file(s) copied\nA:\\qox\\nul.wob\n        1 file(s) copied\n");
    EXPECT_EQ(read("c/LIB/EMPTY.TXT"), "");
    EXPECT_EQ(read("c/LIB/EMPTY2.TXT"), "");
    EXPECT_EQ(run("Copy PRN C:\\LIB\\P.TXT > NUL"), 1);
    // The first line is still the message of the copy to PRN above, since the stream was not
    // emptied in between.
    EXPECT_EQ(errors(), "Cannot copy A:\\readme.txt to PRN: DOS error 5\nCannot copy PRN to C:\\LIB\\P.TXT: DOS error 5\n");
}

TEST_F(CommandTest, WildcardsMatchNameAndExtension) {
    // Name and extension are matched apart and without regard to case. "*.*" therefore takes
    // README, which has no extension, while "*" alone asks for an empty extension and refuses
    // QOX.PAS. A "?" may also stand for no character at the end of the name: "QOX?.PAS" takes
    // QOX.PAS.
    const std::vector<std::tuple<const char*, const char*, bool>> cases = {
        {"*.*", "qox.pas", true},       {"*.*", "README", true},         {"*.PAS", "qox.pas", true},
        {"*.PAS", "qox.pas.bak", false}, {"*.PAS", "qox", false},         {"Q*.P?S", "QOX.PAS", true},
        {"?OX.PAS", "QOX.PAS", true},   {"QOX?.PAS", "QOX.PAS", true},   {"QOX.PAS", "qox.pas", true},
        {"QOX.PAS", "QOX.PA", false},   {"*", "QOX.PAS", false},         {"*.", "README", true},
    };
    for (const auto& [pattern, name, expected] : cases)
        EXPECT_EQ(matches_wildcard(pattern, name), expected) << pattern << " " << name;
}

TEST_F(CommandTest, FailuresSayWhatAndEndWithStatusOne) {
    struct Case {
        const char* line;
        const char* message;
    };
    // A missing directory or drive gives "Path not found", a missing file in an existing directory
    // "File not found". Likewise a program that is not there is a bad command, while readme.txt
    // exists but cannot be run and gives a DOS error.
    const std::vector<Case> cases = {
        {"Copy A:\\NONE\\*.* C:\\LIB > NUL", "Path not found - A:\\NONE\\*.*\n"},
        {"Copy A:\\*.XYZ C:\\LIB", "File not found - A:\\*.XYZ\n"},
        {"Copy A:\\missing.pas C:\\LIB", "File not found - A:\\missing.pas\n"},
        {"Copy A:\\*.* C:\\NODIR > NUL", "Path not found - C:\\NODIR\n"},
        {"Copy C:\\LIB\\keep.pas C:\\LIB", "File cannot be copied onto itself - C:\\LIB\\keep.pas\n"},
        {"Copy Q:\\*.* C:\\LIB", "Path not found - Q:\\*.*\n"},
        {"Copy", "Copy needs a source and at most one destination\n"},
        {"Copy A:\\*.* C:\\LIB > out.txt", "Only \"> NUL\" redirection is understood: Copy A:\\*.* C:\\LIB > out.txt\n"},
        {"NOSUCH.EXE /x", "Bad command or file name - NOSUCH.EXE\n"},
        {"A:\\readme.txt", "Cannot run A:\\readme.txt: DOS error 5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Reopening with "w+" empties the stream, so each case sees its own message only.
        ASSERT_NE(std::freopen(nullptr, "w+", err_), nullptr);
        EXPECT_EQ(run(c.line), 1);
        EXPECT_EQ(errors(), c.message);
    }
    EXPECT_EQ(read("c/LIB/keep.pas"), "unit keep;\n") << "not emptied by the copy onto itself";
    // The refused redirection must not leave its target behind.
    EXPECT_FALSE(fs::exists(dir_.path() / "c/out.txt"));
    EXPECT_EQ(run("   "), 0) << "an empty command does nothing";
}

TEST_F(CommandTest, ProgramsRunWithTheirArgumentsAndStatus) {
    EXPECT_EQ(run("/bin/true > NUL"), 0);
    EXPECT_EQ(run("/bin/false"), 1);
    write("c/TP/BIN/SHOW.EXE", "#!/bin/sh\nprintf '%s\\n' \"$# $*\" > \"$SHOW_OUT\"\n");
    // The host runs the script only with execute permission.
    fs::permissions(dir_.path() / "c/TP/BIN/SHOW.EXE", fs::perms::owner_all);
    ::setenv("SHOW_OUT", (dir_.path() / "show.txt").c_str(), 1);
    // The redirection is not handed on and the doubled blanks make no empty arguments, so the
    // script counts 3.
    EXPECT_EQ(run("C:\\TP\\BIN\\SHOW -B  -U.\\QOX .\\vesa256.pas  > NUL"), 0) << ".EXE is tried";
    ::unsetenv("SHOW_OUT");
    EXPECT_EQ(read("show.txt"), "3 -B -U.\\QOX .\\vesa256.pas\n");
}

TEST_F(CommandTest, TheInterpreterTakesSlashCAndOneLine) {
    ::setenv("QOX_COMMAND_LOG", (dir_.path() / "command.log").c_str(), 1);
    // The whole command is one argument after /c. The two calls below fail because one has no
    // command and the other no /c.
    EXPECT_EQ(command_main({"/c", "Copy A:\\qox\\*.* C:\\LIB\\QOX  > NUL"}), 0);
    EXPECT_EQ(command_main({"/C"}), 1);
    EXPECT_EQ(command_main({"Copy", "A:\\*.*", "C:\\LIB"}), 1);
    // Every call is logged on a line of its own with its arguments joined by blanks, the failing
    // ones too.
    EXPECT_EQ(read("command.log"), "/c Copy A:\\qox\\*.* C:\\LIB\\QOX  > NUL\n/C\nCopy A:\\*.* C:\\LIB\n");
    EXPECT_EQ(files("c/LIB/QOX"), (std::vector<std::string>{"FX.PAS", "qox.pas"}));
}

TEST_F(CommandTest, TheStandInCompilerChecksRecordsAndWrites) {
    ASSERT_EQ(run("Copy A:\\*.* C:\\LIB > NUL"), 0);
    write("c/LIB/demo.pas", "program demo;\n");
    ASSERT_EQ(dos::change_dir("C:\\LIB"), dos::kOk);
    testing::internal::CaptureStdout();
    // The source's first word decides what is written: vesa256.pas begins with "unit" and gives a
    // .TPU, demo.pas begins with "program" and gives an .EXE. "demo" also shows that .pas may be
    // left off.
    EXPECT_EQ(tpc_main({"-B", "-U.\\QOX", ".\\vesa256.pas"}), 0);
    EXPECT_EQ(tpc_main({"-B", "demo"}), 0);
    // No calc.pas was ever made, so this call ends with status 1 and reports on standard output,
    // where the capture finds it.
    EXPECT_EQ(tpc_main({"-B", "-U.\\QOX", ".\\qox\\calc.pas"}), 1);
    EXPECT_EQ(tpc_main({"-B"}), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Fatal: File not found (.\\qox\\calc.pas)."), std::string::npos) << out;
    EXPECT_EQ(read("tpc.log"), "-B -U.\\QOX .\\vesa256.pas\n-B demo\n-B -U.\\QOX .\\qox\\calc.pas\n-B\n");
    EXPECT_EQ(read("c/LIB/vesa256.TPU"), "Made by the stand-in compiler from .\\vesa256.pas\r\n");
    EXPECT_TRUE(fs::exists(dir_.path() / "c/LIB/demo.EXE")) << "a program, not a unit";
}

}  // namespace
}  // namespace qox_tools
