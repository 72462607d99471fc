// SPDX-License-Identifier: MIT
#include "platform/host/headless/snapshot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "platform/formats/pcx_codec.h"
#include "platform/hardware/machine.h"
#include "platform/hardware/vga_dac.h"
#include "platform/host/atomic_file.h"
#include "platform/host/png_io.h"

namespace platform::host {
namespace {

// Copies the adapter's visible pixels and the DAC into a self-contained ScreenPicture and encodes
// it as a picture file. capture_screen is the one place that reads the machine; the writers work
// on the copy alone. write_picture chooses between them by the path's extension, and each checks
// the picture's size before encoding and reports failure through its result and error.
bool ends_with_nocase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        // Only the text is folded, so the suffix must be passed in lower case: ".PNG" matches
        // ".png".
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

}  // namespace

ScreenPicture capture_screen() {
    ScreenPicture picture;
    VbeAdapter& card = adapter();
    // A zero dimension leaves this way too, so a captured picture has at least one pixel and
    // passes the writers' size check.
    if (!card.in_graphics_mode() || card.width() == 0 || card.height() == 0) {
        picture.width = picture.height = 1;
        picture.pixels.assign(1, 0);
        return picture;
    }
    picture.width = card.width();
    picture.height = card.height();
    // Widened first, since two uint16_t values multiply as int, which 65535 x 65535 would
    // overflow.
    const std::size_t size = std::size_t{picture.width} * picture.height;
    const std::span<const uint8_t> memory = card.video_memory();
    // A mode is never set larger than video memory; should one be, the
    // part past its end reads as colour 0.
    picture.pixels.assign(size, 0);
    std::copy_n(memory.begin(), std::min(size, memory.size()), picture.pixels.begin());
    const auto& entries = dac().entries();
    // The palette has room for 256 triples; entry 255 fills bytes 765 to 767.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        picture.palette[3 * i] = dac_to_8bit(entries[i].red);
        picture.palette[3 * i + 1] = dac_to_8bit(entries[i].green);
        picture.palette[3 * i + 2] = dac_to_8bit(entries[i].blue);
    }
    return picture;
}

PictureFormat picture_format(std::string_view path) {
    if (ends_with_nocase(path, ".png")) return PictureFormat::kPng;
    if (ends_with_nocase(path, ".pcx")) return PictureFormat::kPcx;
    return PictureFormat::kUnknown;
}

bool write_png(const ScreenPicture& picture, const std::string& path, std::string& error) {
    // The PNG writer gets a bare pointer, so the pixel count must match the dimensions or it would
    // read past the vector.
    if (picture.width == 0 || picture.height == 0 ||
        picture.pixels.size() != std::size_t{picture.width} * picture.height) {
        error = "empty or inconsistent picture";
        return false;
    }
    if (png::write_indexed_png(path, picture.width, picture.height, picture.pixels.data(), picture.palette.data(), 256,
                               error))
        return true;
    // The writer names the file; our callers name it themselves.
    if (error.starts_with(path + ": ")) error.erase(0, path.size() + 2);
    return false;
}

bool write_pcx(const ScreenPicture& picture, const std::string& path, std::string& error) {
    if (picture.width == 0 || picture.height == 0 ||
        picture.pixels.size() != std::size_t{picture.width} * picture.height) {
        error = "empty or inconsistent picture";
        return false;
    }
    // Must precede the casts to int16_t below, where a width of 40000 would become -25536.
    if (picture.width > pcx::kMaxDimension || picture.height > pcx::kMaxDimension) {
        error = "larger than 32767 pixels across";
        return false;
    }
    // Rows padded to an even number of bytes, as many readers expect; the
    // palette's first 16 colours in the header.
    pcx::EncodeOptions options{.padding = pcx::RowPadding::kEven};
    std::copy_n(picture.palette.begin(), options.colors16.size(), options.colors16.begin());
    const std::vector<uint8_t> file =
        pcx::encode_file(picture.pixels, static_cast<int16_t>(picture.width), static_cast<int16_t>(picture.height),
                         picture.palette, options);
    // The file is encoded in memory first, so path is touched only once all its bytes exist.
    return replace_file(path, file, error);
}

bool write_picture(const ScreenPicture& picture, const std::string& path, std::string& error) {
    switch (picture_format(path)) {
        case PictureFormat::kPng: return write_png(picture, path, error);
        case PictureFormat::kPcx: return write_pcx(picture, path, error);
        // With no default label, a compiler can warn when a new format is not handled here.
        case PictureFormat::kUnknown: break;
    }
    error = "the name must end in .png or .pcx";
    return false;
}

}  // namespace platform::host
