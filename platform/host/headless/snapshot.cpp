// SPDX-License-Identifier: MIT
#include "platform/host/headless/snapshot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "platform/hardware/machine.h"
#include "platform/hardware/vga_dac.h"
#include "platform/host/atomic_file.h"
#include "platform/host/png_io.h"

namespace platform::host {
namespace {

bool ends_with_nocase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

void put16(std::vector<uint8_t>& out, std::size_t at, unsigned value) {
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// One row: runs of up to 63 equal bytes as a count byte (C0h | n) and the
// value; a single byte below C0h stands for itself.
void encode_pcx_row(const uint8_t* row, std::size_t length, std::vector<uint8_t>& out) {
    std::size_t i = 0;
    while (i < length) {
        const uint8_t value = row[i];
        std::size_t run = 1;
        while (i + run < length && run < 63 && row[i + run] == value) ++run;
        if (run > 1 || value >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(value);
        i += run;
    }
}

}  // namespace

ScreenPicture capture_screen() {
    ScreenPicture picture;
    VbeAdapter& card = adapter();
    if (!card.in_graphics_mode() || card.width() == 0 || card.height() == 0) {
        picture.width = picture.height = 1;
        picture.pixels.assign(1, 0);
        return picture;
    }
    picture.width = card.width();
    picture.height = card.height();
    const std::size_t size = std::size_t{picture.width} * picture.height;
    const std::span<const uint8_t> memory = card.video_memory();
    // A mode is never set larger than video memory; should one be, the
    // part past its end reads as colour 0.
    picture.pixels.assign(size, 0);
    std::copy_n(memory.begin(), std::min(size, memory.size()), picture.pixels.begin());
    const auto& entries = dac().entries();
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
    // Rows are padded to an even number of bytes, as readers expect.
    const std::size_t bytes_per_line = picture.width + (picture.width & 1u);
    std::vector<uint8_t> out(128, 0);
    out[0] = 10;  // manufacturer: ZSoft
    out[1] = 5;   // version 5: 256-colour palette at the end
    out[2] = 1;   // run-length encoding
    out[3] = 8;   // bits per pixel
    put16(out, 4, 0);
    put16(out, 6, 0);
    put16(out, 8, picture.width - 1u);
    put16(out, 10, picture.height - 1u);
    put16(out, 12, 300);
    put16(out, 14, 300);
    std::copy_n(picture.palette.begin(), 48, out.begin() + 16);  // the first 16 colours
    out[65] = 1;  // planes
    put16(out, 66, static_cast<unsigned>(bytes_per_line));
    put16(out, 68, 1);  // colour palette
    put16(out, 70, picture.width);
    put16(out, 72, picture.height);

    std::vector<uint8_t> row(bytes_per_line, 0);
    for (std::size_t y = 0; y < picture.height; ++y) {
        std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y * picture.width), picture.width,
                    row.begin());
        encode_pcx_row(row.data(), row.size(), out);
    }
    out.push_back(12);
    out.insert(out.end(), picture.palette.begin(), picture.palette.end());
    return replace_file(path, out, error);
}

bool write_picture(const ScreenPicture& picture, const std::string& path, std::string& error) {
    switch (picture_format(path)) {
        case PictureFormat::kPng: return write_png(picture, path, error);
        case PictureFormat::kPcx: return write_pcx(picture, path, error);
        case PictureFormat::kUnknown: break;
    }
    error = "the name must end in .png or .pcx";
    return false;
}

}  // namespace platform::host
