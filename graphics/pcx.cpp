// SPDX-License-Identifier: MIT
#include "graphics/pcx.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/raster.h"
#include "graphics/video_mode.h"
#include "platform/dos/heap.h"
#include "platform/dos/runtime.h"

namespace vesa256 {
namespace {

namespace dos = platform::dos;
namespace pcx = platform::pcx;

// DOS errors that name their cause keep their number; anything else is a
// plain read or write failure.
int runtime_error_of(dos::Error error, int io_error) {
    switch (error) {
        case dos::kFileNotFound:
        case dos::kPathNotFound:
        case dos::kTooManyOpenFiles:
        case dos::kAccessDenied:
        case dos::kInvalidHandle: return error;
        default: return io_error;
    }
}

void check(dos::Error error, int io_error) {
    if (error != dos::kOk) platform::run_error(runtime_error_of(error, io_error));
}

std::string_view name_of(const char* name) { return name ? std::string_view(name) : std::string_view(); }

// A file opened for one operation, closed on every way out of it, a
// run-time error included. A picture being saved is written beside the old
// file and takes its place only at commit; any other way out leaves the old
// file as it was.
class PcxFile {
public:
    enum class Purpose { kRead, kReplace };
    PcxFile(const char* name, Purpose purpose) {
        const dos::Error error = purpose == Purpose::kRead ? dos::open(name_of(name), dos::OpenMode::kRead, handle_)
                                                           : dos::create_for_replace(name_of(name), handle_);
        check(error, purpose == Purpose::kRead ? platform::kErrDiskRead : platform::kErrDiskWrite);
        open_ = true;
    }
    // A file read, or a picture not committed: its close has nothing to keep.
    ~PcxFile() {
        if (open_) (void)dos::close(handle_);
    }
    void commit() {
        open_ = false;
        check(dos::commit(handle_), platform::kErrDiskWrite);
    }
    PcxFile(const PcxFile&) = delete;
    PcxFile& operator=(const PcxFile&) = delete;
    dos::Handle handle() const { return handle_; }

private:
    dos::Handle handle_;
    bool open_ = false;
};

uint32_t file_size(dos::Handle file) {
    uint32_t bytes = 0;
    check(dos::size(file, bytes), platform::kErrDiskRead);
    return bytes;
}

void seek_to(dos::Handle file, uint32_t offset) {
    uint32_t position = 0;
    check(dos::seek(file, static_cast<int32_t>(offset), dos::SeekFrom::kStart, position), platform::kErrDiskRead);
}

void read_exactly(dos::Handle file, void* buffer, uint16_t count) {
    uint16_t done = 0;
    check(dos::read(file, buffer, count, done), platform::kErrDiskRead);
    if (done != count) platform::run_error(platform::kErrDiskRead);
}

void write_all(dos::Handle file, const void* buffer, uint16_t count) {
    uint16_t done = 0;
    check(dos::write(file, buffer, count, done), platform::kErrDiskWrite);
    if (done != count) platform::run_error(platform::kErrDiskWrite);
}

// A heap block released on every way out.
class HeapBuffer {
public:
    explicit HeapBuffer(std::size_t size) : data_(static_cast<uint8_t*>(platform::heap::get_mem(size))), size_(size) {}
    ~HeapBuffer() { platform::heap::free_mem(data_, size_); }
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;
    uint8_t* data() const { return data_; }

private:
    uint8_t* data_;
    std::size_t size_;
};

struct OwnedImage {
    ImageBlock* block = nullptr;
    ~OwnedImage() { FreeImage(block); }
    ImageBlock* release() { return std::exchange(block, nullptr); }
};

// A one-row image block with room for decode_row's slack past its width,
// which may be more than NewImage's 16-bit width takes.
ImageBlock* new_row_image(int32_t width) {
    const auto size = static_cast<uint16_t>((ImageBlock::kHeaderSize + width + pcx::kRowSlack + 15) & ~15);
    auto* image = static_cast<ImageBlock*>(platform::heap::get_mem(size));
    image->Size = size;
    image->ClipX = image->ClipY = 0;
    image->Width = static_cast<int16_t>(width);
    image->Height = 1;
    return image;
}

// A picture file being read. One that fits PcxBuffer is read into it in
// one go, so that its header, trailer and pixel data take one system call
// rather than five (most pictures a program loads are small); a larger one
// is read where each part lies. Without a buffer every read is a seek and
// a read.
class PcxInput {
public:
    PcxInput(dos::Handle file, uint32_t bytes, uint8_t* pcx_buffer = nullptr)
        : file_(file), bytes_(bytes), buffer_(pcx_buffer), whole_(pcx_buffer && bytes <= kPcxBufferSize) {
        if (whole_) read_exactly(file, buffer_, static_cast<uint16_t>(bytes));
    }
    dos::Handle file() const { return file_; }
    uint32_t bytes() const { return bytes_; }
    uint8_t* buffer() const { return buffer_; }
    // Read into PcxBuffer already: then the bytes at offset are buffer() + offset.
    bool whole() const { return whole_; }

    void read(uint32_t offset, void* dest, uint16_t count) const {
        if (whole_) {
            std::memcpy(dest, buffer_ + offset, count);
            return;
        }
        seek_to(file_, offset);
        read_exactly(file_, dest, count);
    }

private:
    dos::Handle file_;
    uint32_t bytes_;
    uint8_t* buffer_;
    bool whole_;
};

// The pixel data, from offset 128 up to the palette trailer: in memory for
// a file read whole, else read through PcxBuffer in blocks of
// kPcxBufferSize bytes.
struct FileSource {
    pcx::ByteSource bytes;
    dos::Handle file;
    uint32_t position;
    uint32_t data_end;
    uint8_t* buffer;

    FileSource(const PcxInput& input, uint32_t end)
        : file(input.file()), position(pcx::kHeaderBytes), data_end(end), buffer(input.buffer()) {
        bytes.refill = &refill;
        bytes.context = this;
        if (input.whole()) {
            bytes.next = buffer + position;
            bytes.end = buffer + data_end;
            position = data_end;
            return;
        }
        seek_to(file, position);
    }

    static bool refill(pcx::ByteSource& s) {
        FileSource& f = *static_cast<FileSource*>(s.context);
        if (f.position >= f.data_end) return false;
        const auto n = static_cast<uint16_t>(std::min<uint32_t>(kPcxBufferSize, f.data_end - f.position));
        read_exactly(f.file, f.buffer, n);
        f.position += n;
        s.next = f.buffer;
        s.end = f.buffer + n;
        return true;
    }
};

// Bytes appended to PcxBuffer, written out whenever it is full.
struct PcxWriter {
    dos::Handle file;
    uint8_t* buffer;
    uint16_t position = 0;

    uint16_t room() const { return static_cast<uint16_t>(kPcxBufferSize - position); }
    void put(const uint8_t* bytes, uint32_t count) {
        while (count > 0) {
            if (position == kPcxBufferSize) flush();
            const uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(count, room()));
            std::memcpy(buffer + position, bytes, n);
            position = static_cast<uint16_t>(position + n);
            bytes += n;
            count -= n;
        }
    }
    void flush() {
        write_all(file, buffer, position);
        position = 0;
    }
};

// The table to decode with: the shared identity table when nothing is
// remapped, which lets the decoder skip the lookups.
const uint8_t* decode_table(const std::array<uint8_t, 256>& table) {
    return table == pcx::identity_remap() ? pcx::identity_remap().data() : table.data();
}

Rgb rgb_at(const uint8_t* palette, int index) {
    const uint8_t* p = palette + 3 * index;
    return {p[0], p[1], p[2]};
}

// The first entry of a palette nearest to a colour, by ColourDistance. The
// palette is held as component planes so that the 256 distances, their
// minimum and its first position are each a loop the compiler vectorises;
// a colour the palette holds exactly is found in a small hash table first.
// Remapping asks this 256 times per picture.
class NearestEntry {
public:
    explicit NearestEntry(const uint8_t* palette) {
        exact_.fill(kEmpty);
        for (int j = 0; j < 256; ++j) {
            red_[j] = palette[3 * j];
            green_[j] = palette[3 * j + 1];
            blue_[j] = palette[3 * j + 2];
            const uint32_t key = packed(rgb_at(palette, j));
            uint32_t slot = hash(key);
            while (exact_[slot] != kEmpty && exact_[slot] >> 8 != key) slot = (slot + 1) % kSlots;
            if (exact_[slot] == kEmpty) exact_[slot] = key << 8 | static_cast<uint32_t>(j);  // the first wins
        }
    }
    uint8_t operator()(const Rgb& c) const {
        const uint32_t key = packed(c);
        for (uint32_t slot = hash(key); exact_[slot] != kEmpty; slot = (slot + 1) % kSlots)
            if (exact_[slot] >> 8 == key) return static_cast<uint8_t>(exact_[slot] & 0xFF);
        alignas(32) int16_t distance[256];
        for (int j = 0; j < 256; ++j) {
            const auto dr = static_cast<int16_t>(red_[j] - c.red);
            const auto dg = static_cast<int16_t>(green_[j] - c.green);
            const auto db = static_cast<int16_t>(blue_[j] - c.blue);
            // |dr - dg| + |dg - db| + |db - dr| is twice the spread of the three.
            const int16_t spread = static_cast<int16_t>(std::max({dr, dg, db}) - std::min({dr, dg, db}));
            distance[j] = static_cast<int16_t>(magnitude(dr) + magnitude(dg) + magnitude(db) + 2 * spread);
        }
        int16_t least = INT16_MAX;
        for (const int16_t d : distance) least = std::min(least, d);
        return static_cast<uint8_t>(std::find(distance, distance + 256, least) - distance);
    }

private:
    static constexpr uint32_t kSlots = 512;
    static constexpr uint32_t kEmpty = UINT32_MAX;
    static uint32_t packed(const Rgb& c) { return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue; }
    static uint32_t hash(uint32_t key) { return (key * 2654435761u) >> 23; }
    static int16_t magnitude(int16_t v) { return static_cast<int16_t>(v < 0 ? -v : v); }

    alignas(32) int16_t red_[256], green_[256], blue_[256];
    std::array<uint32_t, kSlots> exact_;
};

}  // namespace

uint16_t ColourDistance(const Rgb& a, const Rgb& b) {
    const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return static_cast<uint16_t>(std::abs(dr) + std::abs(dg) + std::abs(db) + std::abs(dr - dg) + std::abs(dg - db) +
                                 std::abs(db - dr));
}

void BuildRemapTable(uint8_t* table, const uint8_t* src, bool merge, bool keep_zero) {
    const int first = keep_zero ? 1 : 0;
    const uint8_t* shadow = PaletteBuffer().data();
    std::fill_n(table, 256, uint8_t{0});
    if (!merge) {
        const NearestEntry nearest(shadow);
        for (int k = first; k < 256; ++k) table[k] = nearest(rgb_at(src, k));
    } else {
        // Entry 0 is the only one whose file colour has table value 0.
        int zero_owner = -1;
        auto taken = [&](int m) { return table[m] != 0 || m == zero_owner; };
        // The first 32 screen colours keep their values; each attracts its
        // closest file colour.
        for (int j = first; j < 32; ++j) {
            const Rgb target = rgb_at(shadow, j);
            uint16_t best = 32767;
            int pick = -1;
            for (int m = 0; m < 256; ++m) {
                if (taken(m)) continue;
                const uint16_t d = ColourDistance(rgb_at(src, m), target);
                if (d < best) {
                    best = d;
                    pick = m;
                }
            }
            if (pick < 0) continue;
            table[pick] = static_cast<uint8_t>(j);
            if (j == 0) zero_owner = pick;
        }
        // The other file colours, in order, take the entries from 32 up.
        int m = 0;
        for (int j = 32; j < 256; ++j) {
            while (m < 256 && taken(m)) ++m;
            if (m == 256) break;
            const Rgb colour = rgb_at(src, m);
            SetPaletteEntry(static_cast<uint8_t>(j), colour.red, colour.green, colour.blue);
            table[m] = static_cast<uint8_t>(j);
            ++m;
        }
        const NearestEntry nearest(shadow);
        for (int i = first; i < 256; ++i)
            if (table[i] < 32) table[i] = nearest(rgb_at(src, i));
    }
    if (keep_zero) table[0] = 0;
}

namespace {

// ReadPcxHeader on a file just opened.
bool read_header(const PcxInput& input, PcxHeader& header) {
    if (input.bytes() < pcx::kHeaderBytes) return false;
    input.read(0, header.data(), pcx::kHeaderBytes);
    return true;
}

using Trailer = std::array<uint8_t, pcx::kTrailerBytes>;

// The palette trailer of the file; false when it has none.
bool read_trailer(const PcxInput& input, Trailer& trailer) {
    // The trailer is the last 769 bytes: a file without as many cannot be
    // read for it, which stops the program like any failed read.
    const uint32_t bytes = input.bytes();
    if (bytes < pcx::kTrailerBytes) platform::run_error(platform::kErrDiskRead);
    if (bytes < pcx::kHeaderBytes + pcx::kTrailerBytes) return false;
    input.read(bytes - pcx::kTrailerBytes, trailer.data(), pcx::kTrailerBytes);
    return trailer[0] == pcx::kPaletteMarker;
}

// What ReadPcxPalette does with a trailer it found.
void use_palette(const Trailer& trailer, uint8_t* table, const PcxOptions& options, bool keep_zero) {
    const uint8_t* palette = trailer.data() + 1;
    if (options.set_palette)
        LoadPaletteBuffer(palette);
    else
        BuildRemapTable(table, palette, options.merge, keep_zero);
    if (options.apply_palette) ApplyPalette();
}

// ReadPcxPalette.
bool read_palette(const PcxInput& input, uint8_t* table, const PcxOptions& options, bool keep_zero) {
    Trailer trailer;
    if (!read_trailer(input, trailer)) return false;
    use_palette(trailer, table, options, keep_zero);
    return true;
}

// The part of a picture that LoadPcx at (x, y) decodes: the columns from
// its left edge that can reach the screen (those past the screen's right
// edge never can) and its rows down to the viewport's bottom edge.
struct LoadArea {
    int32_t columns = 0;
    int32_t rows = 0;
    bool empty() const { return columns <= 0 || rows <= 0; }
};

LoadArea load_area(const pcx::PictureSize& size, int16_t x, int16_t y) {
    const RasterState& rs = raster_state();
    const int32_t reach = int32_t{video_mode_state().LastColumn} - rs.ViewLeft - x + 1;
    const int32_t last = std::min<int32_t>(int32_t{y} + size.height - 1, int32_t{rs.ViewHeight} - 1);
    return {std::min<int32_t>(size.width, reach), last - y + 1};
}

// The last picture LoadPcx decoded without remapping, kept while its file
// stays as it was, so that a picture drawn again and again (the desktop's
// wallpaper, at every repaint) is decoded once. It holds everything the
// load read from the file: the header, the trailer and the decoded rows
// from the top, as many and as wide as the load's area, with the values of
// the file. Only a complete picture is kept (pixel data that runs out is
// colour 0 whatever the remapping, which the file's values cannot tell).
//
// The file is taken as unchanged while its stamp is (see platform/dos/files.h)
// and it had been last modified over kSettled before the copy was read, so
// that no later write can leave the same modification time. A load from the
// copy opens the file, asks its size, takes the same heap blocks and does
// the same to the palette and the screen as one from the file, so it fails
// and succeeds alike; it only reads nothing.
struct KeptPicture {
    static constexpr int64_t kSettled = 2'000'000'000;  // ns: the coarsest file times kept
    static constexpr std::size_t kMaxPixels = std::size_t{8} << 20;

    bool valid = false;
    dos::FileStamp stamp;
    PcxHeader header{};
    bool has_palette = false;
    Trailer trailer{};
    LoadArea area;
    std::vector<uint8_t> pixels;  // area.rows x area.columns, and the decoder's slack

    bool serves(const dos::FileStamp& now, const LoadArea& wanted) const {
        return valid && now == stamp && wanted.columns <= area.columns && wanted.rows <= area.rows;
    }
    const uint8_t* row(int32_t r) const { return pixels.data() + std::size_t(r) * std::size_t(area.columns); }
    void forget() {
        valid = false;
        pixels = {};
    }
};

KeptPicture kept_picture;

// The stamp of an open file and whether a copy read now could be trusted
// later.
struct Stamped {
    dos::FileStamp stamp;
    bool settled = false;
};

Stamped stamp_of(dos::Handle file) {
    Stamped s;
    s.settled = dos::stamp(file, s.stamp) == dos::kOk &&
                s.stamp.modified_ns < dos::file_clock_ns() - KeptPicture::kSettled;
    return s;
}

// LoadPcx from the kept copy.
void load_kept(const KeptPicture& kept, const LoadArea& area, int16_t x, int16_t y, ImageMode mode,
               const PcxOptions& options) {
    std::array<uint8_t, 256> RemapTable = pcx::identity_remap();
    if (kept.has_palette) use_palette(kept.trailer, RemapTable.data(), options, mode == ModeTransparent);
    if (area.empty()) return;
    OwnedImage row{new_row_image(area.columns)};
    const uint8_t* remap = decode_table(RemapTable);
    if (remap == pcx::identity_remap().data()) {
        put_pixels(x, y, kept.row(0), kept.area.columns, area.columns, area.rows, mode);
        return;
    }
    uint8_t* out = row.block->Pixels();
    for (int32_t r = 0; r < area.rows; ++r) {
        const uint8_t* in = kept.row(r);
        for (int32_t c = 0; c < area.columns; ++c) out[c] = remap[in[c]];
        PutImage(x, static_cast<int16_t>(y + r), row.block, mode);
    }
}

}  // namespace

bool ReadPcxHeader(PcxHeader& header, const char* name) {
    const PcxFile file(name, PcxFile::Purpose::kRead);
    return read_header(PcxInput(file.handle(), file_size(file.handle())), header);
}

bool IsPcx(PcxHeader& header, const char* name) {
    return ReadPcxHeader(header, name) && pcx::is_accepted(pcx::parse_header(header));
}

void GetPcxSize(const char* name, int16_t& width, int16_t& height) {
    PcxHeader header;
    pcx::PictureSize size;
    if (IsPcx(header, name)) size = pcx::picture_size(pcx::parse_header(header));
    width = size.width;
    height = size.height;
}

bool ReadPcxPalette(dos::Handle file, uint8_t* table, const PcxOptions& options, bool keep_zero) {
    return read_palette(PcxInput(file, file_size(file)), table, options, keep_zero);
}

void LoadPcx(const char* name, int16_t x, int16_t y, ImageMode mode, const PcxOptions& options) {
    // One open serves the header check (IsPcx) and the loading.
    const PcxFile file(name, PcxFile::Purpose::kRead);
    const uint32_t file_bytes = file_size(file.handle());
    const HeapBuffer PcxBuffer(kPcxBufferSize);
    KeptPicture& kept = kept_picture;
    const Stamped stamped = stamp_of(file.handle());
    if (kept.valid) {
        const LoadArea area = load_area(pcx::picture_size(pcx::parse_header(kept.header)), x, y);
        if (kept.serves(stamped.stamp, area)) {
            load_kept(kept, area, x, y, mode, options);
            return;
        }
        kept.forget();
    }
    const PcxInput input(file.handle(), file_bytes, PcxBuffer.data());
    PcxHeader header;
    if (!read_header(input, header)) return;
    const pcx::HeaderFields fields = pcx::parse_header(header);
    const pcx::PictureSize size = pcx::picture_size(fields);
    if (!pcx::is_accepted(fields) || size.empty()) return;

    std::array<uint8_t, 256> RemapTable = pcx::identity_remap();
    Trailer trailer;
    const bool has_palette = read_trailer(input, trailer);
    if (has_palette) use_palette(trailer, RemapTable.data(), options, mode == ModeTransparent);

    const LoadArea area = load_area(size, x, y);
    if (area.empty()) return;

    OwnedImage row{new_row_image(area.columns)};
    FileSource source(input, has_palette ? file_bytes - pcx::kTrailerBytes : file_bytes);
    const uint32_t length = pcx::row_length(fields, size.width);
    const uint8_t* remap = decode_table(RemapTable);
    const auto columns = static_cast<uint32_t>(area.columns);
    // Decoded without remapping, the rows are the file's values: then they
    // are decoded into the copy kept for the next load and drawn from there.
    const bool keep = stamped.settled && remap == pcx::identity_remap().data() &&
                      std::size_t(area.columns) * std::size_t(area.rows) <= KeptPicture::kMaxPixels;
    if (keep) kept.pixels.resize(std::size_t(area.columns) * std::size_t(area.rows) + pcx::kRowSlack);
    for (int32_t r = 0; r < area.rows; ++r) {
        const auto at = static_cast<int16_t>(y + r);
        if (keep) {
            uint8_t* out = kept.pixels.data() + std::size_t(r) * columns;
            pcx::decode_row(source.bytes, remap, out, columns, length);
            put_pixels(x, at, out, area.columns, area.columns, 1, mode);
        } else {
            pcx::decode_row(source.bytes, remap, row.block->Pixels(), columns, length);
            PutImage(x, at, row.block, mode);
        }
    }
    if (!keep) return;
    if (source.bytes.exhausted) {
        kept.forget();
        return;
    }
    kept.valid = true;
    kept.stamp = stamped.stamp;
    kept.header = header;
    kept.has_palette = has_palette;
    kept.trailer = trailer;
    kept.area = area;
}

ImageBlock* LoadPcxImage(const char* name, bool merge, bool keep_zero) {
    const PcxFile file(name, PcxFile::Purpose::kRead);
    const uint32_t file_bytes = file_size(file.handle());
    const HeapBuffer PcxBuffer(kPcxBufferSize);
    const PcxInput input(file.handle(), file_bytes, PcxBuffer.data());
    PcxHeader header;
    if (!read_header(input, header)) return nullptr;
    const pcx::HeaderFields fields = pcx::parse_header(header);
    const pcx::PictureSize size = pcx::picture_size(fields);
    if (!pcx::is_accepted(fields) || size.empty()) return nullptr;
    // Both factors are at most 32767: the product fits before it is checked.
    const auto width = static_cast<uint32_t>(size.width), height = static_cast<uint32_t>(size.height);
    if (width * height > uint32_t{kMaxImageBlock} - ImageBlock::kHeaderSize) return nullptr;

    std::array<uint8_t, 256> RemapTable = pcx::identity_remap();
    const bool has_palette = read_palette(input, RemapTable.data(), {.merge = merge}, keep_zero);

    // Every row is decoded in full (a file that ends early gives zeros).
    OwnedImage image{new_image_to_fill(size.width, size.height)};
    if (!image.block) return nullptr;
    // Rows are decoded in place while the block has room for the decoder's
    // slack behind them; the last ones go through a row of their own.
    const HeapBuffer tail_row(width + pcx::kRowSlack);
    FileSource source(input, has_palette ? file_bytes - pcx::kTrailerBytes : file_bytes);
    const uint32_t length = pcx::row_length(fields, size.width);
    const uint32_t capacity = image.block->Size - uint32_t{ImageBlock::kHeaderSize};
    uint8_t* pixels = image.block->Pixels();
    const uint8_t* remap = decode_table(RemapTable);
    for (uint32_t r = 0; r < height; ++r) {
        uint8_t* dest = pixels + r * width;
        if ((r + 1) * width + pcx::kRowSlack <= capacity) {
            pcx::decode_row(source.bytes, remap, dest, width, length);
        } else {
            pcx::decode_row(source.bytes, remap, tail_row.data(), width, length);
            std::memcpy(dest, tail_row.data(), width);
        }
    }
    return image.release();
}

void SavePcx(const char* name, int16_t x, int16_t y, int16_t width, int16_t height) {
    // The rectangle in 32 bits, so that no corner wraps around.
    int32_t left = x, top = y, w = width, h = height;
    if (w <= 0) {
        left += w;
        w = -w;
    }
    if (h <= 0) {
        top += h;
        h = -h;
    }
    if (w == 0 || h == 0) return;
    const RasterState& rs = raster_state();
    const VideoModeState& vm = video_mode_state();
    int32_t x1 = left + rs.ViewLeft, y1 = top + rs.ViewTop;
    int32_t x2 = x1 + w - 1, y2 = y1 + h - 1;
    if (rs.ViewClip) {
        x1 = std::max<int32_t>(x1, rs.ViewLeft);
        y1 = std::max<int32_t>(y1, rs.ViewTop);
        x2 = std::min<int32_t>(x2, rs.ViewRight);
        y2 = std::min<int32_t>(y2, rs.ViewBottom);
    }
    x1 = std::max<int32_t>(x1, 0);
    y1 = std::max<int32_t>(y1, 0);
    x2 = std::min<int32_t>(x2, vm.LastColumn);
    y2 = std::min<int32_t>(y2, vm.LastRow);
    if (x1 > x2 || y1 > y2) return;

    const auto rx1 = static_cast<int16_t>(x1 - rs.ViewLeft), ry1 = static_cast<int16_t>(y1 - rs.ViewTop);
    const auto rx2 = static_cast<int16_t>(x2 - rs.ViewLeft), ry2 = static_cast<int16_t>(y2 - rs.ViewTop);
    const auto columns = static_cast<uint32_t>(x2 - x1 + 1);

    OwnedImage row{NewImage(static_cast<int16_t>(columns), 1)};
    const HeapBuffer PcxBuffer(kPcxBufferSize);
    const HeapBuffer encoded(pcx::max_encoded_row(columns));
    const PcxHeader header = pcx::write_header(pcx::header_fields(rx1, ry1, rx2, ry2, save_pcx_options()));

    PcxFile file(name, PcxFile::Purpose::kReplace);
    write_all(file.handle(), header.data(), pcx::kHeaderBytes);
    PcxWriter writer{file.handle(), PcxBuffer.data()};
    for (int32_t r = ry1; r <= ry2; ++r) {
        const auto r16 = static_cast<int16_t>(r);
        CaptureImage(rx1, r16, rx2, r16, row.block);
        const uint8_t* pixels = row.block->Pixels();
        if (writer.room() >= pcx::max_encoded_row(columns)) {
            uint8_t* end = pcx::encode_row(pixels, columns, PcxBuffer.data() + writer.position);
            writer.position = static_cast<uint16_t>(end - PcxBuffer.data());
        } else {
            const uint8_t* end = pcx::encode_row(pixels, columns, encoded.data());
            writer.put(encoded.data(), static_cast<uint32_t>(end - encoded.data()));
        }
    }
    const uint8_t marker = pcx::kPaletteMarker;
    writer.put(&marker, 1);
    writer.flush();
    write_all(file.handle(), PaletteBuffer().data(), pcx::kPaletteBytes);
    file.commit();
}

void reset_pcx_state() { kept_picture.forget(); }

const pcx::EncodeOptions& save_pcx_options() {
    static const pcx::EncodeOptions options = [] {
        pcx::EncodeOptions o;
        for (std::size_t i = 0; i < BaseColors.size(); ++i) {
            o.colors16[3 * i] = BaseColors[i].red;
            o.colors16[3 * i + 1] = BaseColors[i].green;
            o.colors16[3 * i + 2] = BaseColors[i].blue;
        }
        return o;
    }();
    return options;
}

void SaveScreenPcx(const char* name) {
    struct RestoreViewport {
        ViewportRec saved;
        ~RestoreViewport() { SetViewportRec(saved); }
    } restore;
    GetViewport(restore.saved);
    ResetViewport();
    SavePcx(name, 0, 0, GetScreenWidth(), GetScreenHeight());
}

}  // namespace vesa256
