// SPDX-License-Identifier: MIT
#include "platform/dos/files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "file_test.h"
#include "platform/dos/console.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using dos::Error;
using dos::Handle;
using dos::OpenMode;
using dos::SeekFrom;

// Every test runs in a fresh directory of its own as the current directory.
class DosFilesTest : public qox_test::FileTest {
protected:
    // Collects the rest of the file in pieces of up to 64 bytes until a read fails or gives no
    // bytes. An error ends the loop just as end of file does, so callers compare the whole text.
    // The handle stays open.
    static std::string read_all(Handle h) {
        std::string text;
        char buffer[64];
        uint16_t done = 0;
        while (dos::read(h, buffer, sizeof buffer, done) == dos::kOk && done > 0) text.append(buffer, done);
        return text;
    }

    // The absolute host path of name in the test's directory.
    std::string here(const std::string& name) const { return (fs::canonical(dir_.path()) / name).string(); }
};

// Which error comes back depends on where the name breaks off: a missing last part is a missing
// file, a missing or unusable directory before it is a missing path.
TEST_F(DosFilesTest, MissingFileAndMissingPath) {
    Handle h;
    EXPECT_EQ(dos::open("NOFILE.TXT", OpenMode::kRead, h), dos::kFileNotFound);
    EXPECT_EQ(dos::open("NODIR\\FILE.TXT", OpenMode::kRead, h), dos::kPathNotFound);
    EXPECT_EQ(dos::create("NODIR\\FILE.TXT", h), dos::kPathNotFound);
    make_file("plain", "x");
    EXPECT_EQ(dos::open("PLAIN\\FILE.TXT", OpenMode::kRead, h), dos::kPathNotFound)
        << "a file on the way is not a directory";
    // Nothing called SUB is here, and the trailing backslash makes it a directory on the way, so
    // the answer differs from the one for NOFILE.TXT.
    EXPECT_EQ(dos::open("SUB\\", OpenMode::kRead, h), dos::kPathNotFound);
    // A failed open or create must not use up one of the program's handles.
    EXPECT_EQ(dos::open_handles(), 0);
}

// Covers refusals for something that is there: the error has to be access denied, not file not
// found, and a refused create must not have emptied the file.
TEST_F(DosFilesTest, ReadOnlyFilesAndDirectoriesDenyAccess) {
    make_file("locked.dat", "keep");
    fs::permissions("locked.dat", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory("folder");

    Handle h;
    EXPECT_EQ(dos::open("LOCKED.DAT", OpenMode::kWrite, h), dos::kAccessDenied);
    EXPECT_EQ(dos::open("LOCKED.DAT", OpenMode::kReadWrite, h), dos::kAccessDenied);
    EXPECT_EQ(dos::create("LOCKED.DAT", h), dos::kAccessDenied);
    EXPECT_EQ(dos::open("FOLDER", OpenMode::kRead, h), dos::kAccessDenied);
    EXPECT_EQ(dos::create("folder", h), dos::kAccessDenied);

    // Reading is still allowed, and the text proves that the refused create above did not truncate
    // the file.
    ASSERT_EQ(dos::open("LOCKED.DAT", OpenMode::kRead, h), dos::kOk);
    EXPECT_EQ(read_all(h), "keep");
    EXPECT_EQ(dos::close(h), dos::kOk);
}

TEST_F(DosFilesTest, NamesAreFoundWithoutRegardToCase) {
    // The host names mix small and capital letters, so each part of the path has to be matched on
    // its own.
    make_file("sub/Deep/normal.pcx", "cursor");
    EXPECT_EQ(dos::host_path("SUB\\DEEP\\NORMAL.PCX"), here("sub/Deep/normal.pcx"));
    EXPECT_EQ(dos::host_path("sub/deep\\Normal.Pcx"), here("sub/Deep/normal.pcx"));
    EXPECT_EQ(dos::host_path("SUB\\DEEP\\NEW.TXT"), here("sub/Deep/NEW.TXT"))
        << "the missing name stays as written";
    // Only the last part may be missing. With a missing directory before it there is no host path
    // to give, and the result is empty.
    EXPECT_EQ(dos::host_path("SUB\\NONE\\NEW.TXT"), "");
    EXPECT_TRUE(dos::exists("Sub\\deep\\NORMAL.PCX"));
    // A directory does not count as existing here, since exists answers for files.
    EXPECT_FALSE(dos::exists("SUB\\DEEP"));
    EXPECT_FALSE(dos::exists("SUB\\DEEP\\BUSY.PCX"));

    Handle h;
    ASSERT_EQ(dos::open("SUB\\DEEP\\NORMAL.PCX", OpenMode::kRead, h), dos::kOk);
    EXPECT_EQ(read_all(h), "cursor");
}

// Needs a host file system that tells case apart, as the three names would otherwise be one file.
TEST_F(DosFilesTest, SeveralMatchesPreferTheExactSpellingThenByteOrder) {
    make_file("abc", "lower");
    make_file("Abc", "capital");
    make_file("ABC", "upper");
    EXPECT_EQ(dos::host_path("Abc"), here("Abc"));
    // No entry is spelled aBC, so byte order decides: 'A' is 65 and 'a' is 97, which puts ABC
    // before Abc and abc.
    EXPECT_EQ(dos::host_path("aBC"), here("ABC"));
    Handle h;
    ASSERT_EQ(dos::open("abC", OpenMode::kRead, h), dos::kOk);
    EXPECT_EQ(read_all(h), "upper");
}

// Drives C: and A: in directories of their own, C: current; a directory
// "outside" beside them that no DOS name may reach.
class DriveMapTest : public DosFilesTest {
protected:
    // The base class goes first, because it provides the fresh directory that the files are made
    // in. C: is given as a relative path and A: as an absolute one, so both forms of the variable
    // are used by the tests below.
    void SetUp() override {
        DosFilesTest::SetUp();
        make_file("c/theme.ini", "[c]");
        make_file("c/Sub/deep.txt", "deep");
        make_file("a/qox/qox.pas", "unit");
        make_file("outside/secret.txt", "secret");
        ::setenv("QOX_DRIVE_C", "c", 1);
        ::setenv("QOX_DRIVE_A", (dir_.path() / "a").c_str(), 1);
        // Comes after the setenv calls, so that the drives are set up from the variables just
        // written.
        dos::reset();
    }
    // Environment variables belong to the process and outlive a test. Those that SetUp does not
    // set are removed too, since a test may have set them, and a leftover would change the drives
    // of the next test.
    void TearDown() override {
        ::unsetenv("QOX_DRIVE_C");
        ::unsetenv("QOX_DRIVE_A");
        ::unsetenv("QOX_DRIVE_D");
        ::unsetenv("QOX_CURRENT_DRIVE");
        DosFilesTest::TearDown();
    }
    std::string c(const std::string& name) const { return here("c/" + name); }
};

TEST_F(DriveMapTest, NamesAreFoundOnTheirDrive) {
    struct Case {
        std::string name;
        std::string host;  // empty: not reachable
    };
    const std::vector<Case> cases = {
        {"THEME.INI", c("theme.ini")},
        {"C:THEME.INI", c("theme.ini")},
        {"C:\\THEME.INI", c("theme.ini")},
        {"\\theme.ini", c("theme.ini")},
        {"c:/SUB/Deep.Txt", c("Sub/deep.txt")},
        {"SUB\\..\\SUB\\.\\DEEP.TXT", c("Sub/deep.txt")},
        {"\\..\\..\\THEME.INI", c("theme.ini")},
        {"..\\OUTSIDE\\SECRET.TXT", ""},
        {"A:\\QOX\\QOX.PAS", here("a/qox/qox.pas")},
        {"a:qox\\..\\..\\QOX\\QOX.PAS", here("a/qox/qox.pas")},
        {"A:\\NEW.TXT", here("a/NEW.TXT")},
        {"Q:\\THEME.INI", ""},
        {std::string("THEME.INI\0X", 11), ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(dos::host_path(k.name), k.host);
        // A host path alone does not mean that the file is there: A:\NEW.TXT has one, yet exists
        // must be false for it.
        EXPECT_EQ(dos::exists(k.name), !k.host.empty() && fs::exists(k.host));
    }
    EXPECT_EQ(dos::current_drive(), 'C');
    // The letter may be small or capital, and a drive that is not mapped has an empty root.
    EXPECT_EQ(dos::drive_root('c'), here("c"));
    EXPECT_EQ(dos::drive_root('B'), "");
    EXPECT_TRUE(fs::equivalent(fs::current_path(), here("c"))) << "the host follows into C:'s root";

    Handle h;
    // For a drive that is not mapped, calls that take a file name or make a directory answer path
    // not found, while change_dir and current_dir answer invalid drive.
    EXPECT_EQ(dos::open("Q:\\THEME.INI", OpenMode::kRead, h), dos::kPathNotFound);
    // Asked before the next call, because the create below fails with the same error and would
    // then be the operation named.
    EXPECT_EQ(dos::cause_of(3), "open Q:\\THEME.INI: path not found") << "no host path to tell";
    EXPECT_EQ(dos::create("Q:NEW.TXT", h), dos::kPathNotFound);
    EXPECT_EQ(dos::change_dir("Q:\\"), dos::kInvalidDrive);
    std::string dir;
    EXPECT_EQ(dos::current_dir('Q', dir), dos::kInvalidDrive);
    EXPECT_EQ(dos::make_dir("Q:\\NEW"), dos::kPathNotFound);
}

TEST_F(DriveMapTest, LinksLeavingTheDriveAreRefused) {
    // The link names are relative to the test's own directory, so the links are made before any
    // DOS call of this test: once names have been looked up on C:, the host's current directory is
    // C:'s root.
    fs::create_directory_symlink(here("outside"), "c/out");
    fs::create_symlink(here("outside/secret.txt"), "c/secret.txt");
    fs::create_symlink(here("outside/planted.txt"), "c/dangling.txt");
    fs::create_directory_symlink(here("c/Sub"), "c/inner");

    Handle h;
    // The place of the link decides the error. A link used as a directory on the way gives path
    // not found, a link that is itself the file gives access denied.
    EXPECT_EQ(dos::open("OUT\\SECRET.TXT", OpenMode::kRead, h), dos::kPathNotFound);
    EXPECT_EQ(dos::create("OUT\\NEW.TXT", h), dos::kPathNotFound);
    EXPECT_EQ(dos::open("SECRET.TXT", OpenMode::kRead, h), dos::kAccessDenied);
    EXPECT_EQ(dos::create("SECRET.TXT", h), dos::kAccessDenied);
    // The link's target does not exist. A create that followed the link would make planted.txt
    // outside the drive, which is checked for below.
    EXPECT_EQ(dos::create("DANGLING.TXT", h), dos::kAccessDenied);
    EXPECT_EQ(dos::change_dir("OUT"), dos::kPathNotFound);
    EXPECT_EQ(dos::make_dir("OUT\\NEW"), dos::kPathNotFound);
    EXPECT_FALSE(dos::exists("SECRET.TXT"));
    EXPECT_EQ(dos::open_handles(), 0);
    EXPECT_FALSE(fs::exists(here("outside/planted.txt")));
    EXPECT_FALSE(fs::exists(here("outside/NEW.TXT")));
    // Read with the host's own stream, since no DOS name reaches this file.
    std::string secret;
    std::getline(std::ifstream(here("outside/secret.txt")), secret);
    EXPECT_EQ(secret, "secret") << "not truncated";

    ASSERT_EQ(dos::open("INNER\\DEEP.TXT", OpenMode::kRead, h), dos::kOk) << "a link inside the drive works";
    EXPECT_EQ(read_all(h), "deep");
    (void)dos::close(h);

    // The cause line says why the name was refused.
    (void)dos::open("OUT\\SECRET.TXT", OpenMode::kRead, h);
    // The lookup stops at the link, so the path shows "out" as the host spells it but SECRET.TXT
    // as the caller wrote it.
    EXPECT_EQ(dos::cause_of(3), "open OUT\\SECRET.TXT: path not found: a directory on the way is a link that leads "
                                "out of its drive (" + c("out/SECRET.TXT") + ")");
    (void)dos::create("SECRET.TXT", h);
    // Here the link itself is the last part and was found, so the whole path has the host's
    // spelling.
    EXPECT_EQ(dos::cause_of(5), "create SECRET.TXT: access denied: it is a link that leads out of its drive (" +
                                    c("secret.txt") + ")");
}

// The DOS devices, by name with any extension and in any directory, even
// where a host file of that name is there: NUL takes writes and gives end
// of file, CON is the console, the rest are devices this PC lacks. No host
// file of such a name is made.
TEST_F(DriveMapTest, DeviceNamesAreDevices) {
    // These two files have the names of devices, so a lookup that tried the host before the device
    // names would open or overwrite them.
    make_file("c/nul", "a host file");
    make_file("c/Sub/con.txt", "another");
    // The name is judged by its last part without extension, colon or trailing blanks. The
    // directory A:\NOWHERE does not even exist, and the name is still NUL.
    for (const char* name : {"NUL", "nul", "NUL.TXT", "nul:", "C:\\SUB\\NUL", "A:\\NOWHERE\\Nul.Dat", "NUL  .X"}) {
        SCOPED_TRACE(name);
        Handle h;
        ASSERT_EQ(dos::create(name, h), dos::kOk);
        uint16_t done = 0;
        EXPECT_EQ(dos::write(h, "lost", 4, done), dos::kOk);
        EXPECT_EQ(done, 4);
        // Starts at 1, so that the 0 expected below must have come from the call.
        uint32_t bytes = 1;
        EXPECT_EQ(dos::size(h, bytes), dos::kOk);
        EXPECT_EQ(bytes, 0u);
        EXPECT_EQ(dos::close(h), dos::kOk);
        ASSERT_EQ(dos::open(name, OpenMode::kRead, h), dos::kOk);
        EXPECT_EQ(read_all(h), "");
        EXPECT_EQ(dos::close(h), dos::kOk);
        // Replacing a device has no file to put in place, yet the calls must succeed from create
        // to commit, so that a save to NUL works like any other.
        ASSERT_EQ(dos::create_for_replace(name, h), dos::kOk);
        EXPECT_EQ(dos::write(h, "lost", 4, done), dos::kOk);
        EXPECT_EQ(dos::commit(h), dos::kOk);
        // A device can be opened but is no file, so the calls that ask about files and directories
        // find nothing under its name.
        EXPECT_FALSE(dos::exists(name));
        EXPECT_EQ(dos::host_path(name), "");
        EXPECT_EQ(dos::make_dir(name), dos::kAccessDenied);
        EXPECT_EQ(dos::change_dir(name), dos::kPathNotFound);
    }
    // Four bytes were written twice under each of the names above, and none of them may have
    // reached the host file.
    EXPECT_EQ(file_bytes(c("nul")), "a host file");

    // Capture has to begin before the write, because what is written to CON goes to the console at
    // once and not to a file.
    console::begin_capture();
    Handle h;
    ASSERT_EQ(dos::create("SUB\\CON.TXT", h), dos::kOk);
    uint16_t done = 0;
    EXPECT_EQ(dos::write(h, "on screen", 9, done), dos::kOk);
    EXPECT_EQ(dos::close(h), dos::kOk);
    EXPECT_EQ(console::end_capture(), "on screen");
    EXPECT_EQ(file_bytes(c("Sub/con.txt")), "another");

    for (const char* name : {"PRN", "aux.txt", "COM1", "com4", "LPT1", "Lpt3.Doc", "SUB\\PRN"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dos::open(name, OpenMode::kWrite, h), dos::kAccessDenied);
        EXPECT_EQ(dos::create(name, h), dos::kAccessDenied);
        // Both the open and the create were refused with the same error, and the cause names the
        // later of the two.
        EXPECT_EQ(dos::cause_of(5), std::string("create ") + name + ": access denied: it is a device this PC does not have");
    }
    // Names that only look like devices are files.
    // So are COM5 to COM9 and LPT4 to LPT9, as on DOS, which has no such
    // devices.
    for (const char* name : {"NULL", "COM5", "LPT4", "CONFIG.SYS", "AUXX.TXT", "PR.N", "com9.txt", "Lpt9", "COM0"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(dos::create(name, h), dos::kOk);
        EXPECT_EQ(dos::close(h), dos::kOk);
        // No host entry matches these names in any case, so each file is made with exactly the
        // spelling given.
        EXPECT_TRUE(fs::exists(c(name)));
    }
    EXPECT_EQ(dos::open_handles(), 0);
    // The names used above would have left these entries if a device had been treated as a file or
    // its directory had been made.
    EXPECT_FALSE(fs::exists(c("NUL.TXT")) || fs::exists(c("PRN")) || fs::exists(c("Sub/NUL")) ||
                 fs::exists(here("a/NOWHERE")));
}

// Wildcards and control characters make no DOS name; trailing dots and
// blanks are dropped as DOS drops them.
TEST_F(DriveMapTest, NamesAreTakenAsDosTakesThem) {
    // A*B would match this file if only case were disregarded. It is there to show that a name
    // with a wildcard is refused before the host is searched.
    make_file("c/a*b", "a host name with a star");
    struct Case {
        std::string name;
        Error open, create;
    };
    // The first error is what open gives, the second what create and create_for_replace give. A
    // bad character in a directory part, as in SU?\DEEP.TXT, makes it path not found for all
    // three. The name with a zero byte again needs its length, 4 + 1 + 4 = 9.
    const Case refused[] = {
        {"A*B", dos::kFileNotFound, dos::kAccessDenied},
        {"*.*", dos::kFileNotFound, dos::kAccessDenied},
        {"NEW?.TXT", dos::kFileNotFound, dos::kAccessDenied},
        {"TAB\tNAME", dos::kFileNotFound, dos::kAccessDenied},
        {"BELL\a", dos::kFileNotFound, dos::kAccessDenied},
        {std::string("ZERO\0.TXT", 9), dos::kFileNotFound, dos::kAccessDenied},
        {"SU?\\DEEP.TXT", dos::kPathNotFound, dos::kPathNotFound},
        {"...", dos::kFileNotFound, dos::kAccessDenied},
    };
    for (const Case& k : refused) {
        SCOPED_TRACE(k.name);
        // The value 99 is a marker: it must still be there after the three failed calls, since a
        // failure does not touch the caller's handle.
        Handle h{99};
        EXPECT_EQ(dos::open(k.name, OpenMode::kRead, h), k.open);
        EXPECT_EQ(dos::create(k.name, h), k.create);
        EXPECT_EQ(dos::create_for_replace(k.name, h), k.create);
        EXPECT_EQ(h.value, 99);
        EXPECT_FALSE(dos::exists(k.name));
    }
    Handle h;
    // Two different reasons lead to the same access denied, and the cause line has to tell them
    // apart. In the last case the directory is fine and only the part after it is blank.
    const std::pair<std::string, std::string> causes[] = {
        {"NEW?.TXT", "a name with a wildcard or a control character is no file's"},
        {"TAB\tNAME", "a name with a wildcard or a control character is no file's"},
        {"   ", "a name of blanks and dots only is no file's"},
        {"SUB\\. . .", "a name of blanks and dots only is no file's"},
    };
    for (const auto& [name, cause] : causes) {
        (void)dos::create(name, h);
        EXPECT_EQ(dos::cause_of(5), "create " + name + ": access denied: " + cause);
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(here("c"))) names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before comparing. By bytes,
    // the capital S of Sub comes before the small letters.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Sub", "a*b", "theme.ini"})) << "nothing was made";

    // The trimming happens before the file is made, so NOTE. is stored as NOTE. In the next name
    // the blanks before the dot and at the end both go, which leaves LIST.TXT.
    ASSERT_EQ(dos::create("NOTE.", h), dos::kOk);
    (void)dos::close(h);
    ASSERT_EQ(dos::create("LIST .TXT  ", h), dos::kOk);
    (void)dos::close(h);
    EXPECT_TRUE(fs::exists(c("NOTE")));
    EXPECT_TRUE(fs::exists(c("LIST.TXT")));
    // Each spelling has to come down to one of the two files just made, by trimming, by
    // disregarding case, or by both.
    for (const char* name : {"NOTE", "note  ", "NOTE.", "Note. .", "LIST.TXT", "list .txt", "LIST.TXT."}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(dos::exists(name));
        ASSERT_EQ(dos::open(name, OpenMode::kRead, h), dos::kOk);
        (void)dos::close(h);
    }
    // Directory names are trimmed in the same way, at the end of a path as well as in the middle
    // of it.
    EXPECT_TRUE(dos::directory_exists("SUB."));
    EXPECT_EQ(dos::host_path("SUB \\DEEP.TXT "), c("Sub/deep.txt"));
}

TEST_F(DriveMapTest, CurrentDirectoriesAndNewDirectories) {
    std::string dir;
    // Drive 0 stands for the current drive, while a letter asks for a certain one whichever is
    // current.
    ASSERT_EQ(dos::current_dir(0, dir), dos::kOk);
    EXPECT_EQ(dir, "C:\\");
    ASSERT_EQ(dos::change_dir("sub"), dos::kOk);
    ASSERT_EQ(dos::current_dir(0, dir), dos::kOk);
    EXPECT_EQ(dir, "C:\\Sub") << "names as they are on the host";
    EXPECT_TRUE(fs::equivalent(fs::current_path(), here("c/Sub")));
    EXPECT_TRUE(dos::exists("DEEP.TXT"));
    // Expansion works on the text alone and gives capitals: tpc.exe does not exist, and the
    // directory appears as SUB although the host calls it Sub.
    EXPECT_EQ(dos::expand_path("tpc.exe"), "C:\\SUB\\TPC.EXE");

    // A path with a drive letter changes the current drive along with the directory, and the
    // host's current directory moves too.
    EXPECT_EQ(dos::change_dir("A:\\QOX"), dos::kOk);
    EXPECT_EQ(dos::current_drive(), 'A');
    EXPECT_TRUE(fs::equivalent(fs::current_path(), here("a/qox")));
    ASSERT_EQ(dos::current_dir('C', dir), dos::kOk);
    EXPECT_EQ(dir, "C:\\Sub") << "each drive keeps its own";
    EXPECT_TRUE(dos::exists("QOX.PAS"));
    // Without a backslash after the colon, the name starts from C:'s own current directory,
    // C:\Sub, although A: is the current drive.
    EXPECT_TRUE(dos::exists("C:DEEP.TXT"));

    // A missing directory, a file and an empty name are all refused with the same error.
    EXPECT_EQ(dos::change_dir("NOPE"), dos::kPathNotFound);
    EXPECT_EQ(dos::change_dir("C:\\THEME.INI"), dos::kPathNotFound);
    EXPECT_EQ(dos::change_dir(""), dos::kPathNotFound);
    EXPECT_EQ(dos::current_drive(), 'A') << "failures leave the current directory alone";

    EXPECT_EQ(dos::make_dir("C:\\LIB"), dos::kOk);
    EXPECT_TRUE(fs::is_directory(here("c/LIB")));
    EXPECT_EQ(dos::make_dir("C:\\lib"), dos::kAccessDenied) << "it is there now";
    // make_dir makes only the last part of a path, so a missing directory before it is path not
    // found. A bare root leaves no name to make.
    EXPECT_EQ(dos::make_dir("C:\\NONE\\LIB"), dos::kPathNotFound);
    EXPECT_EQ(dos::make_dir("C:\\"), dos::kPathNotFound);
    EXPECT_TRUE(dos::directory_exists("C:\\LIB"));
    EXPECT_TRUE(dos::directory_exists("C:"));

    // The list has the same form as the variables that SetUp writes. Roots are given, not current
    // directories: C: is here("c") although its current directory is Sub.
    const std::vector<std::string> env = dos::drive_environment();
    EXPECT_EQ(env, (std::vector<std::string>{"QOX_DRIVE_A=" + here("a"), "QOX_DRIVE_C=" + here("c"),
                                             "QOX_CURRENT_DRIVE=A"}));
}

TEST_F(DriveMapTest, ExpansionCompletesDriveAndDirectory) {
    // From C:\SUB, ..\tp\.\bin\tpc.exe goes up to C:\, then into TP, skips the single dot and ends
    // as C:\TP\BIN\TPC.EXE. A trailing backslash is kept, and Z: need not be mapped, as nothing is
    // looked up.
    ASSERT_EQ(dos::change_dir("\\SUB"), dos::kOk);
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"tpc.exe", "C:\\SUB\\TPC.EXE"},
        {".\\tpc.exe", "C:\\SUB\\TPC.EXE"},
        {"..\\tp\\.\\bin\\tpc.exe", "C:\\TP\\BIN\\TPC.EXE"},
        {"\\..\\..\\x", "C:\\X"},
        {"c:\\tp\\bin\\", "C:\\TP\\BIN\\"},
        {"a:qox.pas", "A:\\QOX.PAS"},
        {"A:", "A:\\"},
        {"z:/lib/qox", "Z:\\LIB\\QOX"},
    };
    for (const auto& [name, full] : cases) EXPECT_EQ(dos::expand_path(name), full) << name;
}

// A host path from a command line: its directory's drive, a new one from
// D: on, or the name as it came. C:'s files stay on C:, A: is never taken.
TEST_F(DriveMapTest, HostFilesGetANameOnTheirDirectorysDrive) {
    // These directories lie beside c and a, so no drive reaches them until a call gives them one.
    make_file("pictures/icon.wob", "");
    make_file("pictures/two.wob", "");
    make_file("more/Three.wob", "");
    ::setenv("QOX_DRIVE_D", here("outside").c_str(), 1);
    dos::reset();
    // From here on the paths are absolute, because a DOS call may already have moved the host's
    // current directory.
    fs::create_directory(here("links"));
    fs::create_symlink(here("pictures/icon.wob"), here("links/face.wob"));
    // The order matters, as each new directory takes the next free letter. D: is taken by the
    // environment, so pictures gets E:, more gets F:, a/qox gets G:, the test's own directory gets
    // H: and c/Sub gets I:. A directory seen before keeps its letter, also when reached through ..
    // or through a link to one of its files.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {here("pictures/icon.wob"), "E:\\icon.wob"},
        {here("pictures/../pictures/two.wob"), "E:\\two.wob"},
        {here("more/Three.wob"), "F:\\Three.wob"},
        {here("more/gone.wob"), "F:\\gone.wob"},  // missing: Load says so
        {here("links/face.wob"), "E:\\icon.wob"},  // the file the link names
        {here("c/theme.ini"), "theme.ini"},        // in the current directory
        {here("a/qox/qox.pas"), "G:\\qox.pas"},   // below A:'s root, not at it
        {here("nowhere/icon.wob"), "H:\\nowhere\\icon.wob"},  // the folder above that is there
        {here("pictures/"), "H:\\pictures"},     // a directory: opening it says so
        // Relative to where the program started (here, not C:, whose root
        // the host's current directory went to).
        {"ICON.WOB", "H:\\ICON.WOB"},
        {"c/Sub/deep.txt", "I:\\deep.txt"},
        {"SUB\\GONE.TXT", "SUB\\GONE.TXT"},        // written the DOS way, no such host file
        {"", ""},
    };
    for (const auto& [host, name] : cases) EXPECT_EQ(dos::name_for_host_file(host), name) << host;
    // The letter handed out is a real drive from then on, with names found without regard to case.
    EXPECT_EQ(dos::host_path("E:\\ICON.WOB"), here("pictures/icon.wob"));

    // Names no DOS name reaches as written get a short name that stands for
    // exactly that host file; one that a host entry has already is skipped.
    const std::string long_name = std::string(80, 'n') + ".wob";
    // Each file holds its own name as text, so that reading it back shows which host file was
    // opened. NUL~1.WOB is there to take the first short name that nul.wob would get.
    for (const char* name : {"nul.wob", "NUL~1.WOB", "a*b.wob", "dots.", "back\\slash.wob", "Com1"})
        make_file(here(std::string("pictures/") + name), name);
    make_file(here("pictures/" + long_name), "long");
    // The short name is made of up to six characters in capitals, with _ for a character that DOS
    // names cannot hold, then ~ and a number. back\slash.wob gives BACK_S~1.WOB, and eighty n's
    // give NNNNNN~1.WOB. For nul.wob, NUL~1.WOB is an entry already, so the number goes up to 2.
    const std::vector<std::pair<std::string, std::string>> short_names = {
        {"nul.wob", "E:\\NUL~2.WOB"}, {"a*b.wob", "E:\\A_B~1.WOB"},        {"dots.", "E:\\DOTS~1"},
        {"back\\slash.wob", "E:\\BACK_S~1.WOB"}, {"Com1", "E:\\COM1~1"}, {long_name, "E:\\NNNNNN~1.WOB"},
        {"nul.wob", "E:\\NUL~2.WOB"},  // the same file, the same name
    };
    for (const auto& [host, name] : short_names) {
        SCOPED_TRACE(host);
        EXPECT_EQ(dos::name_for_host_file(here("pictures/" + host)), name);
        // The short name also has to lead back to the host file it stands for, not to an entry of
        // that literal spelling.
        EXPECT_EQ(dos::host_path(name), here("pictures/" + host));
        Handle h;
        ASSERT_EQ(dos::open(name, OpenMode::kRead, h), dos::kOk);
        EXPECT_EQ(read_all(h), host == long_name ? "long" : host);
        EXPECT_EQ(dos::close(h), dos::kOk);
    }
    // This name is no device and has no character that needs replacing, so it is passed on without
    // a short name of its own.
    EXPECT_EQ(dos::name_for_host_file(here("pictures/nul~1.wob")), "E:\\nul~1.wob") << "reached as written";
    // The host file nul.wob exists, but the name typed like this still means the device. That is
    // why the file could be reached above only by its short name.
    EXPECT_EQ(dos::device_name("E:\\nul.wob"), "NUL") << "a typed name is a DOS name";
    EXPECT_EQ(dos::drive_root('D'), here("outside"));
    EXPECT_EQ(dos::current_drive(), 'C');
    // Uses up the letters that are left. H: and I:, which were handed out above, are mapped anew
    // as well, so their earlier directories have no drive any more.
    for (char drive = 'H'; drive <= 'Z'; ++drive) ASSERT_TRUE(dos::map_drive(drive, here("c/Sub")));
    EXPECT_EQ(dos::name_for_host_file(here("outside/secret.txt")), "D:\\secret.txt");
    // All drives from H: to Z: now have this directory as their root, and the first of them is the
    // one used.
    EXPECT_EQ(dos::name_for_host_file(here("c/Sub/deep.txt")), "H:\\deep.txt");
    make_file("last/x.wob", "");
    EXPECT_EQ(dos::name_for_host_file(here("last/x.wob")), here("last/x.wob")) << "no drive is left";
}

TEST_F(DriveMapTest, SearchTriesTheNameThenEachDirectory) {
    make_file("c/tp/tpc.exe", "");
    make_file("c/tp/bin/tpc.exe", "");
    make_file("c/Sub/tp/tpc.exe", "");
    // A directory with the name of the file searched for, which the search has to pass over.
    fs::create_directories("c/tp/dir/tpc.exe");
    struct Case {
        const char* name;
        const char* dirs;
        const char* found;
    };
    // The directories are separated by semicolons, and empty entries are skipped. The result is
    // built from the name and the entry as they were written, with a backslash between them only
    // if the entry has none at its end. An empty result means not found.
    const std::vector<Case> cases = {
        {"tpc.exe", "C:\\tp;C:\\tp\\bin", "C:\\tp\\tpc.exe"},
        {"tpc.exe", ";;C:\\tp\\bin;C:\\tp", "C:\\tp\\bin\\tpc.exe"},
        {"tpc.exe", "C:\\tp\\dir;C:\\none;C:\\tp\\bin\\", "C:\\tp\\bin\\tpc.exe"},
        {"tpc.exe", "C:", ""},
        {"tpc.exe", "", ""},
        {"theme.ini", "C:\\tp", "theme.ini"},
        {"tpc.exe", "sub\\tp", "sub\\tp\\tpc.exe"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " in " + k.dirs);
        EXPECT_EQ(dos::search_file(k.name, k.dirs), k.found);
    }
    // The search starts from the current directory, so moving to C:\TP changes the result for the
    // same arguments.
    ASSERT_EQ(dos::change_dir("C:\\TP"), dos::kOk);
    EXPECT_EQ(dos::search_file("tpc.exe", "C:\\tp\\bin"), "tpc.exe") << "the current directory comes first";
    EXPECT_EQ(dos::search_file("tpc.exe", "C:"), "tpc.exe");
    // Back at the root, where there is no tpc.exe. The file in TP must not be found through "C:".
    ASSERT_EQ(dos::change_dir("\\"), dos::kOk);
    EXPECT_EQ(dos::search_file("TPC.EXE", "C:"), "") << "\"C:\" is the drive's current directory";
    ASSERT_EQ(dos::change_dir("TP"), dos::kOk);
    // C: keeps TP as its current directory while A: becomes the current drive. The plain name is
    // then looked for on A: and missed, and the entry "C:" leads to the file in TP.
    ASSERT_EQ(dos::change_dir("A:\\"), dos::kOk);
    // With a backslash added, the result would be C:\tpc.exe, a file in the root that does not
    // exist.
    EXPECT_EQ(dos::search_file("tpc.exe", "C:"), "C:tpc.exe") << "no \\ after a drive";
}

// The mask 077 would take the group and other bits away and leave 0600, so finding 0644 shows that
// the mode does not depend on the user's mask.
TEST_F(DosFilesTest, CreateWritesAFileOfMode0644AndTruncates) {
    const mode_t old_mask = ::umask(077);
    Handle h;
    ASSERT_EQ(dos::create("Out.Dat", h), dos::kOk);
    ::umask(old_mask);
    // Handles 0 to 4 are the standard devices, so a program's own files begin at 5.
    EXPECT_GE(h.value, 5);
    uint16_t done = 0;
    EXPECT_EQ(dos::write(h, "hello", 5, done), dos::kOk);
    EXPECT_EQ(done, 5);
    EXPECT_EQ(dos::close(h), dos::kOk);

    struct stat st {};
    ASSERT_EQ(::stat("Out.Dat", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(fs::file_size("Out.Dat"), 5u);

    // The name in capitals has to find Out.Dat and empty it. On a host that tells case apart, a
    // second file OUT.DAT would show that the lookup was left out.
    ASSERT_EQ(dos::create("OUT.DAT", h), dos::kOk);
    EXPECT_EQ(dos::close(h), dos::kOk);
    EXPECT_EQ(fs::file_size("Out.Dat"), 0u) << "create over the existing file empties it";
    EXPECT_FALSE(fs::exists("OUT.DAT"));
}

TEST_F(DosFilesTest, AProgramHasFifteenHandles) {
    make_file("f", "");
    // The handles run from 5 to 19, which together with the five standard ones makes twenty.
    std::vector<Handle> handles(15);
    for (int i = 0; i < 15; ++i) {
        ASSERT_EQ(dos::open("F", OpenMode::kRead, handles[i]), dos::kOk) << i;
        EXPECT_EQ(handles[i].value, 5 + i);
    }
    EXPECT_EQ(dos::open_handles(), 15);
    Handle extra{99};
    EXPECT_EQ(dos::open("F", OpenMode::kRead, extra), dos::kTooManyOpenFiles);
    // Create shares the limit with open, although it would make a new file.
    EXPECT_EQ(dos::create("G", extra), dos::kTooManyOpenFiles);
    EXPECT_EQ(extra.value, 99) << "a failed open leaves the handle alone";

    // Closing handles[3], which is handle 8, leaves a gap in the middle of the table, and the next
    // open has to fill it.
    EXPECT_EQ(dos::close(handles[3]), dos::kOk);
    ASSERT_EQ(dos::open("F", OpenMode::kRead, extra), dos::kOk);
    EXPECT_EQ(extra.value, handles[3].value) << "the lowest free handle is reused";

    // Reset closes whatever is still open, here all fifteen handles.
    dos::reset();
    EXPECT_EQ(dos::open_handles(), 0);
}

TEST_F(DosFilesTest, SeekAndSize) {
    Handle h;
    ASSERT_EQ(dos::create("DATA.BIN", h), dos::kOk);
    std::string bytes(100, '\0');
    // Each byte holds its own offset, so a byte read back tells the position it came from.
    for (int i = 0; i < 100; ++i) bytes[i] = static_cast<char>(i);
    uint16_t done = 0;
    ASSERT_EQ(dos::write(h, bytes.data(), 100, done), dos::kOk);

    uint32_t value = 0;
    EXPECT_EQ(dos::size(h, value), dos::kOk);
    EXPECT_EQ(value, 100u);
    // Moving by 0 from the current position is the way to ask for the position. After writing 100
    // bytes it is 100.
    EXPECT_EQ(dos::seek(h, 0, SeekFrom::kCurrent, value), dos::kOk);
    EXPECT_EQ(value, 100u) << "size does not move the position";

    EXPECT_EQ(dos::seek(h, 10, SeekFrom::kStart, value), dos::kOk);
    EXPECT_EQ(value, 10u);
    uint8_t got[4] = {};
    EXPECT_EQ(dos::read(h, got, 4, done), dos::kOk);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(got[0], 10);
    EXPECT_EQ(got[3], 13);
    // The read of 4 bytes at 10 left the position at 14, and 6 more make 20.
    EXPECT_EQ(dos::seek(h, 6, SeekFrom::kCurrent, value), dos::kOk);
    EXPECT_EQ(value, 20u);
    // Five bytes before the end of 100 is 95. The read takes 95 to 98, the next one gets only byte
    // 99, and the one after gets nothing. End of file is kOk with a count of 0, not an error.
    EXPECT_EQ(dos::seek(h, -5, SeekFrom::kEnd, value), dos::kOk);
    EXPECT_EQ(value, 95u);
    EXPECT_EQ(dos::read(h, got, 4, done), dos::kOk);
    EXPECT_EQ(got[0], 95);
    EXPECT_EQ(dos::read(h, got, 4, done), dos::kOk);
    EXPECT_EQ(done, 1) << "only one byte is left";
    EXPECT_EQ(dos::read(h, got, 4, done), dos::kOk);
    EXPECT_EQ(done, 0);

    // A position before the start of the file is refused, and the next call shows that the
    // position has stayed at 100.
    EXPECT_EQ(dos::seek(h, -1, SeekFrom::kStart, value), dos::kSeekError);
    EXPECT_EQ(dos::seek(h, 0, SeekFrom::kCurrent, value), dos::kOk);
    EXPECT_EQ(value, 100u);
    EXPECT_EQ(dos::close(h), dos::kOk);
}

TEST_F(DosFilesTest, ModesAndHandlesAreChecked) {
    make_file("both", "ab");
    Handle reader;
    Handle writer;
    ASSERT_EQ(dos::open("BOTH", OpenMode::kRead, reader), dos::kOk);
    ASSERT_EQ(dos::open("BOTH", OpenMode::kWrite, writer), dos::kOk);
    char c = 'x';
    // Set to 7, so that the 0 after the failed write is known to come from the call.
    uint16_t done = 7;
    EXPECT_EQ(dos::write(reader, &c, 1, done), dos::kAccessDenied);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(dos::read(writer, &c, 1, done), dos::kAccessDenied);

    EXPECT_EQ(dos::close(reader), dos::kOk);
    // A closed handle is invalid at once for every call tried on it, a second close included.
    EXPECT_EQ(dos::close(reader), dos::kInvalidHandle);
    EXPECT_EQ(dos::read(reader, &c, 1, done), dos::kInvalidHandle);
    uint32_t value = 0;
    // 19 is the last number a program can have but is not open here, while 20 lies just past the
    // end of the table. Both must be refused alike.
    EXPECT_EQ(dos::seek(Handle{19}, 0, SeekFrom::kStart, value), dos::kInvalidHandle);
    EXPECT_EQ(dos::size(Handle{20}, value), dos::kInvalidHandle);
    // The one left is the writer, which the failed read did not close.
    EXPECT_EQ(dos::open_handles(), 1);
}

TEST_F(DosFilesTest, StandardDevicesStayOpen) {
    console::begin_capture();
    uint16_t done = 0;
    // Handle 1 goes to the console and handle 4 does not. Both report the full count, but only the
    // first text shows up in the capture.
    EXPECT_EQ(dos::write(Handle{1}, "to the screen", 13, done), dos::kOk);
    EXPECT_EQ(done, 13);
    EXPECT_EQ(dos::write(Handle{4}, "to the printer", 14, done), dos::kOk);
    EXPECT_EQ(done, 14);
    EXPECT_EQ(console::end_capture(), "to the screen");

    char c = 0;
    EXPECT_EQ(dos::read(Handle{0}, &c, 1, done), dos::kOk);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(dos::close(Handle{1}), dos::kOk);
    EXPECT_EQ(dos::write(Handle{2}, "", 0, done), dos::kOk);
    // The count leaves out the standard handles, so using or closing them does not change it.
    EXPECT_EQ(dos::open_handles(), 0);
}


// The entries of the current directory, so that a temporary left behind shows.
std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    // The host lists a directory in no fixed order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(DosFilesTest, ReplacingWritesBesideTheFileUntilCommit) {
    make_file("icon.wob", "old bytes");
    // The mode 0600 differs from the 0644 of a new file, so the check after the commit can tell
    // whether the old permissions were taken over.
    fs::permissions("icon.wob", fs::perms::owner_read | fs::perms::owner_write);
    Handle h;
    ASSERT_EQ(dos::create_for_replace("ICON.WOB", h), dos::kOk);
    uint16_t done = 0;
    ASSERT_EQ(dos::write(h, "new", 3, done), dos::kOk);
    EXPECT_EQ(file_bytes("icon.wob"), "old bytes") << "the old file is untouched before commit";
    EXPECT_EQ(entries().size(), 2u) << "the temporary lies in the same directory";
    // Commit ends the handle as well, so no close follows it, and the count of open handles is 0
    // afterwards.
    EXPECT_EQ(dos::commit(h), dos::kOk);
    EXPECT_EQ(entries(), std::vector<std::string>{"icon.wob"}) << "replaced under the name found, no temporary left";
    EXPECT_EQ(file_bytes("icon.wob"), "new");
    struct stat st {};
    ASSERT_EQ(::stat("icon.wob", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the old file's permissions stay";
    EXPECT_EQ(dos::open_handles(), 0);

    // With no old file there are no permissions to keep, so the mode is 0644. Nothing was written,
    // and the commit still makes an empty file.
    ASSERT_EQ(dos::create_for_replace("NEW.WOB", h), dos::kOk);
    EXPECT_EQ(dos::commit(h), dos::kOk);
    ASSERT_EQ(::stat("NEW.WOB", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(fs::file_size("NEW.WOB"), 0u);
}

TEST_F(DosFilesTest, ReplacingEndedAnyOtherWayKeepsTheOldFile) {
    make_file("keep.dat", "old bytes");
    // Three ways to end a replacing handle without commit: close, discard, and a reset while it is
    // still open. Each has to remove the temporary and release the handle.
    const std::function<void(Handle)> ends[] = {
        [](Handle h) { EXPECT_EQ(dos::close(h), dos::kOk); },
        [](Handle h) { EXPECT_EQ(dos::discard(h), dos::kOk); },
        [](Handle) { dos::reset(); },
    };
    for (std::size_t i = 0; i < std::size(ends); ++i) {
        SCOPED_TRACE("way out " + std::to_string(i));
        Handle h;
        ASSERT_EQ(dos::create_for_replace("keep.dat", h), dos::kOk);
        uint16_t done = 0;
        ASSERT_EQ(dos::write(h, "new", 3, done), dos::kOk);
        ends[i](h);
        EXPECT_EQ(file_bytes("keep.dat"), "old bytes");
        EXPECT_EQ(entries(), std::vector<std::string>{"keep.dat"});
        EXPECT_EQ(dos::open_handles(), 0);
    }
    Handle plain;
    ASSERT_EQ(dos::create("plain.dat", plain), dos::kOk);
    // The failed commit leaves the plain handle open, so the close after it still succeeds.
    EXPECT_EQ(dos::commit(plain), dos::kInvalidHandle) << "only a replacing handle commits";
    EXPECT_EQ(dos::close(plain), dos::kOk);
}

TEST_F(DosFilesTest, ReplacingIsRefusedWhereNoFileCanBeMade) {
    make_file("ro/old.dat", "old bytes");
    make_file("locked.dat", "locked");
    fs::permissions("locked.dat", fs::perms::owner_read);
    // Permissions are taken away only after the files are made. Read and execute remain, so names
    // inside are still found but no entry can be added.
    fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec);
    Handle h;
    // The file itself may be written. It is the directory that refuses the temporary needed beside
    // it.
    EXPECT_EQ(dos::create_for_replace("RO\\OLD.DAT", h), dos::kAccessDenied) << "a directory without write bit";
    EXPECT_EQ(dos::create_for_replace("RO\\NEW.DAT", h), dos::kAccessDenied);
    EXPECT_EQ(dos::create_for_replace("LOCKED.DAT", h), dos::kAccessDenied);
    EXPECT_EQ(dos::create_for_replace("RO", h), dos::kAccessDenied) << "a directory is no file to replace";
    EXPECT_EQ(dos::create_for_replace("NODIR\\NEW.DAT", h), dos::kPathNotFound);
    EXPECT_EQ(dos::create_for_replace("RO\\", h), dos::kPathNotFound);
    // The write permission is given back before the checks, as files in a directory without it
    // could not be deleted afterwards.
    fs::permissions("ro", fs::perms::owner_all);
    EXPECT_EQ(file_bytes("ro/old.dat"), "old bytes");
    EXPECT_EQ(fs::file_size("locked.dat"), 6u);
    // One entry means that the refused calls left neither a temporary nor NEW.DAT in the
    // directory.
    EXPECT_EQ(std::distance(fs::directory_iterator("ro"), fs::directory_iterator{}), 1);
    EXPECT_EQ(dos::open_handles(), 0);
}

TEST_F(DosFilesTest, AFullDiskFailsTheWriteAndTheOldFileStays) {
    make_file("big.dat", std::string(300, 'o'));
    Handle h;
    ASSERT_EQ(dos::create_for_replace("big.dat", h), dos::kOk);
    const std::string data(200, 'n');
    uint16_t done = 0;
    {
        // The limit holds only inside this block, so that the steps after the write run without
        // it. Of the 200 bytes, 150 fit, and the call reports both the fault and that count.
        const qox_test::FileSizeLimit limit(150);
        EXPECT_EQ(dos::write(h, data.data(), 200, done), dos::kWriteFault);
    }
    EXPECT_EQ(done, 150) << "done tells how far the data got";
    // No commit was made, so the close drops the temporary with its 150 bytes. It succeeds,
    // because the fault was already reported by the write.
    EXPECT_EQ(dos::close(h), dos::kOk);
    EXPECT_EQ(file_bytes("big.dat"), std::string(300, 'o'));
    EXPECT_EQ(entries(), std::vector<std::string>{"big.dat"});
}

// A save killed hard leaves its temporary; the next save of the name
// removes those whose process is gone, and only those.
TEST_F(DosFilesTest, TheNextSaveRemovesTemporariesOfDeadSaves) {
    // Gives the number of a process that has ended. The waitpid is needed, since a child that has
    // ended but was not waited for still counts as a process.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    // The parent of the test process is running, so a temporary with its number must be taken for
    // a save still under way.
    const std::string dead = std::to_string(child), live = std::to_string(::getppid());
    // Each name misses the pattern in one respect: its process is alive, it belongs to another
    // file, its ending has three characters instead of six, an x stands before the number, or more
    // text follows.
    const std::vector<std::string> kept = {"~icon.wob." + live + ".abcdef", "~other.wob." + dead + ".abcdef",
                                           "~icon.wob." + dead + ".abc", "~icon.wob.x" + dead + ".abcdef",
                                           "~icon.wob." + dead + ".abcdef.bak"};
    for (const std::string& name : kept) make_file(name, "kept");
    // These two fit exactly: ~, the file's name on the host, the number of the dead process and
    // six letters or digits. The save names ICON.WOB, so the search has to use the spelling found
    // on the host.
    make_file("~icon.wob." + dead + ".Ab3dEf", "stale");
    make_file("~icon.wob." + dead + ".zzzzzz", "stale");
    make_file("icon.wob", "old");
    Handle h;
    ASSERT_EQ(dos::create_for_replace("ICON.WOB", h), dos::kOk);
    uint16_t done = 0;
    ASSERT_EQ(dos::write(h, "new", 3, done), dos::kOk);
    ASSERT_EQ(dos::commit(h), dos::kOk);
    // What remains is the saved file and the names that do not fit. The two stale files and the
    // save's own temporary are gone.
    std::vector<std::string> expected = kept;
    expected.push_back("icon.wob");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
}

TEST_F(DosFilesTest, ReplacingThroughALinkReplacesWhatItPointsTo) {
    make_file("real/target.dat", "old");
    fs::create_symlink("real/target.dat", "link.dat");
    Handle h;
    ASSERT_EQ(dos::create_for_replace("LINK.DAT", h), dos::kOk);
    uint16_t done = 0;
    ASSERT_EQ(dos::write(h, "new", 3, done), dos::kOk);
    ASSERT_EQ(dos::commit(h), dos::kOk);
    // Putting the new file in place of the link itself would have left the real file with its old
    // bytes and cut the connection.
    EXPECT_TRUE(fs::is_symlink("link.dat"));
    EXPECT_EQ(file_bytes("real/target.dat"), "new");
}

// The line a run-time error over a file operation is explained by: each
// case does some file operations and raises the error its caller would.
TEST_F(DosFilesTest, CauseOfARunTimeErrorNamesOperationFileMeaningAndHostPath) {
    make_file("Theme.ini", "K=1\r\n");
    make_file("short.fnt", "12345");
    make_file("locked.txt", "x");
    ::chmod("locked.txt", 0444);
    fs::create_directory("Sub");
    ASSERT_EQ(::mkfifo("pipe.ini", 0644), 0);
    fs::create_directory("outside");
    make_file("outside/secret.txt", "secret");
    // The target is absolute, because a relative one would be taken from the link's own directory,
    // Sub.
    fs::create_symlink(fs::current_path() / "outside/secret.txt", "Sub/secret.txt");
    struct Case {
        const char* what;
        void (*operations)();
        int runtime_error;
        std::string cause;  // "@" stands for the current directory
    };
    const Case cases[] = {
        {"missing file", [] { Handle h; (void)dos::open("theme.dat", OpenMode::kRead, h); }, 2,
         "open theme.dat: file not found (looked for @/theme.dat)"},
        {"found without regard to case, then short",
         [] {
             Handle h;
             (void)dos::open("THEME.INI", OpenMode::kRead, h);
             // The file has 5 bytes, K=1 and the line end, so a read of 16 succeeds but is short.
             // The caller would raise error 100 for this, and the cause gives both counts.
             char b[16];
             uint16_t done = 0;
             (void)dos::read(h, b, sizeof b, done);
         },
         100, "read THEME.INI: end of file after 5 of 16 bytes (@/Theme.ini)"},
        {"missing directory, the rest as written",
         [] { Handle h; (void)dos::create("C:SUB\\NODIR\\OUT.PCX", h); }, 3,
         "create C:SUB\\NODIR\\OUT.PCX: path not found (looked for @/Sub/NODIR/OUT.PCX)"},
        {"read-only", [] { Handle h; (void)dos::open("locked.txt", OpenMode::kWrite, h); }, 5,
         "open locked.txt: access denied (looked for @/locked.txt)"},
        {"a directory opened as a file", [] { Handle h; (void)dos::open("SUB", OpenMode::kRead, h); }, 5,
         "open SUB: access denied: it is a directory, not a file (@/Sub)"},
        {"a directory created over", [] { Handle h; (void)dos::create("sub", h); }, 5,
         "create sub: access denied: it is a directory, not a file (@/Sub)"},
        {"a FIFO opened as a file, without waiting for a writer",
         [] { Handle h; (void)dos::open("PIPE.INI", OpenMode::kRead, h); }, 5,
         "open PIPE.INI: access denied: it is a FIFO, not a file (@/pipe.ini)"},
        {"a FIFO created over", [] { Handle h; (void)dos::create("pipe.ini", h); }, 5,
         "create pipe.ini: access denied: it is a FIFO, not a file (@/pipe.ini)"},
        {"a FIFO replaced", [] { Handle h; (void)dos::create_for_replace("pipe.ini", h); }, 5,
         "create pipe.ini: access denied: it is a FIFO, not a file (@/pipe.ini)"},
        {"a link out of its drive", [] {
             Handle h;
             // The target lies in the test's directory but not below Sub, so seen from D: the link
             // leads out of the drive.
             dos::map_drive('D', "Sub");
             (void)dos::open("D:\\SECRET.TXT", OpenMode::kRead, h);
         },
         5,
         "open D:\\SECRET.TXT: access denied: it is a link that leads out of its drive (@/Sub/secret.txt)"},
        {"closed handle", [] { char b; uint16_t done = 0; (void)dos::read(Handle{7}, &b, 1, done); }, 6,
         "read handle 7: invalid handle (no file is open on it)"},
        {"a failed read mapped to a disk read error",
         [] {
             Handle h;
             (void)dos::open("short.fnt", OpenMode::kWrite, h);
             // The handle is open for writing only, so the read is refused. The caller raises 100
             // for any failed read, and the cause still tells the real reason.
             char b;
             uint16_t done = 0;
             (void)dos::read(h, &b, 1, done);
         },
         100, "read short.fnt: access denied (@/short.fnt)"},
        {"the failure before a close is still the cause",
         [] {
             Handle h;
             (void)dos::open("short.fnt", OpenMode::kRead, h);
             // Room for 8 bytes where the file has 5. The close that follows succeeds, but must
             // not hide the short read before it.
             char b[8];
             uint16_t done = 0;
             (void)dos::read(h, b, sizeof b, done);
             (void)dos::close(h);
         },
         100, "read short.fnt: end of file after 5 of 8 bytes (@/short.fnt)"},
        {"a success since: the last file worked on",
         [] {
             Handle h;
             (void)dos::open("nothere", OpenMode::kRead, h);
             (void)dos::open("short.fnt", OpenMode::kRead, h);
             // The open of nothere failed, but two operations have succeeded since. The error is
             // therefore put down to the last file used, with the meaning of the error number
             // itself.
             uint32_t bytes = 0;
             (void)dos::size(h, bytes);
         },
         100, "size short.fnt: disk read error (@/short.fnt)"},
        {"an error no file operation explains",
         [] { Handle h; (void)dos::open("nothere", OpenMode::kRead, h); }, 203, ""},
        {"nothing done", [] {}, 2, ""},
    };
    const std::string here = fs::current_path().string();
    for (const Case& c : cases) {
        // Forgets the operations and the mapped drives of the case before. Without it, the last
        // case, which does nothing, would be explained by an older failure.
        dos::reset();
        c.operations();
        std::string expected = c.cause;
        // The directory differs from run to run, so the table holds @ and the real path is put in
        // here.
        for (std::size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, here);
        EXPECT_EQ(dos::cause_of(c.runtime_error), expected) << c.what;
    }
    ::chmod("locked.txt", 0644);
}

// Host entries that are neither files nor directories: a device and a
// socket are refused as a FIFO is, for every way of opening them.
TEST_F(DosFilesTest, OnlyRegularFilesOpen) {
    // Puts the host's devices within reach of DOS names. D:\NULL is not the DOS device NUL, whose
    // name has three letters, so it really leads to /dev/null.
    ASSERT_TRUE(dos::map_drive('D', "/dev"));
    const std::string socket_path = here("sock");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path goes into an array of fixed size. It has to be shorter than the array, so that one
    // of the zero bytes set above remains as its end.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    // Binding is what makes the socket's entry in the directory. Nobody needs to listen on it for
    // the test.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const char* name : {"D:\\NULL", "D:\\ZERO", "SOCK"}) {
        SCOPED_TRACE(name);
        // Every mode is tried, because a refusal in only one of them would still let the device be
        // opened in another.
        for (const OpenMode mode : {OpenMode::kRead, OpenMode::kWrite, OpenMode::kReadWrite}) {
            Handle h{99};
            EXPECT_EQ(dos::open(name, mode, h), dos::kAccessDenied);
            EXPECT_EQ(h.value, 99);
        }
        Handle h;
        EXPECT_EQ(dos::create(name, h), dos::kAccessDenied);
        EXPECT_EQ(dos::create_for_replace(name, h), dos::kAccessDenied);
        EXPECT_EQ(dos::open_handles(), 0);
    }
    Handle h;
    (void)dos::open("D:\\NULL", OpenMode::kRead, h);
    EXPECT_EQ(dos::cause_of(5), "open D:\\NULL: access denied: it is a host device, not a file (/dev/null)");
    (void)dos::open("sock", OpenMode::kRead, h);
    EXPECT_EQ(dos::cause_of(5), "open sock: access denied: it is a socket, not a file (" + socket_path + ")");
    ::close(sock);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// What the host's close says reaches the program: a handle written through
// reports the failed close as a failed write (the cause names the file); a
// handle only read from has nothing to lose. The handle is free either way.
TEST_F(DosFilesTest, CloseReportsAWriteTheHostCouldNotStore) {
    Handle h;
    ASSERT_EQ(dos::create("LATE.TXT", h), dos::kOk);
    uint16_t done = 0;
    ASSERT_EQ(dos::write(h, "data", 4, done), dos::kOk);
    // Closes the file on the host's side while the DOS handle still counts as open, so that the
    // host's own close fails when dos::close gets to it.
    ASSERT_TRUE(close_behind_the_back("LATE.TXT"));
    EXPECT_EQ(dos::close(h), dos::kWriteFault);
    // The failed close has still freed the handle. Otherwise each such failure would cost the
    // program one of its fifteen.
    EXPECT_EQ(dos::open_handles(), 0);
    EXPECT_EQ(dos::cause_of(101), "write LATE.TXT: write fault (" + here("LATE.TXT") + ")");  // disk write error

    // The same failure again, but through a handle that has written nothing, so the close has no
    // loss to report.
    ASSERT_EQ(dos::open("LATE.TXT", OpenMode::kRead, h), dos::kOk);
    ASSERT_TRUE(close_behind_the_back("LATE.TXT"));
    EXPECT_EQ(dos::close(h), dos::kOk);
    EXPECT_EQ(dos::open_handles(), 0);
    // A second close finds nothing open, which shows that the first one released the handle.
    EXPECT_EQ(dos::close(h), dos::kInvalidHandle);
}

}  // namespace
}  // namespace platform
