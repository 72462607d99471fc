// SPDX-License-Identifier: MIT
#pragma once
// The PCX codec on bytes: header fields, the run-length rows and whole files
// held in memory, pure (no file, no device, no palette of its own). The
// graphics core's file operations (graphics/pcx.h) feed the row decoder from
// their 8000-byte file buffer and write rows with the row encoder; the
// headless host's snapshots and the host tools encode and decode whole
// files with it, so every writer and reader uses the same rules.
//
// Rules for damaged files, the same on every path:
// - Width and height are xmax - xmin + 1 and ymax - ymin + 1 from the signed
//   16-bit fields, computed without wrapping. Unless both lie in 1..32767
//   the header describes no picture (size 0 x 0).
// - A row is decoded over the bytes-per-line field, or over the width when
//   that field is smaller (0 included); of it the first width bytes are
//   pixels. Runs never continue into the next row.
// - The pixel data runs from offset 128 up to the palette trailer (the last
//   769 bytes, when the file has room for them after the header and their
//   first byte is the marker 12), else to the end of the file. Where it runs
//   out, every remaining pixel is colour 0 (whatever the remapping); a count
//   byte without its value byte ends the data too.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::pcx {

inline constexpr uint32_t kHeaderBytes = 128;  // bytes of the header, where the pixel data starts
inline constexpr uint32_t kPaletteBytes = 768;  // the trailer's palette: 256 x red, green, blue, 8-bit
inline constexpr uint32_t kTrailerBytes = 1 + kPaletteBytes;  // the marker byte and the palette
inline constexpr uint8_t kPaletteMarker = 12;  // the byte that opens the palette trailer
inline constexpr uint8_t kManufacturer = 10;  // header byte 0 of an accepted file
inline constexpr uint8_t kVersion = 5;  // header byte 1 of an accepted file
inline constexpr uint8_t kRunLengthEncoding = 1;  // header byte 2 of an accepted file
// A byte with both top bits set is a count byte; its low 6 bits are the run.
inline constexpr uint8_t kCountFlag = 0xC0;
inline constexpr uint8_t kMaxRun = 63;  // the longest run one count byte gives
inline constexpr int32_t kMaxDimension = 32767;  // the largest width or height a header can describe
// decode_row may write this many bytes past the row's width.
inline constexpr uint32_t kRowSlack = 64;

// The 128 header bytes as they stand in the file.
using Header = std::array<uint8_t, kHeaderBytes>;
// The 768 palette bytes of the trailer.
using PaletteBytes = std::array<uint8_t, kPaletteBytes>;
// The header's 16-colour palette: 16 x red, green, blue, 8-bit.
using HeaderPalette = std::array<uint8_t, 48>;

// The header's fields (16-bit ones little-endian in the file), by the byte
// offset they stand at. Byte 64 and bytes 74 to 127 are reserved (0 when
// written).
struct HeaderFields {
    uint8_t manufacturer = 0;  // byte 0; 10 in an accepted file
    uint8_t version = 0;  // byte 1; 5 in an accepted file
    uint8_t encoding = 0;  // byte 2; 1 (run-length) in an accepted file
    uint8_t bits_per_pixel = 0;  // byte 3; 8 in an accepted file
    // Bytes 4 to 11: the picture's corners, inclusive, signed.
    int16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    // Bytes 12 to 15: the resolution in dots per inch (300 when written).
    uint16_t horizontal_dpi = 0, vertical_dpi = 0;
    HeaderPalette colors16{};  // bytes 16 to 63: the 16-colour palette; not read
    uint8_t planes = 0;  // byte 65; 1 in an accepted file
    uint16_t bytes_per_line = 0;  // bytes 66 and 67: the decoded length of one row
    uint16_t palette_info = 0;  // bytes 68 and 69 (1 when written); not read
    // Bytes 70 to 73: the screen size the picture was made on (the picture's
    // size when written); not read.
    uint16_t screen_width = 0, screen_height = 0;
};

// The fields of a header, as they stand (nothing is checked).
HeaderFields parse_header(const Header& header);
// The header bytes of the fields, the reserved ones 0: parse_header's
// inverse.
Header write_header(const HeaderFields& fields);
// The five checks of the one variant read: manufacturer 10, version 5,
// run-length encoding, 8 bits per pixel, one plane.
bool is_accepted(const HeaderFields& fields);

// A picture's size in pixels.
struct PictureSize {
    int16_t width = 0;  // pixels per row
    int16_t height = 0;  // rows
    // Whether there is no picture (either dimension 0).
    bool empty() const { return width <= 0 || height <= 0; }
};
// 0 x 0 unless both dimensions lie in 1..kMaxDimension.
PictureSize picture_size(const HeaderFields& fields);
// Bytes decoded for every row: bytes per line, at least the width.
uint32_t row_length(const HeaderFields& fields, int16_t width);

// Whether a file of file_bytes bytes ends in a palette trailer, given the
// byte at file_bytes - kTrailerBytes (ignored when the file has no room for
// a trailer after the header).
bool has_trailer(uint32_t file_bytes, uint8_t marker_byte);
// The offset where the pixel data ends: the trailer's start when
// has_trailer, else file_bytes.
uint32_t pixel_data_end(uint32_t file_bytes, uint8_t marker_byte);

// How the rows of a written file are laid out.
enum class RowPadding : uint8_t {
    kNone,  // bytes per line the width, odd widths included
    kEven,  // odd widths padded with one byte of colour 0, as many readers expect
};
// What a writer chooses besides the pixels and their palette.
struct EncodeOptions {
    HeaderPalette colors16{};  // the header's 16-colour palette
    RowPadding padding = RowPadding::kNone;  // the rows' layout
};

// The fields written for the rectangle (x1, y1)-(x2, y2), corners inclusive
// (x1 <= x2, y1 <= y2): an accepted variant at 300 dpi, the options'
// 16-colour palette, bytes per line the width (padded as the options say),
// palette info 1 and the rectangle's size as the screen size.
HeaderFields header_fields(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const EncodeOptions& options);

// The bytes the row decoder pulls: [next, end) are at hand; refill, when
// set, replaces them with the next ones and returns false when there are no
// more. exhausted turns true once a byte was wanted and none was left.
struct ByteSource {
    const uint8_t* next = nullptr;  // the next byte at hand
    const uint8_t* end = nullptr;  // one past the last byte at hand
    bool (*refill)(ByteSource& source) = nullptr;  // fetches more; null: none
    void* context = nullptr;  // for refill's own use
    bool exhausted = false;  // a byte was wanted and none was left
};

// Decodes one row of `length` bytes and keeps the first `width` of them in
// out, each value v stored as remap[v]. out must have room for width +
// kRowSlack bytes. Requires width <= length.
void decode_row(ByteSource& source, const uint8_t* remap, uint8_t* out, uint32_t width, uint32_t length);

// Bytes encode_row writes at most.
constexpr uint32_t max_encoded_row(uint32_t width) { return 2 * width; }
// Encodes one row of width bytes (the pixels and any padding): runs of up
// to 63 equal bytes, never across the row's end; a run longer than 1 or a
// byte of 192 or more gets a count byte. Returns the end of what was
// written. The one encoder of the format: every writer's rows go through it.
uint8_t* encode_row(const uint8_t* pixels, uint32_t width, uint8_t* out);

// The remap table that keeps every value (entry v is v).
const std::array<uint8_t, 256>& identity_remap();

// Whole files in memory, for the host's snapshots and tools.
struct Picture {
    HeaderFields header;  // the file's header
    int16_t width = 0;  // pixels per row
    int16_t height = 0;  // rows
    std::vector<uint8_t> pixels;  // width x height, rows from the top
    PaletteBytes palette{};  // the trailer's palette; zero without one
    bool has_palette = false;  // the file has a palette trailer
    bool truncated = false;  // the pixel data ran out before the last row
};

// What decode_file made of a file; the picture is whole only for kOk.
enum class [[nodiscard]] DecodeStatus {
    kOk,  // decoded (see Picture::truncated)
    kTooShort,     // under 128 bytes
    kNotAccepted,  // another variant of the format
    kNoPicture,    // width or height out of 1..32767
    kTooLarge,     // more pixels than max_pixels
};

// Decodes a whole file. Pixel values are the file's own, unmapped.
DecodeStatus decode_file(std::span<const uint8_t> file, Picture& picture,
                         std::size_t max_pixels = std::size_t{1} << 28);
// The file of these pixels (width x height, rows from the top) at (0, 0):
// the header of header_fields, the rows (padded as the options say) and the
// palette trailer. width and height must lie in 1..kMaxDimension. With the
// graphics core's save_pcx_options() these are the bytes SavePcx writes.
std::vector<uint8_t> encode_file(std::span<const uint8_t> pixels, int16_t width, int16_t height,
                                 const PaletteBytes& palette, const EncodeOptions& options);

}  // namespace platform::pcx
