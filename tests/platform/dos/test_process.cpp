// SPDX-License-Identifier: MIT
#include "platform/dos/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Drive C: in a directory of the test's own, with a program that writes
// what it was given: its argument count and arguments, its directory and
// the drives it was told, a line each.
class DosProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.enter("qox-process"));
        fs::create_directories("c/lib");
        fs::create_directories("a");
        std::ofstream("c/SHOWARGS") << "#!/bin/sh\n"
                                       "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd;\n"
                                       "  echo \"$QOX_DRIVE_A\"; echo \"$QOX_CURRENT_DRIVE\"; } > \"$ARGS_OUT\"\n"
                                       "exit 7\n";
        fs::permissions("c/SHOWARGS", fs::perms::owner_all);
        std::ofstream("c/plain.txt") << "no program\n";
        fs::permissions("c/plain.txt", fs::perms::owner_all);
        ::setenv("QOX_DRIVE_C", "c", 1);
        ::setenv("QOX_DRIVE_A", "a", 1);
        ::setenv("QOX_DRIVE_B", "/", 1);  // given to the program, then dropped by its own map
        ::setenv("ARGS_OUT", (dir_.path() / "args.txt").c_str(), 1);
        dos::reset();
        ASSERT_TRUE(dos::map_drive('B', ""));
    }
    void TearDown() override {
        for (const char* v : {"QOX_DRIVE_C", "QOX_DRIVE_A", "QOX_DRIVE_B", "ARGS_OUT"}) ::unsetenv(v);
        dos::reset();
        dir_.remove();
    }
    std::vector<std::string> lines(const char* name) const {
        std::ifstream in(dir_.path() / name);
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);) all.push_back(line);
        return all;
    }
    qox_test::TempDir dir_;
};

TEST_F(DosProcessTest, TheProgramGetsItsArgumentsDrivesAndDirectory) {
    ASSERT_EQ(dos::change_dir("C:\\LIB"), dos::kOk);
    const std::string line = "Copy A:\\qox\\*.* C:\\LIB\\QOX  > NUL";
    EXPECT_EQ(dos::execute("\\showargs", {"/C", line}), dos::kOk);
    EXPECT_EQ(dos::last_exit_code(), 7);
    const std::string c = fs::canonical(dir_.path() / "c").string();
    EXPECT_EQ(lines("args.txt"), (std::vector<std::string>{"2", "/C", line, c + "/lib",
                                                            fs::canonical(dir_.path() / "a").string(), "C"}))
        << "two arguments, blanks kept; started in C:\\LIB; told A: and not the B: dropped";

    EXPECT_EQ(dos::execute((fs::canonical(dir_.path()) / "c/SHOWARGS").string(), {}), dos::kOk)
        << "an absolute host path";
    EXPECT_EQ(lines("args.txt").front(), "0");
    EXPECT_EQ(dos::execute("/bin/sh", {"-c", "exit 0"}), dos::kOk);
    EXPECT_EQ(dos::last_exit_code(), 0);
    EXPECT_EQ(dos::get_env("ARGS_OUT"), (dir_.path() / "args.txt").string());
    EXPECT_EQ(dos::get_env("QOX_NOT_SET_ANYWHERE"), "");
}

// The programs ignore SIGXFSZ, so that a file size limit fails a write;
// the programs they start get the signal's default again.
TEST_F(DosProcessTest, AChildHasTheFileSizeSignalsDefault) {
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // The child's mask of ignored signals, bit 24 being SIGXFSZ (25).
    EXPECT_EQ(dos::execute("/bin/sh", {"-c", "grep SigIgn /proc/self/status > \"$ARGS_OUT\""}), dos::kOk);
    std::signal(SIGXFSZ, previous);
    const std::vector<std::string> status = lines("args.txt");
    ASSERT_EQ(status.size(), 1u);
    const unsigned long long ignored = std::stoull(status[0].substr(status[0].find_first_not_of("SigIgn:\t ")), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << status[0];
}

TEST_F(DosProcessTest, ProgramsThatCannotStartGiveTheSystemsError) {
    struct Case {
        const char* program;
        dos::Error error;
    };
    const std::vector<Case> cases = {
        {"C:\\COMMAND.COM", dos::kFileNotFound},
        {"", dos::kFileNotFound},
        {"/no/such/program", dos::kFileNotFound},
        {"C:\\NODIR\\COMMAND.COM", dos::kPathNotFound},
        {"Q:\\COMMAND.COM", dos::kPathNotFound},
        {"C:\\LIB", dos::kAccessDenied},
        {"C:\\PLAIN.TXT", dos::kBadFormat},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.program);
        EXPECT_EQ(dos::execute(k.program, {"/C", "Copy"}), k.error);
    }
    EXPECT_FALSE(fs::exists(dir_.path() / "args.txt"));
}

// A program registered under its DOS name runs in this process, where its
// file is; what it changes of the directories is undone as a child's would
// be; a name without a file still fails as it would.
TEST_F(DosProcessTest, ARegisteredProgramRunsInThisProcessAndLeavesTheDirectoriesAsTheyWere) {
    std::vector<std::string> seen;
    std::string dir_inside;
    dos::register_program("c:\\plain.txt", [&](const std::vector<std::string>& arguments) {
        seen = arguments;
        EXPECT_EQ(dos::change_dir("A:\\"), dos::kOk);
        EXPECT_EQ(dos::current_dir(0, dir_inside), dos::kOk);
        EXPECT_EQ(dos::change_dir("C:\\"), dos::kOk);
        EXPECT_EQ(dos::change_dir("A:\\"), dos::kOk);
        return 0x1FE;
    });
    dos::register_program("C:\\COMMAND.COM", [](const std::vector<std::string>&) { return 0; });
    ASSERT_EQ(dos::change_dir("C:\\LIB"), dos::kOk);

    EXPECT_EQ(dos::execute("\\PLAIN.TXT", {"/C", "Copy X Y"}), dos::kOk) << "the registered one, not the file";
    EXPECT_EQ(seen, (std::vector<std::string>{"/C", "Copy X Y"}));
    EXPECT_EQ(dir_inside, "A:\\");
    EXPECT_EQ(dos::last_exit_code(), 0xFE) << "a status keeps its low byte";
    std::string dir;
    ASSERT_EQ(dos::current_dir(0, dir), dos::kOk);
    EXPECT_EQ(dir, "C:\\lib") << "the current drive and its directory as before";
    ASSERT_EQ(dos::current_dir('A', dir), dos::kOk);
    EXPECT_EQ(dir, "A:\\");
    EXPECT_EQ(fs::current_path(), fs::canonical(dir_.path() / "c/lib"));

    EXPECT_EQ(dos::execute("C:\\COMMAND.COM", {}), dos::kFileNotFound) << "registered, but no such file";
    dos::register_program("C:\\PLAIN.TXT", nullptr);
    EXPECT_EQ(dos::execute("C:\\PLAIN.TXT", {}), dos::kBadFormat) << "removed: the host runs it again";
    dos::register_program("C:\\COMMAND.COM", nullptr);
}

}  // namespace
}  // namespace platform
