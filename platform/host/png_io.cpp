// SPDX-License-Identifier: MIT
#include "platform/host/png_io.h"

#include <png.h>

#include "platform/host/atomic_file.h"
#include "platform/host/regular_file.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>

namespace platform::png {
namespace {

// libpng reports errors by longjmp. The frames it jumps over hold plain
// data only; everything with a destructor lives in the callers' frames.
struct Failure {
    // snprintf cuts longer messages to 159 characters. It stays empty when decode refuses a
    // picture through too_large.
    char message[160] = {};
};

// Must not return, since libpng cannot go on after an error. The text is copied before the jump
// because libpng may have built it in a stack frame that the jump discards. Control lands at the
// setjmp in decode or encode.
[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints warnings to stderr.
void on_warning(png_structp, png_const_charp) {}

struct File {
    std::FILE* handle = nullptr;
    ~File() {
        // The handle is null when the open failed, and fclose must not be given null.
        if (handle) std::fclose(handle);
    }
};

// The caller's storage, reached from inside the jump frame.
struct ReadTarget {
    // Both vectors belong to read_png. decode grows them after its setjmp, so a jump out of libpng
    // skips no destructor of theirs.
    Image* image;
    std::vector<png_bytep>* rows;
    uint64_t file_bytes = 0;
    // Set when decode itself turns the picture down; while it is null, the reason for a failure is
    // in Failure.
    const char* too_large = nullptr;
};

// Deflate expands its data at most 1032 times; a file whose rows would need
// more than that is refused before memory is taken for them.
constexpr uint64_t kMaxInflation = 1032;

bool decode(std::FILE* file, ReadTarget& target, Failure& failure) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    // A libpng error below comes back here with a nonzero value. png and info are set before this
    // point and not changed until they are destroyed, so they still hold good values after the
    // jump; a plain local changed in between would not.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colour_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    // PNG puts one filter byte before each row, hence the + 1. An 8-bit RGBA picture of 100 x 50
    // needs (400 + 1) * 50 = 20050 bytes, while a 100-byte file is allowed 1032 * 100 + 65536 =
    // 168736.
    const uint64_t raw_bytes = (uint64_t{png_get_rowbytes(png, info)} + 1) * height;
    if (raw_bytes > kMaxInflation * target.file_bytes + 65536) {
        target.too_large = "the picture is larger than its data can hold";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    Image& image = *target.image;
    image.width = width;
    image.height = height;
    image.indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
    if (image.indexed) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        // entries points into memory owned by info, which the destroy call frees, so the colours
        // are copied out.
        image.palette.resize(static_cast<std::size_t>(count) * 3);
        for (int i = 0; i < count; ++i) {
            image.palette[3 * i] = entries[i].red;
            image.palette[3 * i + 1] = entries[i].green;
            image.palette[3 * i + 2] = entries[i].blue;
        }
        if (bit_depth < 8) png_set_packing(png);  // indices kept, one byte each
    } else {
        png_set_expand(png);  // low-bit grey to 8 bits, tRNS to alpha
        // Keeps the high byte of each 16-bit sample: 0x12FF becomes 0x12.
        png_set_strip_16(png);
        if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        // Adds an opaque alpha only where the picture has none after the expansion, so everything
        // that is not indexed ends with four channels.
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Brings info up to date with the conversions requested above, which therefore have to come
    // first. From here png_get_rowbytes gives the size of a converted row, not of a row in the
    // file.
    png_read_update_info(png, info);

    const std::size_t channels = image.indexed ? 1 : 4;
    // The zero tests come first to keep the division valid, and dividing avoids a product that
    // could overflow. With a limit of 2^28, 16384 x 16384 just passes and 16385 x 16384 does not.
    // The row size must match too, because libpng writes whole rows into the buffer sized below.
    if (width == 0 || height == 0 || std::size_t{width} > kMaxPixels / height ||
        png_get_rowbytes(png, info) != std::size_t{width} * channels) {
        target.too_large = width == 0 || height == 0 ? "empty picture" : "picture too large";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image.pixels.resize(std::size_t{width} * height * channels);
    target.rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        (*target.rows)[y] = image.pixels.data() + std::size_t{y} * width * channels;
    png_read_image(png, target.rows->data());
    // Reads on to the end chunk, so a file cut off after its pixels also fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Uses the same jump arrangement as decode: palette and rows stay owned by write_indexed_png, and
// only plain pointers live in this frame. Each row holds one byte per pixel, which matches the bit
// depth of 8 given to libpng.
bool encode(std::FILE* file, png_uint_32 width, png_uint_32 height, const png_color* palette, int entries,
            png_bytepp rows, Failure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, entries);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// Clears image at the start and again when decode fails, so a false return never leaves a partly
// read picture behind.
bool read_png(const std::string& path, Image& image, std::string& error) {
    image = Image{};
    // What a user names: a regular file only, never a FIFO waited on.
    std::string why;
    File file{host::open_regular_file(path, why)};
    if (!file.handle) {
        error = path + ": " + why;
        return false;
    }
    png_byte signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, file.handle) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        error = path + ": not a PNG file";
        return false;
    }
    std::fseek(file.handle, 0, SEEK_END);
    const long file_bytes = std::ftell(file.handle);
    // decode gives libpng the file from its first byte, signature included, so the position moved
    // by the check and the size measurement has to go back to the start.
    std::rewind(file.handle);
    std::vector<png_bytep> rows;
    // A file whose size cannot be told (a pipe) is read without that bound.
    ReadTarget target{&image, &rows, file_bytes >= 0 ? static_cast<uint64_t>(file_bytes) : UINT64_MAX / kMaxInflation};
    Failure failure;
    if (!decode(file.handle, target, failure)) {
        error = path + ": " + (target.too_large ? target.too_large : failure.message);
        image = Image{};
        return false;
    }
    return true;
}

// Expects pixels to hold width * height bytes without padding between rows, and palette three
// bytes per entry. Arguments are checked before the output is opened, so a refused call touches no
// file.
bool write_indexed_png(const std::string& path, uint32_t width, uint32_t height, const uint8_t* pixels,
                       const uint8_t* palette, int palette_entries, std::string& error) {
    if (width == 0 || height == 0 || palette_entries < 1 || palette_entries > 256) {
        error = path + ": nothing to write";
        return false;
    }
    std::vector<png_color> colours(static_cast<std::size_t>(palette_entries));
    for (int i = 0; i < palette_entries; ++i) colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    std::vector<png_bytep> rows(height);
    // libpng's row type is not const, but writing only reads the pixels.
    for (uint32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels + std::size_t{y} * width);

    host::AtomicFile file;
    if (!file.open(path, error)) {
        error = path + ": " + error;
        return false;
    }
    Failure failure;
    if (!encode(file.stream(), width, height, colours.data(), palette_entries, rows.data(), failure)) {
        error = path + ": " + failure.message;
        return false;  // the old file stays; the temporary one goes with `file`
    }
    // Reached only after encode has finished the whole picture.
    if (!file.commit(error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace platform::png
