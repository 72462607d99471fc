// SPDX-License-Identifier: MIT
#include "setup/setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/vesa256.h"
#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/machine.h"
#include "platform/hardware/vbe_adapter.h"
#include "power_on.h"
#include "temp_dir.h"

namespace setup {
namespace {

namespace fs = std::filesystem;
namespace console = platform::console;

// The answers, a byte at a time, as standard input that is not a terminal.
class Answers final : public console::ConsoleHost {
public:
    explicit Answers(std::string input) : input_(std::move(input)) {}
    bool terminal() const override { return false; }
    // The cast keeps bytes above 127 from becoming negative, where 0xFF would look like the -1
    // that marks the end of input.
    int read_byte() override { return at_ < input_.size() ? static_cast<unsigned char>(input_[at_++]) : -1; }
    // The waiting time is ignored: what is left of the answers is there at once, and after them
    // nothing comes.
    bool byte_within(int) override { return at_ < input_.size(); }

private:
    std::string input_;
    std::size_t at_ = 0;
};

// Drives C: (the compiler in TP\BIN) and A: (sample sources) of the test's
// own; no COMSPEC, since every case stops before a command would run.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The drives are given as the relative paths c and a, so this directory has to be the
        // current one before a file is looked up.
        ASSERT_TRUE(dir_.enter("qox-setup"));
        make("c/TP/BIN/TPC.EXE");
        make("a/QOX/qox.pas");
        make("a/demo.pas");
        ::setenv("QOX_DRIVE_C", "c", 1);
        ::setenv("QOX_DRIVE_A", "a", 1);
        ::setenv("QOX_PAUSE_UNIT_US", "1", 1);
        ::setenv("QOX_BACKEND", "headless", 1);
        ::unsetenv("COMSPEC");
        ::unsetenv("QOX_WAV");
        ::unsetenv("QOX_SCRIPT");
        qox_test::power_on<vesa256::reset_state>();
    }
    void TearDown() override {
        for (const char* v : {"QOX_DRIVE_C", "QOX_DRIVE_A", "QOX_PAUSE_UNIT_US", "QOX_BACKEND"}) ::unsetenv(v);
        // Ends a capture that a test may have left open.
        console::end_capture();
        qox_test::power_on<vesa256::reset_state>();
        dir_.remove();
    }
    // Creates the directories above the file too. Given a directory's name, as in c/LIB, it puts a
    // plain file in the way, which is how two cases keep the installer from making that directory.
    void make(const fs::path& file) const {
        fs::create_directories((dir_.path() / file).parent_path());
        std::ofstream(dir_.path() / file) << "unit x;\n";
    }
    qox_test::TempDir dir_;
};

// Directories that cannot be made or entered stop the installer at once,
// named, with the DOS error as the exit code, on the text screen.
TEST_F(SetupTest, ADirectoryThatFailsStopsItAtOnce) {
    struct Case {
        const char* what;
        std::function<void()> layout;
        const char* answers;
        int code;
        const char* message;
    };
    // DOS error 5 is access denied, 3 path not found and 15 invalid drive. The second case has no
    // y after C:\LIB because its layout has already created that directory. The third removes
    // a/QOX for good, so a case that needs it has to come earlier.
    const std::vector<Case> cases = {
        {"the install directory cannot be made", [this] { make("c/LIB"); }, "C:\\tp\nC:\\LIB\ny", 5,
         "Setup stopped: cannot create directory C:\\LIB (DOS error 5)."},
        {"its QOX folder cannot be made", [this] { make("c/LIB/QOX"); }, "C:\\tp\nC:\\LIB\nA:\n ", 5,
         "Setup stopped: cannot create directory C:\\LIB\\QOX (DOS error 5)."},
        {"the source has no QOX folder", [this] { fs::remove_all(dir_.path() / "a/QOX"); }, "C:\\tp\nC:\\LIB\nyA:\n ", 3,
         "Setup stopped: cannot enter directory A:\\QOX (DOS error 3)."},
        {"the source is on no drive", [] {}, "C:\\tp\nC:\\LIB\nyB:\n ", 15,
         "Setup stopped: cannot enter directory B:\\QOX (DOS error 15)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs before the layout, which may put a LIB of its own there.
        fs::remove_all(dir_.path() / "c/LIB");
        c.layout();
        qox_test::power_on<vesa256::reset_state>();
        console::set_host(std::make_unique<Answers>(c.answers));
        console::begin_capture();
        EXPECT_EQ(run(), c.code);
        const std::string out = console::end_capture();
        // Takes the last line alone. The search starts at size - 2 to skip the final newline and
        // finds the one before it; with a single line rfind gives npos, and npos + 1 = 0 takes the
        // whole text.
        EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), std::string(c.message) + "\n") << out;
        EXPECT_EQ(platform::adapter().current_mode(), platform::kTextMode3);
        // The installer enters directories as it runs, and the relative drive paths need the
        // test's own directory again.
        fs::current_path(dir_.path());
    }
}

}  // namespace
}  // namespace setup
