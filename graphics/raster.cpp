#include "graphics/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/video_mode.h"
#include "platform/machine.h"

namespace vesa256 {
namespace {

RasterState rs;

constexpr uint32_t kBankSize = 0x10000;

inline uint16_t rotl(uint16_t v, unsigned n) {
    n &= 15;
    return n ? static_cast<uint16_t>((v << n) | (v >> (16 - n))) : v;
}

inline uint8_t* write_ptr() { return platform::video_window().write; }
inline const uint8_t* read_ptr() { return platform::video_window().read; }

// Selects the bank of a linear offset and returns the offset in the window.
inline uint32_t select(uint32_t offset) {
    SelectBank(static_cast<uint8_t>(offset >> 16));
    return offset & 0xFFFF;
}

inline uint32_t linear(int x, int y) {
    return static_cast<uint32_t>(y) * video_mode_state().BytesPerLine + static_cast<uint32_t>(x);
}

inline bool on_screen_x(int x) { return x >= 0 && x <= video_mode_state().LastColumn; }
inline bool on_screen_y(int y) { return y >= 0 && y <= video_mode_state().LastRow; }

// New value of a pixel under the combining rules, by base mode (0 copy, 1
// XOR, 2 OR, 8 transparent copy, anything else AND).
inline uint8_t combine(uint8_t base_mode, uint8_t old, uint8_t color) {
    switch (base_mode) {
        case 0: return color;
        case 1: return old ^ color;
        case 2: return old | color;
        default: return old & color;
    }
}

// One run of pixels in video memory with a 16-pixel colour tile (pattern
// bit 1 = draw colour, 0 = back colour) and, for the transparent mode, a
// mask of the pixels to touch. Pixel i of the run takes tile[(phase + i) % 16].
struct Tile {
    uint8_t color[32];
    uint8_t mask[32];
};

void fill_tile(Tile& t, uint16_t pattern, uint8_t draw, uint8_t back) {
    for (int j = 0; j < 16; ++j) {
        const bool bit = (pattern >> (15 - j)) & 1;
        t.color[j] = t.color[j + 16] = bit ? draw : back;
        t.mask[j] = t.mask[j + 16] = bit ? 0xFF : 0x00;
    }
}

template <class Op>
inline void tiled(uint8_t* dst, const uint8_t* src, uint32_t count, const uint8_t* tile, unsigned phase, Op op) {
    const uint8_t* t = tile + (phase & 15);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16)
        for (int j = 0; j < 16; ++j) dst[i + j] = op(src[i + j], t[j]);
    for (int j = 0; i < count; ++i, ++j) dst[i] = op(src[i], t[j]);
}

// Writes count bytes from window offset w of the current bank.
void write_piece(uint32_t w, uint32_t count, uint8_t mode, const Tile* tile, unsigned phase) {
    uint8_t* dst = write_ptr() + w;
    const uint8_t* src = read_ptr() + w;
    if (!tile) {
        const uint8_t color = mode >= 4 ? static_cast<uint8_t>(~rs.DrawColor) : rs.DrawColor;
        switch (mode & 3) {
            case 0: std::memset(dst, color, count); return;
            case 1: for (uint32_t i = 0; i < count; ++i) dst[i] = src[i] ^ color; return;
            case 2: for (uint32_t i = 0; i < count; ++i) dst[i] = src[i] | color; return;
            default: for (uint32_t i = 0; i < count; ++i) dst[i] = src[i] & color; return;
        }
    }
    if (mode == 8) {
        const uint8_t* m = tile->mask + (phase & 15);
        const uint8_t* c = tile->color + (phase & 15);
        uint32_t i = 0;
        for (; i + 16 <= count; i += 16)
            for (int j = 0; j < 16; ++j)
                dst[i + j] = static_cast<uint8_t>((src[i + j] & ~m[j]) | (c[j] & m[j]));
        for (int j = 0; i < count; ++i, ++j) dst[i] = static_cast<uint8_t>((src[i] & ~m[j]) | (c[j] & m[j]));
        return;
    }
    switch (mode & 3) {
        case 0:
            tiled(dst, src, count, tile->color, phase, [](uint8_t, uint8_t c) { return c; });
            return;
        case 1:
            tiled(dst, src, count, tile->color, phase, [](uint8_t o, uint8_t c) { return static_cast<uint8_t>(o ^ c); });
            return;
        case 2:
            tiled(dst, src, count, tile->color, phase, [](uint8_t o, uint8_t c) { return static_cast<uint8_t>(o | c); });
            return;
        default:
            tiled(dst, src, count, tile->color, phase, [](uint8_t o, uint8_t c) { return static_cast<uint8_t>(o & c); });
            return;
    }
}

}  // namespace

const RasterState& raster_state() { return rs; }

void SetRasterColors(uint8_t draw_color, uint8_t back_color) {
    rs.DrawColor = draw_color;
    rs.BackColor = back_color;
}

void SetRasterWriteMode(uint8_t write_mode) {
    rs.WriteMode = write_mode;
    rs.BaseMode = write_mode & 0x0B;
    rs.InvertColors = (write_mode >> 2) & 1;
}

void SetPatternWord(uint16_t pattern) { rs.PatternWord = pattern; }

void reset_raster_state() { rs = RasterState{}; }

void SetViewport(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip) {
    SortRect(x1, y1, x2, y2);
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > GetMaxX()) x2 = GetMaxX();
    if (y2 > GetMaxY()) y2 = GetMaxY();
    rs.ViewHeight = static_cast<int16_t>(y2 - y1 + 1);
    rs.ViewLeft = x1;
    rs.ViewRight = x2;
    rs.ViewTop = y1;
    rs.ViewBottom = y2;
    rs.ViewClip = clip;
}

void GetViewport(ViewportRec& rec) { rec = {rs.ViewLeft, rs.ViewTop, rs.ViewRight, rs.ViewBottom, rs.ViewClip}; }

void SetViewportRec(const ViewportRec& rec) { SetViewport(rec.left, rec.top, rec.right, rec.bottom, rec.clip); }

void ResetViewport() { SetViewport(0, 0, GetMaxX(), GetMaxY(), true); }

void SortRect(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
}

void NormalizeRect(int16_t& x, int16_t& y, int16_t& w, int16_t& h) {
    if (w <= 0) {
        x = static_cast<int16_t>(x + w);
        w = static_cast<int16_t>(-w);
    }
    if (h <= 0) {
        y = static_cast<int16_t>(y + h);
        h = static_cast<int16_t>(-h);
    }
}

bool ClipRect(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
    int16_t a = x1, b = y1, c = x2, d = y2;
    SortRect(a, b, c, d);
    a = static_cast<int16_t>(a + rs.ViewLeft);
    c = static_cast<int16_t>(c + rs.ViewLeft);
    b = static_cast<int16_t>(b + rs.ViewTop);
    d = static_cast<int16_t>(d + rs.ViewTop);
    if (rs.ViewClip) {
        if (a > rs.ViewRight || c < rs.ViewLeft || b > rs.ViewBottom || d < rs.ViewTop) return false;
        a = std::max(a, rs.ViewLeft);
        b = std::max(b, rs.ViewTop);
        c = std::min(c, rs.ViewRight);
        d = std::min(d, rs.ViewBottom);
    }
    x1 = a;
    y1 = b;
    x2 = c;
    y2 = d;
    return true;
}

namespace {
int outcode(int x, int y) {
    int code = 0;
    if (y > rs.ViewBottom) code |= 1;
    else if (y < rs.ViewTop) code |= 2;
    if (x > rs.ViewRight) code |= 4;
    else if (x < rs.ViewLeft) code |= 8;
    return code;
}

// Nearest integer, halves away from zero.
int round_away(double v) { return static_cast<int>(std::round(v)); }
}  // namespace

bool ClipLine(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
    int ax = static_cast<int16_t>(x1 + rs.ViewLeft), ay = static_cast<int16_t>(y1 + rs.ViewTop);
    int bx = static_cast<int16_t>(x2 + rs.ViewLeft), by = static_cast<int16_t>(y2 + rs.ViewTop);
    if (!rs.ViewClip) {
        x1 = static_cast<int16_t>(ax);
        y1 = static_cast<int16_t>(ay);
        x2 = static_cast<int16_t>(bx);
        y2 = static_cast<int16_t>(by);
        return true;
    }
    bool exchanged = false;
    // Each pass puts one end point onto an edge; a handful always suffices,
    // the bound only guards against a pathological cycle.
    for (int pass = 0; pass < 16; ++pass) {
        int ca = outcode(ax, ay), cb = outcode(bx, by);
        if (ca & cb) return false;
        if (ca == 0 && cb == 0) {
            if (exchanged) {
                std::swap(ax, bx);
                std::swap(ay, by);
            }
            x1 = static_cast<int16_t>(ax);
            y1 = static_cast<int16_t>(ay);
            x2 = static_cast<int16_t>(bx);
            y2 = static_cast<int16_t>(by);
            return true;
        }
        if (ca == 0) {
            std::swap(ax, bx);
            std::swap(ay, by);
            std::swap(ca, cb);
            exchanged = !exchanged;
        }
        const double dx = bx - ax, dy = by - ay;
        if (ca & 1) {
            ax += round_away((rs.ViewBottom - ay) / dy * dx);
            ay = rs.ViewBottom;
        } else if (ca & 2) {
            ax += round_away((rs.ViewTop - ay) / dy * dx);
            ay = rs.ViewTop;
        } else if (ca & 4) {
            ay += round_away((rs.ViewRight - ax) / dx * dy);
            ax = rs.ViewRight;
        } else {
            ay += round_away((rs.ViewLeft - ax) / dx * dy);
            ax = rs.ViewLeft;
        }
    }
    return false;
}

void PutPixel(int16_t x, int16_t y, uint8_t color) { PutPixelClip(x, y, color, rs.ViewClip); }

void PutPixelClip(int16_t x, int16_t y, uint8_t color, bool clip) {
    if (clip && (x < 0 || y < 0)) return;
    const int ax = x + rs.ViewLeft, ay = y + rs.ViewTop;
    if (clip && (ax > rs.ViewRight || ay > rs.ViewBottom)) return;
    PlotPixel(static_cast<int16_t>(ax), static_cast<int16_t>(ay), color);
}

uint8_t GetPixel(int16_t x, int16_t y) {
    if (rs.ViewClip && (x < 0 || y < 0)) return 0;
    const int ax = static_cast<int16_t>(x + rs.ViewLeft), ay = static_cast<int16_t>(y + rs.ViewTop);
    if (rs.ViewClip && (ax > rs.ViewRight || ay > rs.ViewBottom)) return 0;
    if (!on_screen_x(ax) || !on_screen_y(ay)) return 0;
    const uint32_t w = select(linear(ax, ay));
    return read_ptr()[w];
}

int32_t PixelOffset(int16_t x, int16_t y) {
    return int32_t{y} * video_mode_state().BytesPerLine + x;
}

void PlotPixel(int16_t x, int16_t y, uint8_t color) {
    if (!on_screen_x(x) || !on_screen_y(y)) return;
    const uint32_t w = select(linear(x, y));
    if (rs.InvertColors) color = static_cast<uint8_t>(~color);
    if (rs.BaseMode == 8) {
        if (color != rs.BackColor) write_ptr()[w] = color;
        return;
    }
    write_ptr()[w] = combine(rs.BaseMode, read_ptr()[w], color);
}

void HSpan(int16_t x1, int16_t x2, int16_t y) {
    if (x1 > x2 || rs.WriteMode > 8) return;
    const bool solid = rs.PatternWord == kSolidPattern;
    const unsigned run = static_cast<unsigned>(x2 - x1 + 1);
    int from = x1, to = x2;
    if (!on_screen_y(y) || to < 0 || from > video_mode_state().LastColumn) {
        if (!solid) rs.PatternWord = rotl(rs.PatternWord, run);
        return;
    }
    from = std::max(from, 0);
    to = std::min<int>(to, video_mode_state().LastColumn);
    const uint8_t mode = rs.WriteMode;
    if (solid && mode == 8 && rs.DrawColor == 0) return;

    Tile tile;
    const Tile* t = nullptr;
    if (!solid) {
        uint8_t draw = rs.DrawColor, back = rs.BackColor;
        if (mode >= 4 && mode <= 7) {
            draw = static_cast<uint8_t>(~draw);
            back = static_cast<uint8_t>(~back);
        }
        fill_tile(tile, rs.PatternWord, draw, back);
        t = &tile;
    }
    const unsigned skipped = static_cast<unsigned>(from - x1);
    const uint32_t offset = linear(from, y);
    const uint32_t w = select(offset);
    const uint32_t count = static_cast<uint32_t>(to - from + 1);
    // A solid transparent run is a plain copy (colour 0 was excluded above).
    const uint8_t piece_mode = solid && mode == 8 ? 0 : mode;
    if (w + count <= kBankSize) {
        write_piece(w, count, piece_mode, t, skipped);
    } else {
        const uint32_t first = kBankSize - w;
        write_piece(w, first, piece_mode, t, skipped);
        NextBank();
        write_piece(0, count - first, piece_mode, t, skipped + first);
    }
    if (!solid) rs.PatternWord = rotl(rs.PatternWord, run);
}

void VSpan(int16_t x, int16_t y1, int16_t y2) {
    if (y1 > y2 || !on_screen_x(x)) return;
    const int from = std::max<int>(y1, 0);
    const int to = std::min<int>(y2, video_mode_state().LastRow);
    if (from > to) return;
    uint16_t pattern = rotl(rs.PatternWord, static_cast<unsigned>(from - y1));
    uint8_t draw = rs.DrawColor, back = rs.BackColor;
    if (rs.InvertColors) {
        draw = static_cast<uint8_t>(~draw);
        back = static_cast<uint8_t>(~back);
    }
    const uint8_t base = rs.BaseMode;
    const uint32_t pitch = video_mode_state().BytesPerLine;
    uint32_t w = select(linear(x, from));
    for (int y = from; y <= to; ++y) {
        const bool bit = pattern & 0x8000;
        pattern = rotl(pattern, 1);
        if (base == 8) {
            if (bit) write_ptr()[w] = draw;
        } else {
            write_ptr()[w] = combine(base, read_ptr()[w], bit ? draw : back);
        }
        w += pitch;
        if (w >= kBankSize) {
            w -= kBankSize;
            NextBank();
        }
    }
}

}  // namespace vesa256
