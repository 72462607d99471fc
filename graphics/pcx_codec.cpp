/*
 * Converts between 8-bit run-length PCX data and rows of pixel indices, and reads and builds the
 * header around them. Decoding a whole file parses the header, tests variant and size, finds the
 * palette trailer from the end of the file, then decodes row after row through one ByteSource.
 * That source carries the read position and the end-of-data flag from row to row, so rows must be
 * decoded in order. Encoding goes the other way, each row continuing at the output position the
 * last one returned.
 */
#include "graphics/pcx_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "graphics/palette.h"

namespace vesa256::pcx {
namespace {

uint16_t read16(const Header& h, std::size_t at) { return static_cast<uint16_t>(h[at] | (h[at + 1] << 8)); }

// Stores the low byte first, as read16 expects. Negative values go in as two's complement: -1
// becomes FF FF, and parse_header's cast to int16_t gives -1 again.
void write16(Header& h, std::size_t at, int value) {
    h[at] = static_cast<uint8_t>(value & 0xFF);
    h[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Multiplying by a byte value copies it into all eight lanes: 5 gives 0x0505050505050505.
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
    // The exhausted flag is set only when a byte is asked for beyond the end, so a picture whose
    // data ends exactly with its last row does not count as truncated. Once set it stays, and
    // refill is not called again.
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
    // A count byte equal to kCountFlag gives a run of 0: its value byte is consumed but no pixel
    // results. A count byte with no value byte after it fails as a whole.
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
    // Worked out in 32 bits because the corners are inclusive and signed: -32768 to 32767 is 65536
    // columns, which is rejected here instead of wrapping to 0.
    const int32_t width = int32_t{f.xmax} - f.xmin + 1;
    const int32_t height = int32_t{f.ymax} - f.ymin + 1;
    if (width < 1 || width > kMaxDimension || height < 1 || height > kMaxDimension) return {};
    return {static_cast<int16_t>(width), static_cast<int16_t>(height)};
}

uint32_t row_length(const HeaderFields& f, int16_t width) {
    // A picture 101 wide with 102 bytes per line has one padding byte to drop per row. If the
    // header states fewer bytes than the width, the width wins, so a row always supplies all its
    // pixels.
    return std::max<uint32_t>(f.bytes_per_line, static_cast<uint32_t>(std::max<int16_t>(width, 0)));
}

bool has_trailer(uint32_t file_bytes, uint8_t marker_byte) {
    return file_bytes >= kHeaderBytes + kTrailerBytes && marker_byte == kPaletteMarker;
}

uint32_t pixel_data_end(uint32_t file_bytes, uint8_t marker_byte) {
    // Leaving the trailer out keeps palette bytes from being decoded as pixels when the run-length
    // data is short.
    return has_trailer(file_bytes, marker_byte) ? file_bytes - kTrailerBytes : file_bytes;
}

Header build_header(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Header h{};
    const int width = x2 - x1 + 1, height = y2 - y1 + 1;
    h[0] = kManufacturer;
    h[1] = kVersion;
    h[2] = kRunLengthEncoding;
    h[3] = 8;
    write16(h, 4, x1);
    write16(h, 6, y1);
    write16(h, 8, x2);
    write16(h, 10, y2);
    write16(h, 12, 300);
    write16(h, 14, 300);
    for (std::size_t i = 0; i < BaseColors.size(); ++i) {
        h[16 + 3 * i] = BaseColors[i].red;
        h[17 + 3 * i] = BaseColors[i].green;
        h[18 + 3 * i] = BaseColors[i].blue;
    }
    h[65] = 1;
    write16(h, 66, width);  // odd widths are not padded
    write16(h, 68, 1);
    write16(h, 70, width);
    write16(h, 72, height);
    return h;
}

// The hot loops work on the bytes at hand while a whole item (two bytes)
// is there, without refill checks, and store every item as 8 bytes (64 for
// long runs) without branching on its kind: photographs are mostly single
// pixels with unpredictable count bytes among them.
void decode_row(ByteSource& s, const uint8_t* remap, uint8_t* out, uint32_t width, uint32_t length) {
    // out needs kRowSlack writable bytes beyond width, as an item starting at the last pixel is
    // still stored in full-size blocks. In a picture stored without gaps the excess lands in the
    // next row, so rows must be decoded from top to bottom.
    uint32_t count = 0;
    while (count < width) {
        const uint8_t* p = s.next;
        if (s.end - p >= 2) {
            // Stopping one byte early keeps p[1] readable for every item. A last single byte goes
            // to fetch_item below, which can refill between a count and its value.
            const uint8_t* const last = s.end - 1;
            while (p < last && count < width) {
                const uint8_t b = p[0];
                const bool is_run = b >= kCountFlag;
                const uint64_t fill = kByteLanes * remap[is_run ? p[1] : b];
                const uint32_t n = is_run ? b - kCountFlag : 1u;
                store8(out + count, fill);
                if (n > 8)
                    for (uint32_t i = 8; i < kRowSlack; i += 8) store8(out + count + i, fill);
                // Only n pixels count, whatever was stored: after a run of 20 stored as 64 bytes,
                // the next item overwrites from pixel 20.
                count += n;
                p += is_run ? 2 : 1;
            }
            s.next = p;
            continue;
        }
        uint8_t value;
        uint32_t n;
        if (!fetch_item(s, value, n)) {
            // Missing pixels become 0 directly, not remap[0].
            std::memset(out + count, 0, width - count);
            return;
        }
        std::memset(out + count, remap[value], std::min(n, width - count));
        // A run may pass width. The excess counts towards length in the loop below, and what
        // passes length as well is dropped, not carried into the next row.
        count += n;
    }
    // The rest of the row is consumed and dropped.
    while (count < length) {
        const uint8_t* p = s.next;
        if (s.end - p >= 2) {
            const uint8_t* const last = s.end - 1;
            while (p < last && count < length) {
                const uint8_t b = p[0];
                const bool is_run = b >= kCountFlag;
                count += is_run ? b - kCountFlag : 1u;
                p += is_run ? 2 : 1;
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

uint8_t* encode_row(const uint8_t* pixels, uint32_t width, uint8_t* out) {
    uint32_t col = 0;
    while (col < width) {
        const uint8_t v = pixels[col];
        const uint32_t start = col++;
        // Bounds both the longest run a count byte can hold and the row, so runs do not cross rows
        // and load8 does not read beyond the pixels.
        const uint32_t limit = std::min(width, start + kMaxRun);
        // Equal pixels eight at a time, then one by one.
        const uint64_t lanes = kByteLanes * v;
        while (col + 8 <= limit) {
            const uint64_t diff = load8(pixels + col) ^ lanes;
            if (diff != 0) {
                // The lowest set bit lies in the first differing pixel: a diff of 0x30000 has 16
                // trailing zeros, so 16 / 8 = 2 more pixels belong to the run.
                col += static_cast<uint32_t>(std::countr_zero(diff)) / 8;
                break;
            }
            col += 8;
        }
        if (col + 8 > limit)
            while (col < limit && pixels[col] == v) ++col;
        const uint32_t run = col - start;
        // The count byte is stored always and kept only when needed.
        *out = static_cast<uint8_t>(kCountFlag + run);
        // A lone pixel of 5 leaves out in place, and the value overwrites the count byte. A lone
        // pixel at or above kCountFlag keeps its count of 1, since the decoder would otherwise
        // take it for a count byte.
        out += (run > 1) | (v >= kCountFlag);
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
    // Cleared first so that no failure leaves an earlier picture's data behind. The header is
    // filled in before the variant is tested, so it is there for a rejected file too.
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
    // The length test keeps the index from wrapping below zero for files shorter than a trailer.
    const uint8_t marker = file_bytes >= kTrailerBytes ? file[file_bytes - kTrailerBytes] : 0;
    picture.has_palette = has_trailer(file_bytes, marker);
    if (picture.has_palette)
        std::copy_n(file.begin() + (file_bytes - kPaletteBytes), kPaletteBytes, picture.palette.begin());

    picture.width = size.width;
    picture.height = size.height;
    // The slack takes the overshoot of the last row's stores and is cut off again after decoding.
    picture.pixels.resize(width * height + kRowSlack);
    ByteSource source;
    source.next = file.data() + kHeaderBytes;
    source.end = file.data() + pixel_data_end(file_bytes, marker);
    const uint32_t length = row_length(picture.header, size.width);
    for (std::size_t r = 0; r < height; ++r)
        decode_row(source, identity_remap().data(), picture.pixels.data() + r * width,
                   static_cast<uint32_t>(width), length);
    picture.pixels.resize(width * height);
    // Data that runs out early is still kOk: the missing pixels are 0 and only this flag tells.
    picture.truncated = source.exhausted;
    return DecodeStatus::kOk;
}

std::vector<uint8_t> encode_file(std::span<const uint8_t> pixels, int16_t width, int16_t height,
                                 const PaletteBytes& palette) {
    const Header header =
        build_header(0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1));
    const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    // Sized for the worst case, because encode_row does no bounds checks, and trimmed to the bytes
    // written at the end. The caller must supply width * height pixels without gaps between rows.
    std::vector<uint8_t> file(kHeaderBytes + std::size_t{h} * max_encoded_row(w) + kTrailerBytes);
    std::copy(header.begin(), header.end(), file.begin());
    uint8_t* out = file.data() + kHeaderBytes;
    for (uint32_t r = 0; r < h; ++r) out = encode_row(pixels.data() + std::size_t{r} * w, w, out);
    *out++ = kPaletteMarker;
    out = std::copy(palette.begin(), palette.end(), out);
    file.resize(static_cast<std::size_t>(out - file.data()));
    return file;
}

}  // namespace vesa256::pcx
