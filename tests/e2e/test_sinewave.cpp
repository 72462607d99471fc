// sinewave end to end: the built program under the headless backend and an
// input script, in a copy of the asset directory, its snaps compared with
// screens computed here from the drawing rules and the asset files.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "demos/sinewave.h"
#include "graphics/pcx_codec.h"
#include "graphics/vesa256.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/vbe_adapter.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScreenW = 640, kScreenH = 480;
// Where the scripts park the pointer before a snap, away from the window.
constexpr int kParkX = 600, kParkY = 400;
// The window: Init(20, 20, 400, 200, ...).
constexpr int kWinX = 20, kWinY = 20, kWinW = 400, kWinH = 200;

std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

vesa256::pcx::Picture read_pcx(const fs::path& path) {
    vesa256::pcx::Picture picture;
    const std::vector<uint8_t> bytes = file_bytes(path);
    const auto status = vesa256::pcx::decode_file(bytes, picture);
    EXPECT_EQ(status, vesa256::pcx::DecodeStatus::kOk) << path;
    return picture;
}

// Key=Value lines of theme.ini, as numbers where they are numbers.
std::map<std::string, std::string> read_theme(const fs::path& path) {
    std::map<std::string, std::string> keys;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        keys.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return keys;
}

// What the screen is made of: the theme's colours, the wallpaper, the
// pointer's size and font 1 of BITMAPS.FNT.
struct Assets {
    int tb_color = 0, win_color = 0, light = 0, dark = 0, font_color = 0;
    vesa256::pcx::Picture wallpaper;
    int cursor_w = 0, cursor_h = 0;
    int glyph_h = 0;
    std::vector<uint8_t> glyphs;  // glyph_h rows of each of the 256 characters

    static Assets load(const fs::path& dir) {
        Assets a;
        auto theme = read_theme(dir / "theme.ini");
        a.tb_color = std::stoi(theme.at("TBColor"));
        a.win_color = std::stoi(theme.at("WinColor"));
        a.light = std::stoi(theme.at("LightShad"));
        a.dark = std::stoi(theme.at("DarkShad"));
        a.font_color = std::stoi(theme.at("FontColor"));
        a.wallpaper = read_pcx(dir / theme.at("WallPaper"));
        const auto cursor = read_pcx(dir / "NORMAL.PCX");
        a.cursor_w = cursor.width;
        a.cursor_h = cursor.height;
        const std::vector<uint8_t> font = file_bytes(dir / "BITMAPS.FNT");
        EXPECT_GE(font.size(), 6u);
        if (font.size() >= 6) {
            a.glyph_h = font[4];
            const std::size_t size = 256u * static_cast<std::size_t>(a.glyph_h);
            if (font.size() >= 6 + size) a.glyphs.assign(font.begin() + 6, font.begin() + 6 + std::ptrdiff_t(size));
        }
        EXPECT_FALSE(a.glyphs.empty()) << "font 1 of BITMAPS.FNT";
        return a;
    }
    bool glyph_ink(unsigned char ch, int row, int column) const {
        if (row < 0 || row >= glyph_h || column < 0 || column > 7) return false;
        return (glyphs[static_cast<std::size_t>(ch * glyph_h + row)] >> (7 - column)) & 1;
    }
};

// A screen that the snap must match where a colour is given (-1: not
// checked).
class ExpectedScreen {
public:
    ExpectedScreen() : px_(kScreenW * kScreenH, -1) {}
    void set(int x, int y, int c) {
        if (x >= 0 && y >= 0 && x < kScreenW && y < kScreenH) px_[static_cast<std::size_t>(y * kScreenW + x)] = c;
    }
    void fill(int x1, int y1, int x2, int y2, int c) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) set(x, y, c);
    }
    // Bresenham's integer line with the decision value 2m - M, as the
    // graphics core's lines are drawn.
    void line(int x1, int y1, int x2, int y2, int c) {
        const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
        const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
        const bool x_major = dx >= dy;
        const int major = x_major ? dx : dy, minor = x_major ? dy : dx;
        int d = 2 * minor - major, x = x1, y = y1;
        set(x, y, c);
        for (int k = 0; k < major; ++k) {
            if (d > 0) {
                (x_major ? y : x) += x_major ? sy : sx;
                d += 2 * (minor - major);
            } else {
                d += 2 * minor;
            }
            (x_major ? x : y) += x_major ? sx : sy;
            set(x, y, c);
        }
    }

    // Mismatches, the first few spelt out.
    std::string compare(const vesa256::pcx::Picture& snap) const {
        if (snap.width != kScreenW || snap.height != kScreenH)
            return "snap is " + std::to_string(snap.width) + " x " + std::to_string(snap.height);
        std::ostringstream out;
        int wrong = 0;
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x) {
                const int want = px_[static_cast<std::size_t>(y * kScreenW + x)];
                const int got = snap.pixels[static_cast<std::size_t>(y * kScreenW + x)];
                if (want < 0 || want == got) continue;
                if (++wrong <= 12) out << " (" << x << "," << y << ") is " << got << ", not " << want << ";";
            }
        if (wrong == 0) return {};
        return std::to_string(wrong) + " pixels differ:" + out.str();
    }

private:
    std::vector<int> px_;
};

int curve_offset(int i) { return static_cast<int>(std::lround(50.0 * std::sin(i / 10.0))); }

// The desktop with the sine wave window at (x, y) and the pointer parked.
ExpectedScreen expected_screen(const Assets& a, int x, int y) {
    ExpectedScreen e;
    const auto& wp = a.wallpaper;
    const int wx = 639 / 2 - wp.width / 2, wy = 479 / 2 - wp.height / 2;
    for (int sy = 0; sy < kScreenH; ++sy)
        for (int sx = 0; sx < kScreenW; ++sx) {
            const int px = sx - wx, py = sy - wy;
            const bool on = px >= 0 && py >= 0 && px < wp.width && py < wp.height;
            e.set(sx, sy, on ? wp.pixels[static_cast<std::size_t>(py * wp.width + px)] : 0);
        }
    const int r = x + kWinW, b = y + kWinH;

    // Title bar, rows y to y + 25. Its rounded corners are left
    // unchecked, except the pixels they cut off, which keep the desktop.
    for (int k = 0; k <= 4; ++k) {
        const int cut = k == 0 ? 5 : k == 1 ? 3 : k == 2 ? 2 : 1;
        for (int i = cut; i <= 4; ++i) {
            e.set(x + i, y + k, -1);
            e.set(r - i, y + k, -1);
        }
    }
    e.fill(x + 5, y, r - 5, y, 45);
    e.fill(x + 5, y + 1, r - 5, y + 1, 39);
    e.fill(x + 5, y + 2, r - 5, y + 2, 33);
    e.fill(x + 5, y + 3, r - 5, y + 4, a.tb_color);
    e.fill(x + 3, y + 5, r - 3, y + 20, a.tb_color);
    e.fill(x + 3, y + 21, r - 3, y + 22, 26);
    e.fill(x + 3, y + 23, r - 3, y + 23, 25);
    e.fill(x + 3, y + 24, r - 3, y + 24, 24);
    e.fill(x + 3, y + 25, r - 3, y + 25, 232);
    e.fill(x, y + 5, x, y + 25, 45);
    e.fill(x + 1, y + 5, x + 1, y + 24, 39);
    e.set(x + 1, y + 25, 232);
    e.fill(x + 2, y + 5, x + 2, y + 23, 33);
    e.set(x + 2, y + 24, 24);
    e.set(x + 2, y + 25, 232);
    e.fill(r, y + 5, r, y + 25, 232);
    // Column r - 1 under the later rows of the gradient.
    e.fill(r - 1, y + 5, r - 1, y + 25, 24);
    e.fill(r - 1, y + 21, r - 1, y + 22, 26);
    e.set(r - 1, y + 23, 25);
    e.fill(r - 2, y + 5, r - 2, y + 22, 26);
    e.set(r - 2, y + 23, 25);
    e.set(r - 2, y + 24, 24);
    e.set(r - 2, y + 25, 232);

    // The title with its blank, in font 1: first the shadow (colour 17)
    // 2 pixels right and down, then the text over it.
    const std::string title = "Sine Wave ";
    for (const int shift : {2, 0})
        for (std::size_t k = 0; k < title.size(); ++k)
            for (int row = 0; row < a.glyph_h; ++row)
                for (int col = 0; col < 8; ++col)
                    if (a.glyph_ink(static_cast<unsigned char>(title[k]), row, col))
                        e.set(x + 6 + shift + 8 * static_cast<int>(k) + col, y + 5 + shift + row,
                              shift ? 17 : a.font_color);

    // Close box, raised: face, two bevels, the cross.
    const int cx = r - 20, cy = y + 5;
    e.fill(cx, cy, cx + 15, cy + 15, a.tb_color);
    e.fill(cx, cy, cx + 15, cy, 39);
    e.fill(cx, cy, cx, cy + 15, 39);
    e.fill(cx + 15, cy, cx + 15, cy + 15, 0);
    e.fill(cx, cy + 15, cx + 15, cy + 15, 0);
    e.fill(cx + 1, cy + 1, cx + 14, cy + 1, 33);
    e.fill(cx + 1, cy + 1, cx + 1, cy + 14, 33);
    e.fill(cx + 14, cy + 1, cx + 14, cy + 14, 19);
    e.fill(cx + 1, cy + 14, cx + 14, cy + 14, 19);
    for (int d = 0; d < 8; ++d) {
        e.set(cx + 4 + d, cy + 4 + d, 15);
        e.set(cx + 4 + d, cy + 11 - d, 15);
    }

    // Frame and client area.
    e.fill(x, y + 27, r, b, a.win_color);
    e.fill(x, y + 26, r, y + 26, a.light);
    e.fill(x, y + 26, x, b, a.light);
    e.fill(r, y + 26, r, b, a.dark);
    e.fill(x, b, r, b, a.dark);

    // The curve in colour 15: 256 segments from the axis point.
    int step = 0, offset = 0;
    for (int i = 1; i <= 256; ++i) {
        const int next = curve_offset(i);
        e.line(x + 20 + step, y + 100 + offset, x + 20 + i, y + 100 + next, 15);
        step = i;
        offset = next;
    }

    e.fill(kParkX, kParkY, kParkX + a.cursor_w - 1, kParkY + a.cursor_h - 1, -1);
    return e;
}

class SinewaveRun : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qox_e2e_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        for (const auto& entry : fs::directory_iterator(QOX_ASSET_DIR))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), dir_ / entry.path().filename());
        assets_ = Assets::load(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the built program in the copy with the script; its exit code,
    // or -1 when it did not exit by itself.
    int run(const std::string& script) {
        std::ofstream(dir_ / "run.qs", std::ios::binary) << script;
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(dir_.c_str()) != 0) ::_exit(126);
            const int out = ::creat("out.txt", 0644);
            if (out < 0) ::_exit(126);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::setenv("QOX_BACKEND", "headless", 1);
            ::setenv("QOX_SCRIPT", "run.qs", 1);
            ::unsetenv("QOX_WAV");
            ::execl(QOX_SINEWAVE, "sinewave", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string output() const {
        const auto bytes = file_bytes(dir_ / "out.txt");
        return {bytes.begin(), bytes.end()};
    }
    vesa256::pcx::Picture snap(const char* name) const { return read_pcx(dir_ / name); }

    fs::path dir_;
    Assets assets_;
};

const std::string kPark = "move " + std::to_string(kParkX) + " " + std::to_string(kParkY) + "\n";

}  // namespace

TEST(SinewaveCurve, OffsetsOfTheExamples) {
    EXPECT_EQ(curve_offset(1), 5);  // 50 sin 0.1 = 4.99
    EXPECT_EQ(curve_offset(16), 50);
    EXPECT_EQ(curve_offset(47), -50);
    EXPECT_EQ(curve_offset(32), -3);
    EXPECT_EQ(curve_offset(256), 23);
}

TEST_F(SinewaveRun, StartsWithItsWindowAndCurveAndEndsOnEsc) {
    const int code = run(kPark + "snap start.pcx\ntype a\nwait 600\nsnap after_key.pcx\nkey esc\n");
    EXPECT_EQ(code, 0) << output();
    EXPECT_NE(output().find("Reading Theme Data \n"), std::string::npos) << output();

    const ExpectedScreen want = expected_screen(assets_, kWinX, kWinY);
    const auto start = snap("start.pcx");
    EXPECT_EQ(want.compare(start), "");
    // The example points of the curve, in colour 15.
    const auto at = [&](int x, int y) { return start.pixels[static_cast<std::size_t>(y * kScreenW + x)]; };
    EXPECT_EQ(at(kWinX + 20, kWinY + 100), 15);
    EXPECT_EQ(at(kWinX + 21, kWinY + 105), 15);
    EXPECT_EQ(at(kWinX + 36, kWinY + 150), 15);
    EXPECT_EQ(at(kWinX + 67, kWinY + 50), 15);
    EXPECT_EQ(at(kWinX + 52, kWinY + 97), 15);
    EXPECT_EQ(at(kWinX + 276, kWinY + 123), 15);
    EXPECT_EQ(at(kWinX + 277, kWinY + 123), assets_.win_color);

    // Another key is read and ignored.
    EXPECT_EQ(want.compare(snap("after_key.pcx")), "");
}

TEST_F(SinewaveRun, TitleBarDragMovesWindowAndCurve) {
    const int code = run("drag 200 30 300 130\n" + kPark + "snap moved.pcx\nkey esc\n");
    EXPECT_EQ(code, 0) << output();
    // Everything outside the window at its new place is the desktop again.
    EXPECT_EQ(expected_screen(assets_, kWinX + 100, kWinY + 100).compare(snap("moved.pcx")), "");
}

TEST_F(SinewaveRun, CloseBoxReleasedOutsideKeepsItRunning) {
    const int box_x = kWinX + kWinW - 12, box_y = kWinY + 13;
    const int code = run("move " + std::to_string(box_x) + " " + std::to_string(box_y) +
                         "\ndown\nmove 300 150\nup\n" + kPark + "snap open.pcx\nkey esc\n");
    EXPECT_EQ(code, 0) << output();
    EXPECT_EQ(expected_screen(assets_, kWinX, kWinY).compare(snap("open.pcx")), "");
}

TEST_F(SinewaveRun, CloseBoxClickEndsIt) {
    const int box_x = kWinX + kWinW - 12, box_y = kWinY + 13;
    const int code =
        run("click " + std::to_string(box_x) + " " + std::to_string(box_y) + "\nwait 2000\nsnap late.pcx\n");
    EXPECT_EQ(code, 0) << output();
    EXPECT_FALSE(fs::exists(dir_ / "late.pcx")) << "the program went on after the close box";
}

// The same program inside this process, so that the emulated PC can be
// looked at after its end.
TEST_F(SinewaveRun, EscEndsWithCodeZeroInTextMode3) {
    std::ofstream(dir_ / "esc.qs", std::ios::binary) << kPark << "key esc\n";
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    ::setenv("QOX_BACKEND", "headless", 1);
    ::setenv("QOX_SCRIPT", "esc.qs", 1);
    platform::reset_runtime();
    platform::heap::reset();
    vesa256::reset_state();
    const int code = sinewave::run();
    fs::current_path(previous);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(platform::error_code(), 0);
    EXPECT_EQ(platform::adapter().current_mode(), platform::kTextMode3);
    EXPECT_FALSE(vesa256::video_mode_state().GraphicsOpen);
}
