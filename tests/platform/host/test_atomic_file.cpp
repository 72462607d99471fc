// SPDX-License-Identifier: MIT
#include "platform/host/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "platform/host/headless/snapshot.h"
#include "platform/dos/files.h"
#include "platform/host/png_io.h"
#include "platform/host/regular_file.h"
#include "temp_dir.h"

namespace platform::host {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) { return qox_test::file_text(p.string()); }

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.enter("qox_atomic")); }
    void TearDown() override { dir_.remove(); }

    // Everything in the directory but the files a test made itself.
    std::vector<std::string> leftovers(const std::vector<std::string>& expected) const {
        std::vector<std::string> extra;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            const std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) extra.push_back(name);
        }
        return extra;
    }

    qox_test::TempDir dir_;
};

TEST_F(AtomicFileTest, CreatesAndReplacesRegularFilesKeepingTheirMode) {
    std::string error;
    ASSERT_TRUE(replace_file("new.bin", bytes_of("first"), error)) << error;
    EXPECT_EQ(slurp("new.bin"), "first");

    fs::permissions("new.bin", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(replace_file("new.bin", bytes_of("second, longer"), error)) << error;
    EXPECT_EQ(slurp("new.bin"), "second, longer");
    EXPECT_EQ(fs::status("new.bin").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Through a symbolic link: the file it names is replaced, the link stays.
    fs::create_directory("real");
    std::ofstream("real/target.bin") << "old";
    fs::create_symlink("real/target.bin", "link.bin");
    ASSERT_TRUE(replace_file("link.bin", bytes_of("through the link"), error)) << error;
    EXPECT_TRUE(fs::is_symlink("link.bin"));
    EXPECT_EQ(slurp("real/target.bin"), "through the link");
    EXPECT_TRUE(leftovers({"new.bin", "real", "link.bin"}).empty());
    EXPECT_EQ(fs::directory_iterator("real")->path().filename(), "target.bin");
}

TEST_F(AtomicFileTest, RefusesWhatIsNotAWritableRegularFileAndLeavesItAlone) {
    fs::create_directory("a_directory");
    std::ofstream("locked.bin") << "keep";
    fs::permissions("locked.bin", fs::perms::owner_read | fs::perms::group_read);
    fs::create_symlink("locked.bin", "to_locked");
    ASSERT_EQ(::mkfifo("a_fifo", 0644), 0);
    fs::create_symlink("/dev/null", "to_device");
    fs::create_symlink("missing.bin", "dangling");
    struct Case {
        const char* path;
        const char* error;
    };
    const Case cases[] = {
        {"a_directory", "is a directory"},
        {"a_fifo", "is a device, FIFO or socket, not a regular file; it is left alone"},
        {"/dev/null", "is a device, FIFO or socket, not a regular file; it is left alone"},
        {"to_device", "is a device, FIFO or socket, not a regular file; it is left alone"},
        {"dangling", "is a symbolic link to nothing; it is left alone"},
        {"locked.bin", "is read-only; it is left alone"},
        {"to_locked", "is read-only; it is left alone"},
        {"no_such_dir/x.bin", "No such file or directory"},
        // There, and in a directory that takes no new file: said so, not "no such file".
        {"/proc/self/mem", "no file can be made beside it, in /proc/self: No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(replace_file(c.path, bytes_of("data"), error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    EXPECT_TRUE(fs::is_directory("a_directory"));
    EXPECT_TRUE(fs::is_fifo("a_fifo"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink("to_device"));
    EXPECT_TRUE(fs::is_symlink("dangling"));
    EXPECT_FALSE(fs::exists("missing.bin"));
    EXPECT_EQ(slurp("locked.bin"), "keep");
    EXPECT_TRUE(leftovers({"a_directory", "a_fifo", "to_device", "dangling", "locked.bin", "to_locked"}).empty());
}

// A write that fails part way (the file size limit stands in for a full
// disk) leaves the old file byte for byte and no temporary file, for each
// writer that goes through AtomicFile.
TEST_F(AtomicFileTest, AFailedWriteKeepsTheOldFile) {
    const std::string old_bytes(300, 'k');
    ScreenPicture picture;
    picture.width = 320;
    picture.height = 200;
    picture.pixels.resize(320 * 200);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<uint8_t>(i * 7919 >> 3);
    struct Case {
        const char* name;
        bool (*write)(const ScreenPicture&, const std::string&, std::string&);
    };
    const Case cases[] = {
        {"shot.png", write_png},
        {"shot.pcx", write_pcx},
        {"raw.bin",
         [](const ScreenPicture& p, const std::string& path, std::string& error) {
             return replace_file(path, p.pixels, error);
         }},
    };
    for (const Case& c : cases) {
        std::ofstream(c.name, std::ios::binary) << old_bytes;
        std::string error;
        {
            qox_test::FileSizeLimit limit(1000);
            EXPECT_FALSE(c.write(picture, c.name, error)) << c.name;
        }
        EXPECT_NE(error, "") << c.name;
        EXPECT_EQ(slurp(c.name), old_bytes) << c.name;
        EXPECT_TRUE(leftovers({"shot.png", "shot.pcx", "raw.bin"}).empty()) << c.name;
        // Without the limit the same write replaces it.
        EXPECT_TRUE(c.write(picture, c.name, error)) << c.name << ": " << error;
        EXPECT_GT(fs::file_size(c.name), old_bytes.size()) << c.name;
    }
}

TEST_F(AtomicFileTest, NothingReachesTheTargetBeforeCommitAndDiscardRemovesOnlyTheTemporary) {
    std::ofstream("keep.txt") << "kept";
    std::string error;
    {
        AtomicFile file;
        ASSERT_TRUE(file.open("keep.txt", error)) << error;
        std::fputs("unfinished", file.stream());
        std::fflush(file.stream());
        EXPECT_EQ(slurp("keep.txt"), "kept");
        EXPECT_EQ(slurp(file.temporary_path()), "unfinished");
        EXPECT_EQ(leftovers({"keep.txt"}).size(), 1u);
    }  // dropped without commit, as by a failing writer
    EXPECT_EQ(slurp("keep.txt"), "kept");
    EXPECT_TRUE(leftovers({"keep.txt"}).empty());

    AtomicFile file;
    ASSERT_TRUE(file.open("keep.txt", error)) << error;
    std::fputs("done", file.stream());
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(slurp("keep.txt"), "done");
    EXPECT_TRUE(leftovers({"keep.txt"}).empty());
}

// A writer killed at any moment leaves the old file or the new one, never a
// part: a child replaces one file over and over with pictures of 1 MB and
// is killed mid-way, ten times. What the killed writers left, temporaries
// that name them, the next write of the file removes; a live writer's stays.
TEST_F(AtomicFileTest, AKilledWriterLeavesAWholeFileAndItsTemporaryIsSweptLater) {
    const std::vector<uint8_t> first(1 << 20, 'a'), second(1 << 20, 'b');
    std::string error;
    ASSERT_TRUE(replace_file("shot.bin", first, error)) << error;
    for (int round = 0; round < 10; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string child_error;
            for (int i = 0;; ++i) (void)replace_file("shot.bin", i % 2 ? first : second, child_error);
        }
        ::usleep(static_cast<useconds_t>(20000 + 7000 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string text = slurp("shot.bin");
        ASSERT_EQ(text.size(), first.size()) << "round " << round;
        EXPECT_TRUE(text.find_first_not_of(text[0]) == std::string::npos) << "round " << round;
    }
    // One killed for certain while its temporary is open.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFile file;
        std::string child_error;
        if (file.open("shot.bin", child_error)) std::fputs("half", file.stream());
        std::fflush(file.stream());
        ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::vector<std::string> killed = leftovers({"shot.bin"});
    ASSERT_FALSE(killed.empty());
    for (const std::string& name : killed)
        EXPECT_TRUE(name.starts_with("~shot.bin.")) << name << ": names the file and its writer";
    const std::string live = "~shot.bin." + std::to_string(::getppid()) + ".AbCdEf";
    std::ofstream(live) << "a live writer's";
    ASSERT_TRUE(replace_file("shot.bin", first, error)) << error;
    EXPECT_EQ(leftovers({"shot.bin", live}), std::vector<std::string>{});
    EXPECT_EQ(slurp(live), "a live writer's");
}

// No program started while a file is being replaced, read or recorded
// inherits its descriptor: every one the run-time opens is close-on-exec.
TEST_F(AtomicFileTest, NoDescriptorOfTheRunTimeReachesAChild) {
    std::string error;
    ASSERT_TRUE(replace_file("in.bin", bytes_of("some bytes"), error));
    AtomicFile replacing;
    ASSERT_TRUE(replacing.open("out.bin", error)) << error;
    std::FILE* read = open_regular_file("in.bin", error);
    ASSERT_NE(read, nullptr) << error;
    ASSERT_TRUE(dos::map_drive('C', fs::current_path().string()));
    dos::Handle plain, saving;
    ASSERT_EQ(dos::create("PLAIN.TXT", plain), dos::kOk);
    ASSERT_EQ(dos::create_for_replace("SAVED.TXT", saving), dos::kOk);

    // A child's descriptors on the files here, looked at once it runs the
    // program it started.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl("/bin/sleep", "sleep", "10", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const fs::path proc = "/proc/" + std::to_string(child);
    std::error_code ec;
    for (int i = 0; i < 400 && fs::read_symlink(proc / "exe", ec).filename() != "sleep"; ++i) ::usleep(5000);
    std::vector<std::string> inherited;
    const std::string here = fs::current_path().string() + "/";
    for (const auto& entry : fs::directory_iterator(proc / "fd", ec)) {
        const std::string file = fs::read_symlink(entry.path(), ec).string();
        if (file.starts_with(here)) inherited.push_back(file);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(inherited, std::vector<std::string>{});
    std::fclose(read);
    EXPECT_EQ(dos::close(plain), dos::kOk);
    (void)dos::discard(saving);
    dos::reset();
}

}  // namespace
}  // namespace platform::host
