// SPDX-License-Identifier: MIT
// A whole desktop program's start and end on a fuzzed theme.ini: LoadTheme,
// StartDesktop and CloseDesktop inside run_program, with the cursor
// pictures, a font file of 61 fonts and a wallpaper beside it. Whatever the
// theme says, the program ends through its exit chain, back in text mode 3.

#include "fuzz_support.h"
#include "qox/mousei.h"
#include "qox/qox.h"
#include "qox/video.h"

using namespace qox_fuzz;

namespace {

void write_assets() {
    write_cursor_files();
    write_file("paper.pcx", solid_pcx(200, 150, 3));
    write_file("WIDE.PCX", solid_pcx(2000, 3, 9));
    std::vector<uint8_t> fonts;
    for (int n = 1; n <= 61; ++n) {
        std::vector<uint8_t> record(vesa256::kFontRecordSize, 0);
        const uint8_t height = n % 3 == 0 ? 8 : n % 3 == 1 ? 14 : 16;
        record[4] = height;
        for (int ch = 0; ch < 256; ++ch)
            for (int row = 0; row < height; ++row)
                record[6 + ch * height + row] = static_cast<uint8_t>((ch * 31 + row * 7) & (row % 2 ? 0x7E : 0x3C));
        fonts.insert(fonts.end(), record.begin(), record.end());
    }
    write_file("BITMAPS.FNT", fonts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        enter_work_directory("theme");
        write_assets();
        return true;
    }();
    (void)ready;
    power_on<vesa256::reset_state, qox::reset_state>(true);
    write_file("theme.ini", {data, size});
    platform::console::begin_capture();
    platform::run_program([] {
        vesa256::initialize();
        qox::initialize();
        qox::Desktop desktop;
        desktop.LoadTheme();
        desktop.StartDesktop();
        desktop.CloseDesktop();
    });
    platform::console::end_capture();
    check(platform::adapter().current_mode() == 0x003, "the program did not end in text mode 3");
    power_off<vesa256::reset_state, qox::reset_state>();
    return 0;
}
