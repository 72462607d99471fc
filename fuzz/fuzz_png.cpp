// SPDX-License-Identifier: MIT
// The tools' PNG reader on any file; an indexed picture it reads is written
// again and read back unchanged. The chunks' checksums are made right
// before the file is written, so that changed chunk data reaches the
// decoder instead of failing its CRC check.

#include <zlib.h>

#include "fuzz_support.h"
#include "platform/host/png_io.h"

using namespace qox_fuzz;

namespace {

uint32_t get32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

void fix_checksums(std::vector<uint8_t>& file) {
    std::size_t at = 8;  // after the signature
    while (at + 12 <= file.size()) {
        const uint32_t length = get32(&file[at]);
        if (length > file.size() - at - 12) break;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, &file[at + 4], length + 4));
        uint8_t* out = &file[at + 8 + length];
        out[0] = static_cast<uint8_t>(crc >> 24);
        out[1] = static_cast<uint8_t>(crc >> 16);
        out[2] = static_cast<uint8_t>(crc >> 8);
        out[3] = static_cast<uint8_t>(crc);
        at += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    enter_work_directory("png");
    std::vector<uint8_t> file(data, data + size);
    fix_checksums(file);
    write_file("in.png", file);
    platform::png::Image image;
    std::string error;
    if (!platform::png::read_png("in.png", image, error)) {
        check(!error.empty(), "a refusal without a reason");
        return 0;
    }
    const std::size_t channels = image.indexed ? 1 : 4;
    check(image.width > 0 && image.height > 0, "an empty picture read");
    check(image.pixels.size() == std::size_t{image.width} * image.height * channels, "pixel count");
    if (!image.indexed || image.palette.empty()) return 0;
    const int entries = static_cast<int>(image.palette.size() / 3);
    check(platform::png::write_indexed_png("out.png", image.width, image.height, image.pixels.data(),
                                           image.palette.data(), entries, error),
          "an indexed picture cannot be written");
    platform::png::Image back;
    check(platform::png::read_png("out.png", back, error), "a written picture cannot be read");
    check(back.indexed && back.width == image.width && back.height == image.height, "written picture's size");
    check(back.pixels == image.pixels && back.palette == image.palette, "written picture's pixels or palette");
    return 0;
}
