// SPDX-License-Identifier: MIT
#pragma once
// The sinewave screen computed from the drawing rules, the theme, the
// wallpaper and BITMAPS.FNT, as a 640 x 480 grid of palette indices, for
// the headless end-to-end test and the desktop run; its desktop, window and
// text painters also serve the other programs' screens.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/formats/pcx_codec.h"

namespace sinewave_screen {

constexpr int kScreenW = 640, kScreenH = 480;
// The window: Init(20, 20, 400, 200, ...).
constexpr int kWinX = 20, kWinY = 20, kWinW = 400, kWinH = 200;

inline std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// False, with the reason, when the file is not a PCX picture.
inline bool read_pcx(const std::filesystem::path& path, platform::pcx::Picture& picture, std::string& error) {
    const std::vector<uint8_t> bytes = file_bytes(path);
    if (platform::pcx::decode_file(bytes, picture) != platform::pcx::DecodeStatus::kOk) {
        error = path.string() + " is not a PCX picture";
        return false;
    }
    return true;
}

// Key=Value lines of theme.ini.
inline std::map<std::string, std::string> read_theme(const std::filesystem::path& path) {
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
    int tb_color = 0, win_color = 0, light = 0, dark = 0, font_color = 0, btn_face = 0, btn_font = 0;
    int menu_off = 0;
    platform::pcx::Picture wallpaper;
    int cursor_w = 0, cursor_h = 0;
    int glyph_h = 0;
    std::vector<uint8_t> glyphs;  // glyph_h rows of each of the 256 characters

    // False, with the reason, when a file is missing or unreadable.
    bool load(const std::filesystem::path& dir, std::string& error) {
        auto theme = read_theme(dir / "theme.ini");
        for (const char* key :
             {"TBColor", "WinColor", "LightShad", "DarkShad", "FontColor", "BTNFace", "BTNFont", "MenuOff",
              "WallPaper"})
            if (!theme.count(key)) {
                error = (dir / "theme.ini").string() + " has no " + key;
                return false;
            }
        tb_color = std::stoi(theme.at("TBColor"));
        win_color = std::stoi(theme.at("WinColor"));
        light = std::stoi(theme.at("LightShad"));
        dark = std::stoi(theme.at("DarkShad"));
        font_color = std::stoi(theme.at("FontColor"));
        btn_face = std::stoi(theme.at("BTNFace"));
        btn_font = std::stoi(theme.at("BTNFont"));
        menu_off = std::stoi(theme.at("MenuOff"));
        if (!read_pcx(dir / theme.at("WallPaper"), wallpaper, error)) return false;
        platform::pcx::Picture cursor;
        if (!read_pcx(dir / "NORMAL.PCX", cursor, error)) return false;
        cursor_w = cursor.width;
        cursor_h = cursor.height;
        const std::vector<uint8_t> font = file_bytes(dir / "BITMAPS.FNT");
        if (font.size() >= 6) {
            glyph_h = font[4];
            const std::size_t size = 256u * static_cast<std::size_t>(glyph_h);
            if (font.size() >= 6 + size) glyphs.assign(font.begin() + 6, font.begin() + 6 + std::ptrdiff_t(size));
        }
        if (glyphs.empty()) {
            error = (dir / "BITMAPS.FNT").string() + " has no font 1";
            return false;
        }
        return true;
    }
    bool glyph_ink(unsigned char ch, int row, int column) const {
        if (row < 0 || row >= glyph_h || column < 0 || column > 7) return false;
        return (glyphs[static_cast<std::size_t>(ch * glyph_h + row)] >> (7 - column)) & 1;
    }
    // The columns a proportional character shows: from its first inked
    // column to one blank after its last; an empty glyph shows 1 to 7.
    void spacing(unsigned char ch, int& first, int& count) const {
        int bits = 0;
        for (int row = 0; row < glyph_h; ++row) bits |= glyphs[static_cast<std::size_t>(ch * glyph_h + row)];
        int left = 0, right = 0;
        while (left < 8 && !((bits >> (7 - left)) & 1)) ++left;
        while (right < 8 && !((bits >> right) & 1)) ++right;
        if (bits == 0) left = right = 1;
        if (right > 0) --right;
        first = left;
        count = 8 - left - right;
    }
};

// The palette index each pixel must have (-1: not given by the rules).
class ExpectedScreen {
public:
    ExpectedScreen() : px_(kScreenW * kScreenH, -1) {}
    int at(int x, int y) const { return px_[static_cast<std::size_t>(y * kScreenW + x)]; }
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

    // Mismatches with a snap of the mode, the first few spelt out; empty
    // when every given pixel matches.
    std::string compare(const platform::pcx::Picture& snap) const {
        if (snap.width != kScreenW || snap.height != kScreenH)
            return "snap is " + std::to_string(snap.width) + " x " + std::to_string(snap.height);
        std::ostringstream out;
        int wrong = 0;
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x) {
                const int want = at(x, y);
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

inline int curve_offset(int i) { return static_cast<int>(std::lround(50.0 * std::sin(i / 10.0))); }

// The desktop: cleared to colour 0, the wallpaper centred on it.
inline void paint_desktop(ExpectedScreen& e, const Assets& a) {
    const auto& wp = a.wallpaper;
    const int wx = 639 / 2 - wp.width / 2, wy = 479 / 2 - wp.height / 2;
    for (int sy = 0; sy < kScreenH; ++sy)
        for (int sx = 0; sx < kScreenW; ++sx) {
            const int px = sx - wx, py = sy - wy;
            const bool on = px >= 0 && py >= 0 && px < wp.width && py < wp.height;
            e.set(sx, sy, on ? wp.pixels[static_cast<std::size_t>(py * wp.width + px)] : 0);
        }
}

// Text in font 1 with its origin (the glyphs' top-left) at (x, y), fixed
// spacing of 8 pixels, only the ink drawn.
inline void paint_text(ExpectedScreen& e, const Assets& a, int x, int y, const std::string& text, int color) {
    for (std::size_t k = 0; k < text.size(); ++k)
        for (int row = 0; row < a.glyph_h; ++row)
            for (int col = 0; col < 8; ++col)
                if (a.glyph_ink(static_cast<unsigned char>(text[k]), row, col))
                    e.set(x + 8 * static_cast<int>(k) + col, y + row, color);
}

// The same with proportional spacing: each character as its columns from
// the first inked one to one blank after the last.
inline void paint_proportional_text(ExpectedScreen& e, const Assets& a, int x, int y, const std::string& text,
                                    int color) {
    for (const char c : text) {
        const auto ch = static_cast<unsigned char>(c);
        int first = 0, count = 8;
        a.spacing(ch, first, count);
        for (int row = 0; row < a.glyph_h; ++row)
            for (int col = first; col < first + count; ++col)
                if (a.glyph_ink(ch, row, col)) e.set(x + col - first, y + row, color);
        x += count;
    }
}

// A window at (x, y), w x h, as Window's Draw paints it; title is the
// stored title, with its appended blank.
inline void paint_window(ExpectedScreen& e, const Assets& a, int x, int y, int w, int h, const std::string& title) {
    const int r = x + w, b = y + h;

    // Title bar, rows y to y + 25. Its rounded corners are left open,
    // except the pixels they cut off, which keep the desktop.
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

    // The title in font 1: first the shadow (colour 17) 2 pixels right
    // and down, then the text over it.
    paint_text(e, a, x + 8, y + 7, title, 17);
    paint_text(e, a, x + 6, y + 5, title, a.font_color);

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
}

// The desktop with the sine wave window at (x, y) and the pointer's
// picture at (pointer_x, pointer_y) left open.
inline ExpectedScreen expected_screen(const Assets& a, int x, int y, int pointer_x, int pointer_y) {
    ExpectedScreen e;
    paint_desktop(e, a);
    paint_window(e, a, x, y, kWinW, kWinH, "Sine Wave ");

    // The curve in colour 15: 256 segments from the axis point.
    int step = 0, offset = 0;
    for (int i = 1; i <= 256; ++i) {
        const int next = curve_offset(i);
        e.line(x + 20 + step, y + 100 + offset, x + 20 + i, y + 100 + next, 15);
        step = i;
        offset = next;
    }

    e.fill(pointer_x, pointer_y, pointer_x + a.cursor_w - 1, pointer_y + a.cursor_h - 1, -1);
    return e;
}

}  // namespace sinewave_screen
