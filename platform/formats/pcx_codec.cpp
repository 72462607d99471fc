// SPDX-License-Identifier: MIT
#include "platform/formats/pcx_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::pcx {
namespace {

constexpr std::size_t kColors16At = 16;  // the header's 16-colour palette

uint16_t read16(const Header& h, std::size_t at) { return static_cast<uint16_t>(h[at] | (h[at + 1] << 8)); }

void write16(Header& h, std::size_t at, int value) {
    h[at] = static_cast<uint8_t>(value & 0xFF);
    h[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

constexpr uint64_t kByteLanes = 0x0101010101010101ull;
// encode_row finds the first differing pixel of eight from the low end.
static_assert(std::endian::native == std::endian::little);

inline void store8(uint8_t* at, uint64_t value) { std::memcpy(at, &value, 8); }
inline uint64_t load8(const uint8_t* at) {
    uint64_t value;
    std::memcpy(&value, at, 8);
    return value;
}

// One byte from the source, refilling it when needed; false at the end.
inline bool fetch(ByteSource& s, uint8_t& byte) {
    if (s.next == s.end) {
        if (s.exhausted || !s.refill || !s.refill(s) || s.next == s.end) {
            s.exhausted = true;
            return false;
        }
    }
    byte = *s.next++;
    return true;
}

// One item (a pixel or a run) the careful way; false when the data ran out.
inline bool fetch_item(ByteSource& s, uint8_t& value, uint32_t& run) {
    uint8_t b;
    if (!fetch(s, b)) return false;
    if (b < kCountFlag) {
        value = b;
        run = 1;
        return true;
    }
    run = b - kCountFlag;
    return fetch(s, value);
}

}  // namespace

HeaderFields parse_header(const Header& h) {
    HeaderFields f;
    f.manufacturer = h[0];
    f.version = h[1];
    f.encoding = h[2];
    f.bits_per_pixel = h[3];
    f.xmin = static_cast<int16_t>(read16(h, 4));
    f.ymin = static_cast<int16_t>(read16(h, 6));
    f.xmax = static_cast<int16_t>(read16(h, 8));
    f.ymax = static_cast<int16_t>(read16(h, 10));
    f.horizontal_dpi = read16(h, 12);
    f.vertical_dpi = read16(h, 14);
    std::copy_n(h.begin() + kColors16At, f.colors16.size(), f.colors16.begin());
    f.planes = h[65];
    f.bytes_per_line = read16(h, 66);
    f.palette_info = read16(h, 68);
    f.screen_width = read16(h, 70);
    f.screen_height = read16(h, 72);
    return f;
}

bool is_accepted(const HeaderFields& f) {
    return f.manufacturer == kManufacturer && f.version == kVersion && f.encoding == kRunLengthEncoding &&
           f.bits_per_pixel == 8 && f.planes == 1;
}

PictureSize picture_size(const HeaderFields& f) {
    const int32_t width = int32_t{f.xmax} - f.xmin + 1;
    const int32_t height = int32_t{f.ymax} - f.ymin + 1;
    if (width < 1 || width > kMaxDimension || height < 1 || height > kMaxDimension) return {};
    return {static_cast<int16_t>(width), static_cast<int16_t>(height)};
}

uint32_t row_length(const HeaderFields& f, int16_t width) {
    return std::max<uint32_t>(f.bytes_per_line, static_cast<uint32_t>(std::max<int16_t>(width, 0)));
}

bool has_trailer(uint32_t file_bytes, uint8_t marker_byte) {
    return file_bytes >= kHeaderBytes + kTrailerBytes && marker_byte == kPaletteMarker;
}

uint32_t pixel_data_end(uint32_t file_bytes, uint8_t marker_byte) {
    return has_trailer(file_bytes, marker_byte) ? file_bytes - kTrailerBytes : file_bytes;
}

Header write_header(const HeaderFields& f) {
    Header h{};
    h[0] = f.manufacturer;
    h[1] = f.version;
    h[2] = f.encoding;
    h[3] = f.bits_per_pixel;
    write16(h, 4, f.xmin);
    write16(h, 6, f.ymin);
    write16(h, 8, f.xmax);
    write16(h, 10, f.ymax);
    write16(h, 12, f.horizontal_dpi);
    write16(h, 14, f.vertical_dpi);
    std::copy(f.colors16.begin(), f.colors16.end(), h.begin() + kColors16At);
    h[65] = f.planes;
    write16(h, 66, f.bytes_per_line);
    write16(h, 68, f.palette_info);
    write16(h, 70, f.screen_width);
    write16(h, 72, f.screen_height);
    return h;
}

HeaderFields header_fields(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const EncodeOptions& options) {
    const auto width = static_cast<uint16_t>(x2 - x1 + 1), height = static_cast<uint16_t>(y2 - y1 + 1);
    const bool pad = options.padding == RowPadding::kEven && (width & 1u) != 0;
    HeaderFields f;
    f.manufacturer = kManufacturer;
    f.version = kVersion;
    f.encoding = kRunLengthEncoding;
    f.bits_per_pixel = 8;
    f.xmin = x1;
    f.ymin = y1;
    f.xmax = x2;
    f.ymax = y2;
    f.horizontal_dpi = f.vertical_dpi = 300;
    f.colors16 = options.colors16;
    f.planes = 1;
    f.bytes_per_line = static_cast<uint16_t>(width + pad);
    f.palette_info = 1;
    f.screen_width = width;
    f.screen_height = height;
    return f;
}

// Count bytes among eight: the top bit of each byte whose two top bits are
// set.
inline uint64_t count_byte_flags(uint64_t bytes) { return bytes & (bytes << 1) & 0x8080808080808080ull; }

// Bit i set when p[i] has both top bits set, for 64 bytes.
inline uint64_t count_byte_mask(const uint8_t* p) {
#if defined(__SSE2__)
    const __m128i top = _mm_set1_epi8(static_cast<char>(kCountFlag));
    uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i is_count = _mm_cmpeq_epi8(_mm_and_si128(bytes, top), top);
        mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(is_count))} << (16 * i);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= uint64_t{p[i] >= kCountFlag} << i;
    return mask;
#endif
}

// Of 64 bytes starting at an item, the ones that are the value of a run:
// a count byte makes the next byte a value whatever it is, so a stretch of
// count-like bytes alternates count, value, count... from its start. The
// carry of an addition finds the stretches that start on odd positions and
// flips their alternation, all 64 at once.
inline uint64_t value_positions(uint64_t candidates) {
    constexpr uint64_t kEven = 0x5555555555555555ull;
    const uint64_t follows = candidates << 1;
    const uint64_t odd_starts = candidates & ~kEven & ~follows;
    const uint64_t sum = odd_starts + candidates;  // wraps by design
    return (kEven ^ (sum << 1)) & follows;
}

// Copies n literal pixels in whole words: up to 15 bytes past n are read
// and written.
template <bool kRemap>
inline void copy_literals(uint8_t* dst, const uint8_t* src, uint32_t n, const uint8_t* remap) {
    if constexpr (kRemap) {
        // Byte by byte in whole words of 8: independent loads and stores,
        // no chain of shifts through one register.
        for (uint32_t k = 0; k < n; k += 8) {
            const uint8_t* in = src + k;
            uint8_t* to = dst + k;
            // Written out: the compiler keeps a loop of eight as a loop.
            to[0] = remap[in[0]];
            to[1] = remap[in[1]];
            to[2] = remap[in[2]];
            to[3] = remap[in[3]];
            to[4] = remap[in[4]];
            to[5] = remap[in[5]];
            to[6] = remap[in[6]];
            to[7] = remap[in[7]];
        }
    } else {
        for (uint32_t k = 0; k < n; k += 16) std::memcpy(dst + k, src + k, 16);
    }
}

inline void store_run(uint8_t* dst, uint32_t n, uint8_t value) {
    const uint64_t fill = kByteLanes * value;
    store8(dst, fill);
    if (n > 8) [[unlikely]]
        for (uint32_t i = 8; i < kRowSlack; i += 8) store8(dst + i, fill);
}

// Bytes the block loop needs at hand: a block of 64, the value byte of a
// count byte at its end, and the overrun of copy_literals.
constexpr std::ptrdiff_t kBlockReach = 80;

// Photographs are mostly single pixels with count bytes at random among
// them, so a branch on each byte's kind mispredicts and a chain from each
// item to the next stalls. Instead each block of 64 bytes gets the mask of
// its count bytes at once (value_positions), and the loop goes from run to
// run, copying the literal pixels between them in whole words. Near the end
// of the bytes at hand items are taken one by one. Stores of runs are whole
// words (64 bytes for long runs) into the row's slack; what lies past an
// item is overwritten by the next.
template <bool kRemap>
void decode_row_with(ByteSource& s, const uint8_t* remap, uint8_t* out, uint32_t width, uint32_t length) {
    uint32_t count = 0;
    while (count < width) {
        const uint8_t* p = s.next;
        if (s.end - p >= kBlockReach) {
            const uint8_t* const stop = s.end - kBlockReach;
            while (p <= stop && count < width) {
                const uint64_t candidates = count_byte_mask(p);
                uint64_t runs = candidates & ~value_positions(candidates);
                uint32_t pos = 0;
                for (;;) {
                    const uint32_t at = runs ? static_cast<uint32_t>(std::countr_zero(runs)) : 64;
                    const uint32_t literals = at - pos;
                    const uint32_t room = width - count;
                    if (literals >= room) [[unlikely]] {
                        copy_literals<kRemap>(out + count, p + pos, room, remap);
                        count = width;
                        pos += room;
                        break;
                    }
                    copy_literals<kRemap>(out + count, p + pos, literals, remap);
                    count += literals;
                    if (at == 64) {
                        pos = 64;
                        break;
                    }
                    const uint32_t n = p[at] - kCountFlag;
                    store_run(out + count, n, remap[p[at + 1]]);
                    count += n;
                    pos = at + 2;
                    runs &= runs - 1;
                    if (count >= width || pos >= 64) break;
                }
                p += pos;
            }
            s.next = p;
            continue;
        }
        if (s.end - p >= 2) {
            const uint8_t* const last = s.end - 1;
            while (p < last && count < width) {
                const uint8_t b = p[0];
                if (b < kCountFlag) {
                    out[count++] = remap[b];
                    ++p;
                } else {
                    const uint32_t n = b - kCountFlag;
                    store_run(out + count, n, remap[p[1]]);
                    count += n;
                    p += 2;
                }
            }
            s.next = p;
            continue;
        }
        uint8_t value;
        uint32_t n;
        if (!fetch_item(s, value, n)) {
            std::memset(out + count, 0, width - count);
            return;
        }
        std::memset(out + count, remap[value], std::min(n, width - count));
        count += n;
    }
    // The rest of the row is consumed and dropped.
    while (count < length) {
        const uint8_t* p = s.next;
        if (s.end - p >= 9) {
            const uint8_t* const stop = s.end - 9;
            while (p <= stop && count < length) {
                const uint64_t flags = count_byte_flags(load8(p));
                const uint32_t literals = flags ? static_cast<uint32_t>(std::countr_zero(flags)) / 8 : 8;
                const uint32_t room = length - count;
                if (literals >= room) {
                    count = length;
                    p += room;
                    break;
                }
                count += literals;
                p += literals;
                if (literals == 8) continue;
                count += p[0] - kCountFlag;
                p += 2;
            }
            s.next = p;
            continue;
        }
        uint8_t value;
        uint32_t n;
        if (!fetch_item(s, value, n)) return;
        count += n;
    }
}

void decode_row(ByteSource& s, const uint8_t* remap, uint8_t* out, uint32_t width, uint32_t length) {
    if (remap == identity_remap().data())
        decode_row_with<false>(s, remap, out, width, length);
    else
        decode_row_with<true>(s, remap, out, width, length);
}

uint8_t* encode_row(const uint8_t* pixels, uint32_t width, uint8_t* out) {
    uint32_t col = 0;
    while (col < width) {
        const uint8_t v = pixels[col];
        // A pixel unlike the next is the common case of photographs: no run
        // search, and the count byte kept only for values of 192 and up.
        if (col + 1 == width || pixels[col + 1] != v) {
            *out = kCountFlag + 1;
            out += v >= kCountFlag;
            *out++ = v;
            ++col;
            continue;
        }
        const uint32_t start = col;
        col += 2;
        const uint32_t limit = std::min(width, start + kMaxRun);
        // Equal pixels eight at a time, then one by one.
        const uint64_t lanes = kByteLanes * v;
        while (col + 8 <= limit) {
            const uint64_t diff = load8(pixels + col) ^ lanes;
            if (diff != 0) {
                col += static_cast<uint32_t>(std::countr_zero(diff)) / 8;
                break;
            }
            col += 8;
        }
        if (col + 8 > limit)
            while (col < limit && pixels[col] == v) ++col;
        *out++ = static_cast<uint8_t>(kCountFlag + (col - start));
        *out++ = v;
    }
    return out;
}

const std::array<uint8_t, 256>& identity_remap() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
        return t;
    }();
    return table;
}

DecodeStatus decode_file(std::span<const uint8_t> file, Picture& picture, std::size_t max_pixels) {
    picture = Picture{};
    if (file.size() < kHeaderBytes) return DecodeStatus::kTooShort;
    Header header;
    std::copy_n(file.begin(), kHeaderBytes, header.begin());
    picture.header = parse_header(header);
    if (!is_accepted(picture.header)) return DecodeStatus::kNotAccepted;
    const PictureSize size = picture_size(picture.header);
    if (size.empty()) return DecodeStatus::kNoPicture;
    const auto width = static_cast<std::size_t>(size.width), height = static_cast<std::size_t>(size.height);
    // Both are at most 32767, so the product cannot overflow.
    if (width * height > max_pixels) return DecodeStatus::kTooLarge;

    const auto file_bytes = static_cast<uint32_t>(std::min<std::size_t>(file.size(), UINT32_MAX));
    const uint8_t marker = file_bytes >= kTrailerBytes ? file[file_bytes - kTrailerBytes] : 0;
    picture.has_palette = has_trailer(file_bytes, marker);
    if (picture.has_palette)
        std::copy_n(file.begin() + (file_bytes - kPaletteBytes), kPaletteBytes, picture.palette.begin());

    picture.width = size.width;
    picture.height = size.height;
    picture.pixels.resize(width * height + kRowSlack);
    ByteSource source;
    source.next = file.data() + kHeaderBytes;
    source.end = file.data() + pixel_data_end(file_bytes, marker);
    const uint32_t length = row_length(picture.header, size.width);
    for (std::size_t r = 0; r < height; ++r)
        decode_row(source, identity_remap().data(), picture.pixels.data() + r * width,
                   static_cast<uint32_t>(width), length);
    picture.pixels.resize(width * height);
    picture.truncated = source.exhausted;
    return DecodeStatus::kOk;
}

std::vector<uint8_t> encode_file(std::span<const uint8_t> pixels, int16_t width, int16_t height,
                                 const PaletteBytes& palette, const EncodeOptions& options) {
    const HeaderFields fields =
        header_fields(0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1), options);
    const Header header = write_header(fields);
    const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    const uint32_t line = fields.bytes_per_line;
    std::vector<uint8_t> file(kHeaderBytes + std::size_t{h} * max_encoded_row(line) + kTrailerBytes);
    std::copy(header.begin(), header.end(), file.begin());
    uint8_t* out = file.data() + kHeaderBytes;
    // A padded row is encoded from a copy with its pad byte after it.
    std::vector<uint8_t> padded(line == w ? 0 : line, 0);
    for (uint32_t r = 0; r < h; ++r) {
        const uint8_t* row = pixels.data() + std::size_t{r} * w;
        if (!padded.empty()) {
            std::copy_n(row, w, padded.begin());
            row = padded.data();
        }
        out = encode_row(row, line, out);
    }
    *out++ = kPaletteMarker;
    out = std::copy(palette.begin(), palette.end(), out);
    file.resize(static_cast<std::size_t>(out - file.data()));
    return file;
}

}  // namespace platform::pcx
