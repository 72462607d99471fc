// The tools' PNG reader on any file; an indexed picture it reads is written
// again and read back unchanged.

#include "fuzz_support.h"
#include "platform/host/png_io.h"

using namespace qox_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    enter_work_directory("png");
    write_file("in.png", {data, size});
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
