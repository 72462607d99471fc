// SPDX-License-Identifier: MIT
#include "graphics/raster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "graphics/bank_switch.h"
#include "graphics/video_mode.h"
#include "platform/hardware/machine.h"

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
inline uint32_t select(uint32_t offset);

inline const VideoModeState& vm() { return internal::video_mode; }

// PutPixel's edge tests, the viewport's and the screen's, worked out
// whenever either changes: a viewport-relative (x, y) is drawn exactly when
// uint16(x + x.bias) < x.count and the same for y, and lands at
// uint16(y + y.bias) * BytesPerLine + uint16(x + x.bias) + base.
struct AxisWindow {
    uint16_t bias = 0;
    uint32_t count = 0;
    int32_t shift = 0;  // screen coordinate - uint16(c + bias)
};

struct PixelWindow {
    AxisWindow x, y;
    uint32_t base = 0;
};

PixelWindow pixel_window;

// The coordinates c with view_lo + c on the screen (0 to last, read as a
// signed 16-bit sum) and, when clipping, c >= 0 and view_lo + c <= view_hi.
// Either set is one run of c modulo 2^16, so one unsigned compare tests it.
AxisWindow axis_window(int view_lo, int view_hi, int last, bool clip) {
    if (!clip) return {static_cast<uint16_t>(view_lo), static_cast<uint32_t>(std::max(last + 1, 0)), 0};
    // The sum cannot wrap for c >= 0 below the viewport's far edge.
    const int lo = std::max(0, -view_lo);
    const int hi = std::min(std::min(view_hi, last) - view_lo, 32767);
    return {static_cast<uint16_t>(-lo), hi >= lo ? static_cast<uint32_t>(hi - lo + 1) : 0u, view_lo + lo};
}

inline uint32_t linear(int x, int y) {
    return static_cast<uint32_t>(y) * vm().BytesPerLine + static_cast<uint32_t>(x);
}

// One unsigned compare each: a negative coordinate wraps past any limit,
// and with no mode open (LastColumn -1) the limit is 0, so nothing passes.
inline bool on_screen_x(int x) { return static_cast<uint32_t>(x) < static_cast<uint32_t>(vm().LastColumn + 1); }
inline bool on_screen_y(int y) { return static_cast<uint32_t>(y) < static_cast<uint32_t>(vm().LastRow + 1); }
// Both edges without a branch between them.
inline bool off_screen(int x, int y) {
    const bool off_x = !on_screen_x(x), off_y = !on_screen_y(y);
    return off_x | off_y;
}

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

inline void select_bank(uint32_t offset) {
    internal::select_bank(static_cast<uint8_t>(offset >> 16));
}

// NextBank, inline for the common card: runs down a column cross a bank
// every 100 rows or so.
inline void next_bank() {
    if (!internal::select_bank_inline(static_cast<uint8_t>(vm().CurrentBank + 1))) NextBank();
}

inline uint32_t select(uint32_t offset) {
    select_bank(offset);
    return offset & 0xFFFF;
}

// How a run's bytes are made: a solid colour or a 16-pixel pattern of two
// colours, combined by base mode (0 copy, 1 XOR, 2 OR, 3 AND; 8 = copy
// under the pattern's 1-bits only). Complemented colours are folded in.
struct SpanPen {
    uint8_t base;
    bool solid;
    uint8_t draw, back;
    uint16_t pattern;
};

// 256 pixels of a patterned run from a given phase: colours, and the mask
// of the pixels a transparent run touches. 256 is a multiple of the
// pattern's 16, so the same block serves every 256 pixels of the run.
constexpr uint32_t kRunBlock = 256;
struct PatternRun {
    alignas(32) uint8_t color[kRunBlock];
    alignas(32) uint8_t mask[kRunBlock];
    uint32_t size;  // bytes made, a multiple of 16: no more than a run needs
};

static_assert(std::endian::native == std::endian::little, "pattern bytes are built in memory order");

// Byte k (in memory order) of entry v is FFh where bit 7 - k of v is set:
// eight pixels of a pattern byte, leftmost first.
constexpr std::array<uint64_t, 256> kBitBytes = [] {
    std::array<uint64_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v)
        for (unsigned k = 0; k < 8; ++k)
            if (v & (0x80u >> k)) t[v] |= uint64_t{0xFF} << (8 * k);
    return t;
}();

void build_run(PatternRun& run, const SpanPen& pen, unsigned phase, uint32_t count) {
    const uint16_t p = rotl(pen.pattern, phase);
    const uint64_t spread = 0x0101010101010101ull;
    const uint64_t m[2] = {kBitBytes[p >> 8], kBitBytes[p & 0xFF]};
    const uint64_t draw = pen.draw * spread, back = pen.back * spread;
    const uint64_t c[2] = {(draw & m[0]) | (back & ~m[0]), (draw & m[1]) | (back & ~m[1])};
    run.size = std::min(kRunBlock, (count + 15) & ~15u);
    for (uint32_t k = 0; k < run.size; k += 16) {
        std::memcpy(run.mask + k, m, 16);
        std::memcpy(run.color + k, c, 16);
    }
}

// The hot loops are compiled for AVX2 as well as for the baseline; the
// loader picks the one the host runs (GNU indirect functions).
#if defined(__x86_64__) || defined(__i386__)
#define QOX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QOX_VECTOR_CLONES  // one build for hosts without AVX2 (WebAssembly)
#endif

// out[i] = op(out[i]) for i < n: in fixed blocks of 64, 32 and then 8, which
// the compiler vectorises at every optimisation level, then the last bytes.
// Indices are size_t: 32-bit ones would wrap, which stops the vectoriser.
template <class Op>
[[gnu::always_inline]] inline void in_place(uint8_t* __restrict out, std::size_t n, Op op) {
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        uint8_t* __restrict block = out + i;
        for (std::size_t j = 0; j < 64; ++j) block[j] = op(block[j]);
    }
    for (; i + 32 <= n; i += 32) {
        uint8_t* __restrict block = out + i;
        for (std::size_t j = 0; j < 32; ++j) block[j] = op(block[j]);
    }
    for (; i + 8 <= n; i += 8) {
        uint8_t* __restrict block = out + i;
        for (std::size_t j = 0; j < 8; ++j) block[j] = op(block[j]);
    }
    for (; i < n; ++i) out[i] = op(out[i]);
}

// The same with the old bytes read elsewhere: adapters whose read and write
// windows are apart.
template <class Op>
[[gnu::always_inline]] inline void apart(uint8_t* out, const uint8_t* old, std::size_t n, Op op) {
    for (std::size_t i = 0; i < n; ++i) out[i] = op(old[i]);
}

template <class Op>
[[gnu::always_inline]] inline void combine(uint8_t* out, const uint8_t* old, std::size_t n, Op op) {
    if (out == old) in_place(out, n, op);
    else apart(out, old, n, op);
}

QOX_VECTOR_CLONES void solid_piece(uint8_t* out, const uint8_t* old, uint32_t n, uint8_t base, uint8_t c) {
    switch (base) {
        case 0: std::memset(out, c, n); return;
        case 1: combine(out, old, n, [c](uint8_t o) { return static_cast<uint8_t>(o ^ c); }); return;
        case 2: combine(out, old, n, [c](uint8_t o) { return static_cast<uint8_t>(o | c); }); return;
        default: combine(out, old, n, [c](uint8_t o) { return static_cast<uint8_t>(o & c); }); return;
    }
}

// out[i] = op(out[i], color[i], mask[i]) for i < n (at most one pattern
// block), in place, or with the old bytes read elsewhere.
template <class Op>
[[gnu::always_inline]] inline void blend_in_place(uint8_t* __restrict out, const uint8_t* __restrict color,
                                                  const uint8_t* __restrict mask, std::size_t n, Op op) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        uint8_t* __restrict block = out + i;
        const uint8_t* __restrict c = color + i;
        const uint8_t* __restrict m = mask + i;
        for (std::size_t j = 0; j < 32; ++j) block[j] = op(block[j], c[j], m[j]);
    }
    for (; i + 8 <= n; i += 8) {
        uint8_t* __restrict block = out + i;
        const uint8_t* __restrict c = color + i;
        const uint8_t* __restrict m = mask + i;
        for (std::size_t j = 0; j < 8; ++j) block[j] = op(block[j], c[j], m[j]);
    }
    for (; i < n; ++i) out[i] = op(out[i], color[i], mask[i]);
}

template <class Op>
[[gnu::always_inline]] inline void blend(uint8_t* out, const uint8_t* old, const PatternRun& run, std::size_t n, Op op) {
    if (out == old) {
        blend_in_place(out, run.color, run.mask, n, op);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = op(old[i], run.color[i], run.mask[i]);
}

// A patterned piece, one pattern block at a time.
QOX_VECTOR_CLONES void pattern_piece(uint8_t* out, const uint8_t* old, uint32_t n, uint8_t base,
                                     const PatternRun& run) {
    using B = uint8_t;
    while (n > 0) {
        const uint32_t k = std::min(n, run.size);
        switch (base) {
            case 0: std::memcpy(out, run.color, k); break;
            case 1: blend(out, old, run, k, [](B o, B c, B) { return B(o ^ c); }); break;
            case 2: blend(out, old, run, k, [](B o, B c, B) { return B(o | c); }); break;
            case 3: blend(out, old, run, k, [](B o, B c, B) { return B(o & c); }); break;
            default: blend(out, old, run, k, [](B o, B c, B m) { return B((o & ~m) | (c & m)); }); break;
        }
        out += k;
        old += k;
        n -= k;
    }
}

// The rows of a combining fill, the mode chosen once for all of them.
template <class Op>
[[gnu::always_inline]] inline void combine_rows(uint8_t* out, const uint8_t* old, std::size_t pitch, uint32_t rows,
                                                std::size_t count, Op op) {
    if (out == old) {
        for (uint32_t r = 0; r < rows; ++r, out += pitch) in_place(out, count, op);
        return;
    }
    for (uint32_t r = 0; r < rows; ++r, out += pitch, old += pitch) apart(out, old, count, op);
}

// memset of count bytes (at most 32) for the short rows of small boxes
// (cells, swatches, bevels), where the call into the C library costs more
// than the bytes: two overlapping stores of 8 or 16.
[[gnu::always_inline]] inline void set_short_row(uint8_t* out, uint8_t c, uint32_t count) {
    const uint64_t eight = 0x0101010101010101ull * c;
    if (count >= 16) {
        const uint64_t sixteen[2] = {eight, eight};
        std::memcpy(out, sixteen, 16);
        std::memcpy(out + count - 16, sixteen, 16);
    } else if (count >= 8) {
        std::memcpy(out, &eight, 8);
        std::memcpy(out + count - 8, &eight, 8);
    } else {
        for (uint32_t i = 0; i < count; ++i) out[i] = c;
    }
}

// rows solid runs of count bytes, pitch apart, all inside the current bank.
QOX_VECTOR_CLONES void solid_rows(uint8_t* out, const uint8_t* old, uint32_t pitch, uint32_t rows, uint32_t count,
                                  uint8_t base, uint8_t c) {
    switch (base) {
        case 0:
            // The row's length chosen once: a test in the loop costs the
            // wide boxes' memset rows a fifth of their time.
            if (count > 32) {
                for (uint32_t r = 0; r < rows; ++r, out += pitch) std::memset(out, c, count);
            } else {
                for (uint32_t r = 0; r < rows; ++r, out += pitch) set_short_row(out, c, count);
            }
            return;
        case 1: combine_rows(out, old, pitch, rows, count, [c](uint8_t o) { return static_cast<uint8_t>(o ^ c); }); return;
        case 2: combine_rows(out, old, pitch, rows, count, [c](uint8_t o) { return static_cast<uint8_t>(o | c); }); return;
        default: combine_rows(out, old, pitch, rows, count, [c](uint8_t o) { return static_cast<uint8_t>(o & c); }); return;
    }
}

// Writes count bytes from window offset w of the current bank; run is the
// pattern block for this piece's phase (patterned pens only).
inline void write_piece(uint32_t w, uint32_t count, const SpanPen& pen, const PatternRun* run) {
    uint8_t* out = write_ptr() + w;
    const uint8_t* old = read_ptr() + w;
    if (pen.solid && pen.base == 0) std::memset(out, pen.draw, count);
    else if (pen.solid) solid_piece(out, old, count, pen.base, pen.draw);
    else pattern_piece(out, old, count, pen.base, *run);
}

// The pen of a run for write modes 0 to 8 (mode 8 solid with colour 0 is
// excluded by the callers: it draws nothing).
SpanPen span_pen(uint8_t mode, uint16_t pattern) {
    SpanPen pen{};
    pen.solid = pattern == kSolidPattern;
    pen.pattern = pattern;
    pen.draw = rs.DrawColor;
    pen.back = rs.BackColor;
    if (mode == 8) {
        pen.base = pen.solid ? 0 : 8;
        return pen;
    }
    pen.base = mode & 3;
    if (mode >= 4) {
        pen.draw = static_cast<uint8_t>(~pen.draw);
        pen.back = static_cast<uint8_t>(~pen.back);
    }
    return pen;
}

// One row's visible bytes, count from linear offset, the first taking the
// pattern bit at phase; split only at the bank boundary. prepared is the
// pattern block for this phase when the caller has one.
void write_row(uint32_t offset, uint32_t count, const SpanPen& pen, unsigned phase, const PatternRun* prepared) {
    select_bank(offset);
    const uint32_t w = offset & 0xFFFF;
    PatternRun run;
    if (!pen.solid && !prepared) {
        build_run(run, pen, phase, count);
        prepared = &run;
    }
    if (w + count <= kBankSize) {
        write_piece(w, count, pen, prepared);
        return;
    }
    const uint32_t first = kBankSize - w;
    write_piece(w, first, pen, prepared);
    NextBank();
    if (!pen.solid) build_run(run, pen, phase + first, count - first);
    write_piece(0, count - first, pen, &run);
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

void reset_raster_state() {
    rs = RasterState{};
    internal::refresh_pixel_window();
}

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
    internal::refresh_pixel_window();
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

namespace {

// A pixel under the write modes other than copy.
[[gnu::noinline]] void combine_pixel(uint32_t w, uint8_t color) {
    if (rs.InvertColors) color = static_cast<uint8_t>(~color);
    if (rs.BaseMode == 8) {
        if (color != rs.BackColor) write_ptr()[w] = color;
        return;
    }
    write_ptr()[w] = combine(rs.BaseMode, read_ptr()[w], color);
}

[[gnu::always_inline]] inline void store_pixel(uint32_t w, uint8_t color) {
    if (rs.WriteMode == 0) {
        write_ptr()[w] = color;  // copy mode, the common case
        return;
    }
    combine_pixel(w, color);
}

[[gnu::noinline]] void switch_and_store_pixel(uint32_t offset, uint8_t color) {
    SelectBank(static_cast<uint8_t>(offset >> 16));
    store_pixel(offset & 0xFFFF, color);
}

// The uncommon paths are calls in tail position, so that the common one
// saves no registers.
[[gnu::always_inline]] inline void store_at(uint32_t offset, uint8_t color) {
    // The bank first: selecting it moves the window pointers.
    if (!internal::select_bank_inline(static_cast<uint8_t>(offset >> 16))) return switch_and_store_pixel(offset, color);
    store_pixel(offset & 0xFFFF, color);
}

[[gnu::always_inline]] inline void plot(int x, int y, uint8_t color) {
    if (off_screen(x, y)) return;
    store_at(linear(x, y), color);
}

// No more work than PlotPixel's before the bank test: one range per axis
// holds the viewport's edges and the screen's.
[[gnu::always_inline]] inline void put_pixel(int16_t x, int16_t y, uint8_t color) {
    const PixelWindow& pw = pixel_window;
    const uint32_t ux = static_cast<uint16_t>(x + pw.x.bias), uy = static_cast<uint16_t>(y + pw.y.bias);
    const bool off_x = ux >= pw.x.count, off_y = uy >= pw.y.count;
    if (off_x | off_y) return;
    store_at(uy * vm().BytesPerLine + ux + pw.base, color);
}

}  // namespace

void internal::refresh_pixel_window() {
    PixelWindow& pw = pixel_window;
    pw.x = axis_window(rs.ViewLeft, rs.ViewRight, vm().LastColumn, rs.ViewClip);
    pw.y = axis_window(rs.ViewTop, rs.ViewBottom, vm().LastRow, rs.ViewClip);
    pw.base = static_cast<uint32_t>(pw.y.shift) * vm().BytesPerLine + static_cast<uint32_t>(pw.x.shift);
}

void PutPixel(int16_t x, int16_t y, uint8_t color) { put_pixel(x, y, color); }

void PutPixelClip(int16_t x, int16_t y, uint8_t color, bool clip) {
    if (clip && (x < 0 || y < 0 || x + rs.ViewLeft > rs.ViewRight || y + rs.ViewTop > rs.ViewBottom)) return;
    plot(static_cast<int16_t>(x + rs.ViewLeft), static_cast<int16_t>(y + rs.ViewTop), color);
}

void PlotPixel(int16_t x, int16_t y, uint8_t color) { plot(x, y, color); }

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

namespace {

// Every case of HSpan; the common one is handled in HSpan itself.
[[gnu::noinline]] void hspan_general(int16_t x1, int16_t x2, int16_t y) {
    if (x1 > x2 || rs.WriteMode > 8) return;
    const bool solid = rs.PatternWord == kSolidPattern;
    const unsigned run = static_cast<unsigned>(x2 - x1 + 1);
    const int last_column = vm().LastColumn;
    if (!on_screen_y(y) || x2 < 0 || x1 > last_column) {
        if (!solid) rs.PatternWord = rotl(rs.PatternWord, run);
        return;
    }
    const int from = std::max<int>(x1, 0), to = std::min<int>(x2, last_column);
    if (!(solid && rs.WriteMode == 8 && rs.DrawColor == 0)) {
        const SpanPen pen = span_pen(rs.WriteMode, rs.PatternWord);
        const uint32_t offset = linear(from, y), w = offset & 0xFFFF;
        const auto count = static_cast<uint32_t>(to - from + 1);
        // A solid run inside the bank already selected: no pattern block,
        // no switch.
        if (pen.solid && (offset >> 16) == vm().CurrentBank && w + count <= kBankSize)
            write_piece(w, count, pen, nullptr);
        else
            write_row(offset, count, pen, static_cast<unsigned>(from - x1), nullptr);
    }
    if (!solid) rs.PatternWord = rotl(rs.PatternWord, run);
}

}  // namespace

void HSpan(int16_t x1, int16_t x2, int16_t y) {
    // The common run, kept lean because it carries every fill: solid, modes
    // 0 to 7, on the screen and inside the bank already selected.
    const VideoModeState& mode = vm();
    if (rs.PatternWord == kSolidPattern && rs.WriteMode < 8 && x1 >= 0 && x1 <= x2 && x2 <= mode.LastColumn &&
        y >= 0 && y <= mode.LastRow) {
        const uint32_t offset = linear(x1, y), w = offset & 0xFFFF;
        const auto count = static_cast<uint32_t>(x2 - x1 + 1);
        if ((offset >> 16) == mode.CurrentBank && w + count <= kBankSize) {
            const uint8_t color = rs.WriteMode >= 4 ? static_cast<uint8_t>(~rs.DrawColor) : rs.DrawColor;
            const uint8_t base = rs.WriteMode & 3;
            if (base == 0) std::memset(write_ptr() + w, color, count);
            else solid_piece(write_ptr() + w, read_ptr() + w, count, base, color);
            return;
        }
    }
    hspan_general(x1, x2, y);
}

void fill_rows(int16_t x1, int16_t x2, int16_t y1, int16_t y2, const uint8_t* row_patterns) {
    if (y1 > y2) return;
    const auto row_word = [&](int y) { return static_cast<uint16_t>(row_patterns[y & 7] * 0x0101); };
    // PatternWord ends as the last row's HSpan would leave it.
    uint16_t last = row_word(y2);
    if (x1 <= x2 && rs.WriteMode <= 8 && last != kSolidPattern) last = rotl(last, static_cast<unsigned>(x2 - x1 + 1));
    const int last_column = vm().LastColumn;
    const int from = std::max<int>(x1, 0), to = std::min<int>(x2, last_column);
    const int top = std::max<int>(y1, 0), bottom = std::min<int>(y2, vm().LastRow);
    if (x1 <= x2 && rs.WriteMode <= 8 && from <= to) {
        const auto phase = static_cast<unsigned>(from - x1);
        const auto count = static_cast<uint32_t>(to - from + 1);
        const VideoModeState& mode = vm();
        const uint32_t pitch = mode.BytesPerLine;
        uint32_t offset = linear(from, top);
        if (std::all_of(row_patterns, row_patterns + 8, [](uint8_t b) { return b == 0xFF; })) {
            // A solid fill: one pen for every row, the rows of each bank in
            // one go.
            if (rs.WriteMode == 8 && rs.DrawColor == 0) {
                rs.PatternWord = last;
                return;
            }
            const SpanPen pen = span_pen(rs.WriteMode, kSolidPattern);
            for (int y = top; y <= bottom;) {
                const uint32_t w = offset & 0xFFFF;
                if (w + count > kBankSize) {
                    write_row(offset, count, pen, phase, nullptr);  // across the boundary
                    ++y;
                    offset += pitch;
                    continue;
                }
                const uint32_t fit = (kBankSize - count - w) / pitch + 1;
                const auto rows = std::min<uint32_t>(fit, static_cast<uint32_t>(bottom - y + 1));
                select_bank(offset);
                solid_rows(write_ptr() + w, read_ptr() + w, pitch, rows, count, pen.base, pen.draw);
                y += static_cast<int>(rows);
                offset += rows * pitch;
            }
            rs.PatternWord = last;
            return;
        }
        // The pens and pattern blocks of the eight pattern rows, made once.
        SpanPen pens[8]{};
        PatternRun runs[8];
        bool skip[8]{};
        for (int r = 0; r < 8 && r <= bottom - top; ++r) {
            const int k = (top + r) & 7;
            const uint16_t word = row_word(top + r);
            skip[k] = word == kSolidPattern && rs.WriteMode == 8 && rs.DrawColor == 0;
            pens[k] = span_pen(rs.WriteMode, word);
            if (!pens[k].solid) build_run(runs[k], pens[k], phase, count);
        }
        for (int y = top; y <= bottom; ++y, offset += pitch) {
            const int k = y & 7;
            if (skip[k]) continue;
            const uint32_t w = offset & 0xFFFF;
            // Most rows lie inside the bank already selected.
            if ((offset >> 16) == mode.CurrentBank && w + count <= kBankSize)
                write_piece(w, count, pens[k], &runs[k]);
            else
                write_row(offset, count, pens[k], phase, &runs[k]);
        }
    }
    rs.PatternWord = last;
}

namespace {

// A vertical run of n pixels from window offset w, by base mode (0 copy,
// 1 XOR, 2 OR, 8 transparent copy, 3 for every other value: AND).
// The solid column of one bank: a plain strided store (or read and store),
// four pixels a step.
template <uint8_t Base>
[[gnu::always_inline]] inline void solid_column(uint8_t* out, const uint8_t* old, std::size_t w, int here,
                                                std::size_t pitch, uint8_t c) {
    const auto put = [&](std::size_t at) {
        if constexpr (Base == 0 || Base == 8) out[at] = c;
        else if constexpr (Base == 1) out[at] = static_cast<uint8_t>(old[at] ^ c);
        else if constexpr (Base == 2) out[at] = static_cast<uint8_t>(old[at] | c);
        else out[at] = static_cast<uint8_t>(old[at] & c);
    };
    int i = 0;
    for (; i + 4 <= here; i += 4, w += 4 * pitch) {
        put(w);
        put(w + pitch);
        put(w + 2 * pitch);
        put(w + 3 * pitch);
    }
    for (; i < here; ++i, w += pitch) put(w);
}

template <uint8_t Base>
void vertical_walk(uint32_t w, int n, uint32_t pitch, uint16_t pattern, uint8_t draw, uint8_t back) {
    const bool solid = pattern == kSolidPattern;
    while (n > 0) {
        // The pixels up to the end of this bank, without a bank test each.
        const int here = std::min<int>(n, static_cast<int>((kBankSize - 1 - w) / pitch) + 1);
        uint8_t* out = write_ptr();
        const uint8_t* old = read_ptr();
        if (solid) {
            solid_column<Base>(out, old, w, here, pitch, draw);
            w += static_cast<uint32_t>(here) * pitch;
            n -= here;
            if (n > 0) {
                w -= kBankSize;
                next_bank();
            }
            continue;
        }
        // The pattern repeats every 16 rows: its colours once, then a look
        // up per row.
        uint8_t colour[16];
        bool set[16];
        for (unsigned k = 0; k < 16; ++k) {
            set[k] = (rotl(pattern, k) & 0x8000) != 0;
            colour[k] = set[k] ? draw : back;
        }
        for (int i = 0; i < here; ++i, w += pitch) {
            const uint8_t c = colour[i & 15];
            if constexpr (Base == 8) {
                if (set[i & 15]) out[w] = c;
            } else if constexpr (Base == 0) {
                out[w] = c;
            } else if constexpr (Base == 1) {
                out[w] = old[w] ^ c;
            } else if constexpr (Base == 2) {
                out[w] = old[w] | c;
            } else {
                out[w] = old[w] & c;
            }
        }
        pattern = rotl(pattern, static_cast<unsigned>(here) & 15u);
        n -= here;
        if (n > 0) {
            w -= kBankSize;
            next_bank();
        }
    }
}

}  // namespace

void VSpan(int16_t x, int16_t y1, int16_t y2) {
    if (y1 > y2 || !on_screen_x(x)) return;
    const int from = std::max<int>(y1, 0);
    const int to = std::min<int>(y2, vm().LastRow);
    if (from > to) return;
    const uint16_t pattern = rotl(rs.PatternWord, static_cast<unsigned>(from - y1));
    uint8_t draw = rs.DrawColor, back = rs.BackColor;
    if (rs.InvertColors) {
        draw = static_cast<uint8_t>(~draw);
        back = static_cast<uint8_t>(~back);
    }
    const uint32_t offset = linear(x, from);
    select_bank(offset);
    const uint32_t w = offset & 0xFFFF, pitch = vm().BytesPerLine;
    const int n = to - from + 1;
    switch (rs.BaseMode) {
        case 0: vertical_walk<0>(w, n, pitch, pattern, draw, back); break;
        case 1: vertical_walk<1>(w, n, pitch, pattern, draw, back); break;
        case 2: vertical_walk<2>(w, n, pitch, pattern, draw, back); break;
        case 8: vertical_walk<8>(w, n, pitch, pattern, draw, back); break;
        default: vertical_walk<3>(w, n, pitch, pattern, draw, back); break;
    }
}

}  // namespace vesa256
