// SPDX-License-Identifier: MIT
#pragma once
// A virtual super-VGA adapter with the VESA BIOS Extensions: controller and
// mode information blocks, mode set, video state save/restore, and banked
// 64 KB windows at segment A000h positioned by the window function.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/hardware/registers.h"
#include "platform/hardware/vbe_blocks.h"

namespace platform {

// The text mode the adapter starts in and returns to (80 x 25 colour).
constexpr uint16_t kTextMode3 = 0x0003;
// Far address of the window function in the adapter's ROM.
constexpr FarPtr kWindowFunctionEntry{0xC000, 0x0100};

// One of the adapter's two windows, as its mode block reports it.
struct WindowConfig {
    uint8_t attributes = 0;  // kWin* bits; 0: no such window
    uint16_t segment = 0;  // where the window lies in the CPU's memory (A000h, A800h)
};

// A 256-colour mode the adapter offers.
struct VbeModeInfo {
    uint16_t number;  // the VBE mode number (101h ...)
    uint16_t width;  // pixels per row, also the bytes per line
    uint16_t height;  // rows
};

// Every case the graphics core must handle, configurable for tests. The
// default is the common card: window A read/write at A000h, 64 KB windows
// with 64 KB granularity, all six modes.
struct AdapterConfig {
    bool vbe_present = true;  // false: the VBE functions leave AX as it was (no VBE BIOS)
    std::array<char, 4> signature{'V', 'E', 'S', 'A'};  // the controller block's first bytes
    uint16_t granularity_kb = 64;  // the step of a window position, in KB
    uint16_t window_size_kb = 64;  // each window's size, in KB
    WindowConfig window_a{kWinReadWrite, 0xA000};  // window A
    WindowConfig window_b{0, 0};  // window B; none by default
    bool mode_info_fails = false;  // 4F01h (mode information) fails
    bool null_window_function = false;  // the mode block gives no window function (0000:0000)
    bool mode_set_fails = false;  // 4F02h (set mode) fails
    bool state_functions = true;  // 4F04h (save/restore state) is offered
    uint32_t memory_kb = 2048;  // video memory, in KB
    // For tests: the CPU always works on 64 KB copies of the windows (see
    // VbeAdapter), so that an access past the end of a window is an overrun
    // the address sanitizer reports instead of landing in the next bank.
    bool guarded_windows = false;
    // The modes offered, in the order the mode list gives them.
    std::vector<VbeModeInfo> modes{{0x101, 640, 480},   {0x103, 800, 600},
                                   {0x105, 1024, 768},  {0x124, 1152, 864},
                                   {0x107, 1280, 1024}, {0x120, 1600, 1200}};

    // Window A writes and window B reads (or the reverse), both at A000h.
    static AdapterConfig split(bool write_window_is_a = true, uint16_t granularity_kb = 64);
    // One read/write window at A000h; window B when use_b.
    static AdapterConfig single(bool use_b = false, uint16_t granularity_kb = 64);
    // Two 32 KB read/write windows; A at A000h and B at A800h, or the reverse.
    static AdapterConfig half(bool a_at_a000 = true, uint16_t granularity_kb = 32);
};

// The two pointers of the CPU's view of A000:0000..FFFF (see machine.h).
struct VideoWindow {
    uint8_t* read = nullptr;  // 64 KB the CPU reads A000:0000 onwards from
    uint8_t* write = nullptr;  // 64 KB the CPU writes A000:0000 onwards to
};

// One logged window-function set.
struct WindowCall {
    uint8_t window;  // 0 A, 1 B
    uint16_t position;  // in granularity units
};

// The windows' positions and call count, with what the quick path needs,
// static (there is one adapter) so that an inline call reaches them.
struct QuickWindow {
    std::array<uint16_t, 2> position{};  // windows A and B, in granularity units
    uint64_t calls = 0;  // window-function calls since reset
    // Positions below this map the aperture straight into video memory;
    // 0 while the layout, the current mapping or the logging needs the
    // full window function.
    uint32_t direct_positions = 0;
    uint32_t granule_bytes = 0;  // the granularity in bytes
    uint8_t* memory = nullptr;  // the first byte of video memory
    // The whole windows of the read and write apertures (2: none).
    uint8_t read_window = 2, write_window = 2;
};

class VgaDac;

// What the video BIOS reaches beyond the card: the DAC, whose table the
// video state holds, and the program's memory that ES:DI or ES:BX name
// (memory gives nullptr where the pointer does not name size bytes the
// program owns).
struct VideoBiosLinks {
    VgaDac& dac;  // the DAC the state functions save and restore
    uint8_t* (*memory)(FarPtr p, std::size_t size);  // the program's buffer at p
};

// The super-VGA adapter: its video memory, its mode, the windows through
// which the CPU sees that memory, and the BIOS functions that change them.
class VbeAdapter {
public:
    static constexpr uint32_t kApertureBase = 0xA0000;  // linear address of A000:0000
    static constexpr uint32_t kApertureSize = 0x10000;  // bytes the CPU sees of video memory at once
    // What a read returns where no readable window maps video memory.
    static constexpr uint8_t kOpenBus = 0xFF;

    // Power-on: the card config describes, its video memory zero, text
    // mode 3, both windows at position 0, no calls counted or logged.
    void reset(const AdapterConfig& config);
    const AdapterConfig& config() const { return config_; }  // the card as reset described it

    // INT 10h: AH = 00h (set mode, AL = 03h) and AX = 4F00h..4F05h.
    void int10(Registers& regs, const VideoBiosLinks& links);
    // The window function (far call): BH = 00h set, 01h get; BL window; DX position.
    void window_function(Registers& regs);
    // The same call where it costs a pointer update: a set of a window
    // whose new position maps straight into video memory, on a layout whose
    // read and write apertures are whole windows (the common cards), while
    // the calls are not logged. Does it and returns true; otherwise returns
    // false having done nothing, and window_function does the rest. Both
    // count the call and leave the same positions and apertures.
    static bool quick_window_function(Registers& regs) {
        QuickWindow& q = quick_;
        const uint8_t w = regs.bl();
        if (regs.bh() != 0 || w > 1 || regs.dx >= q.direct_positions) return false;
        ++q.calls;
        q.position[w] = regs.dx;
        uint8_t* base = q.memory + std::size_t{regs.dx} * q.granule_bytes;
        if (w == q.read_window) window_.read = base;
        if (w == q.write_window) window_.write = base;
        regs.ax = kVbeSuccess;
        return true;
    }

    // 3h for text mode, else the VBE mode number in force.
    uint16_t current_mode() const { return mode_; }
    bool in_graphics_mode() const { return mode_ != kTextMode3; }  // a VBE mode is in force
    uint16_t width() const { return width_; }  // the mode's pixels per row; 0 in text mode
    uint16_t height() const { return height_; }  // the mode's rows; 0 in text mode
    // Every mode set, in order (text mode as 3h), since reset.
    const std::vector<uint16_t>& mode_history() const { return mode_history_; }

    // Window-function calls: the count always, the calls themselves while logging.
    uint64_t window_calls() const { return quick_.calls; }
    // Starts or stops logging window-function sets (stopping clears the log).
    void set_window_logging(bool on) {
        logging_ = on;
        if (!on) window_log_.clear();
        update_quick();
    }
    const std::vector<WindowCall>& window_log() const { return window_log_; }  // the sets logged, in order
    void clear_window_log() { window_log_.clear(); }  // empties the log
    uint16_t window_position(int window) const { return quick_.position[window & 1]; }  // window 0 A or 1 B

    // All of video memory, after writes through the window have landed.
    std::span<const uint8_t> video_memory();
    static const VideoWindow& window() { return window_; }  // the CPU's view of A000:0000..FFFF

private:
    void set_vbe_mode(Registers& regs);
    void set_text_mode();
    void video_state(Registers& regs, const VideoBiosLinks& links);
    void set_position(uint8_t window, uint16_t position);
    void remap();
    void update_quick();
    void flush_bounce();
    void describe_mode(const VbeModeInfo& mode, uint8_t* block) const;
    const VbeModeInfo* find_mode(uint16_t number) const;

    // Page map of the aperture: for each 4 KB page, the video memory offset
    // it reaches, or -1.
    static constexpr int kPages = 16;
    static constexpr uint32_t kPageSize = 4096;
    using PageMap = std::array<int64_t, kPages>;
    PageMap page_map(bool for_write) const;
    uint8_t* attach(const PageMap& map, std::vector<uint8_t>& bounce, bool fill, bool force = false);
    int whole_aperture_window(bool for_write) const;
    uint8_t* direct(int window);

    AdapterConfig config_;
    std::vector<uint8_t> memory_;
    uint16_t mode_ = kTextMode3;
    uint16_t width_ = 0, height_ = 0;
    std::vector<uint16_t> mode_history_;
    bool logging_ = false;
    std::vector<WindowCall> window_log_;

    // Where the aperture cannot point straight into video memory (a window
    // past its end, or two half windows that are not adjacent) the CPU
    // works on bounce buffers: reads see video memory as it was when the
    // window was positioned, and writes land in it at the next window
    // change or inspection (dropped where no memory is mapped).
    PageMap read_map_{}, write_map_{};
    int whole_read_window_ = -1, whole_write_window_ = -1;
    std::vector<uint8_t> read_bounce_, write_bounce_;
    bool write_bounced_ = false;
    std::vector<uint8_t> sink_;
    std::vector<uint8_t> open_bus_;
    static inline VideoWindow window_{};

    static inline QuickWindow quick_{};
};

}  // namespace platform
