// SPDX-License-Identifier: MIT
#include "platform/hardware/vbe_adapter.h"

#include <algorithm>
#include <cstring>

#include "platform/hardware/vga_dac.h"

namespace platform {
namespace {

constexpr uint16_t kVbeVersion = 0x0200;
constexpr uint16_t kModeAttributes = 0x1F;  // supported, extended info, BIOS output, colour, graphics
constexpr uint8_t kMemoryModelPackedPixel = 4;
constexpr uint16_t kModeNumberMask = 0x3FFF;
constexpr uint16_t kModeKeepMemory = 0x8000;

// Saved video state: what 4F04h subfunction 1 writes and 2 reads back.
constexpr uint8_t kStateMagic[4] = {'Q', 'V', 'S', '1'};
// The signature, five 16-bit words (mode, width, height, two window positions) and 256 colour
// triples: 14 + 768 = 782 bytes. The offsets in video_state follow this layout, so the two must
// change together.
constexpr std::size_t kStateBytes = 4 + 2 + 2 + 2 + 2 + 2 + 256 * 3;
// Rounded up to 64-byte blocks: (782 + 63) / 64 gives 13.
constexpr uint16_t kStateBlocks = (kStateBytes + 63) / 64;

// Where the controller block keeps what its far pointers name, in its
// reserved area.
constexpr std::size_t kModeListAt = 0x22;
// The mode list has to end before this offset. The 94 bytes from 22h hold at most 46 mode numbers
// and the terminator.
constexpr std::size_t kOemStringAt = 0x80;

void put16(uint8_t* p, uint16_t v) { set_vbe_word(p, v); }
uint16_t get16(const uint8_t* p) { return vbe_word(p); }

}  // namespace

// Both windows share one segment, one for reads and the other for writes, so the same address can
// reach two different banks. Reading back what was just written needs both windows at the same
// position.
AdapterConfig AdapterConfig::split(bool write_window_is_a, uint16_t granularity_kb) {
    AdapterConfig c;
    c.granularity_kb = granularity_kb;
    const WindowConfig write_only{kWinSupported | kWinWritable, 0xA000};
    const WindowConfig read_only{kWinSupported | kWinReadable, 0xA000};
    c.window_a = write_window_is_a ? write_only : read_only;
    c.window_b = write_window_is_a ? read_only : write_only;
    return c;
}

AdapterConfig AdapterConfig::single(bool use_b, uint16_t granularity_kb) {
    AdapterConfig c;
    c.granularity_kb = granularity_kb;
    c.window_a = use_b ? WindowConfig{} : WindowConfig{kWinReadWrite, 0xA000};
    c.window_b = use_b ? WindowConfig{kWinReadWrite, 0xA000} : WindowConfig{};
    return c;
}

// Two 32 KB windows side by side fill the 64 KB aperture. Neither covers it whole, so
// whole_aperture_window gives -1 and remap has to work from page maps.
AdapterConfig AdapterConfig::half(bool a_at_a000, uint16_t granularity_kb) {
    AdapterConfig c;
    c.granularity_kb = granularity_kb;
    c.window_size_kb = 32;
    c.window_a = {kWinReadWrite, static_cast<uint16_t>(a_at_a000 ? 0xA000 : 0xA800)};
    c.window_b = {kWinReadWrite, static_cast<uint16_t>(a_at_a000 ? 0xA800 : 0xA000)};
    return c;
}

// remap comes last because it needs everything before it: memory_ at its new size, the bounce
// buffers allocated and the whole-aperture windows known. Pixels still waiting in an old bounce
// buffer are discarded, not flushed.
void VbeAdapter::reset(const AdapterConfig& config) {
    config_ = config;
    memory_.assign(std::size_t{config.memory_kb} * 1024, 0);
    mode_ = kTextMode3;
    width_ = height_ = 0;
    quick_ = QuickWindow{};
    mode_history_.clear();
    logging_ = false;
    window_log_.clear();
    write_bounced_ = false;
    read_bounce_.assign(kApertureSize, kOpenBus);
    write_bounce_.assign(kApertureSize, 0);
    whole_read_window_ = whole_aperture_window(false);
    whole_write_window_ = whole_aperture_window(true);
    remap();
}

// The first match wins if a number is listed twice. The pointer leads into config_.modes, so it
// must not be kept across a reset.
const VbeModeInfo* VbeAdapter::find_mode(uint16_t number) const {
    for (const VbeModeInfo& m : config_.modes)
        if (m.number == number) return &m;
    return nullptr;
}

// AH picks the service. Other AH values return with the registers untouched, while an unknown 4Fh
// subfunction reports kVbeFailed in AX.
void VbeAdapter::int10(Registers& regs, const VideoBiosLinks& links) {
    if (regs.ah() == 0x00) {
        // Bit 7 of AL is masked off, so 83h is taken as mode 3 too.
        if ((regs.al() & 0x7F) == 0x03) set_text_mode();
        return;
    }
    if (regs.ah() == 0x0F) {  // current mode: AL mode, AH columns, BH page
        // AH is 50h, for 80 columns, and AL the low byte of the mode: graphics mode 0101h gives
        // 5001h.
        regs.ax = in_graphics_mode() ? static_cast<uint16_t>(0x5000 | (mode_ & 0xFF)) : uint16_t{0x5003};
        regs.set_bh(0);
        return;
    }
    if (regs.ah() != 0x4F || !config_.vbe_present) return;  // no VBE: AX comes back as it went in

    switch (regs.al()) {
        case 0x00: {
            namespace at = vbe_controller;
            uint8_t* block = links.memory({regs.es, regs.di}, kVbeBlockSize);
            if (!block) { regs.ax = kVbeFailed; return; }
            std::memset(block, 0, kVbeBlockSize);
            std::memcpy(block + at::kSignature, config_.signature.data(), 4);
            put16(block + at::kVersion, kVbeVersion);
            // OEM string and mode list live in the block's reserved area.
            static constexpr char kOem[] = "QOX virtual VBE adapter";
            std::memcpy(block + kOemStringAt, kOem, sizeof kOem);
            // Far pointers are stored offset first, then segment. They use the caller's own ES and
            // DI, so the program can follow them into the block it passed.
            put16(block + at::kOemString, static_cast<uint16_t>(regs.di + kOemStringAt));
            put16(block + at::kOemString + 2, regs.es);
            put16(block + at::kModeList, static_cast<uint16_t>(regs.di + kModeListAt));
            put16(block + at::kModeList + 2, regs.es);
            std::size_t entry = kModeListAt;
            for (const VbeModeInfo& m : config_.modes) {
                // Leaves room for this number and the FFFFh terminator. At 7Ch both still fit,
                // since 7Ch + 4 = 80h; at 7Eh only the terminator does, so a longer list is cut
                // short instead of overwriting the OEM string.
                if (entry + 4 > kOemStringAt) break;
                put16(block + entry, m.number);
                entry += 2;
            }
            put16(block + entry, 0xFFFF);
            // Counted in units of 64 KB: 1024 KB gives 16.
            put16(block + at::kTotalMemory, static_cast<uint16_t>(config_.memory_kb / 64));
            regs.ax = kVbeSuccess;
            return;
        }
        case 0x01: {
            uint8_t* block = links.memory({regs.es, regs.di}, kVbeBlockSize);
            // The mask drops the flag bits above the mode number: 4101h looks up 0101h.
            const VbeModeInfo* mode = find_mode(regs.cx & kModeNumberMask);
            if (!block || !mode || config_.mode_info_fails) { regs.ax = kVbeFailed; return; }
            describe_mode(*mode, block);
            regs.ax = kVbeSuccess;
            return;
        }
        case 0x02: set_vbe_mode(regs); return;
        case 0x03: regs.bx = mode_; regs.ax = kVbeSuccess; return;
        case 0x04: video_state(regs, links); return;
        case 0x05: window_function(regs); return;
        default: regs.ax = kVbeFailed; return;
    }
}

// The block is zeroed first, so a field not set here reads as 0. That includes the window function
// pointer when the adapter has none: a null pointer tells the program to use function 4F05h
// instead.
void VbeAdapter::describe_mode(const VbeModeInfo& mode, uint8_t* block) const {
    namespace at = vbe_mode;
    std::memset(block, 0, kVbeBlockSize);
    put16(block + at::kAttributes, kModeAttributes);
    block[at::kWindowAAttributes] = config_.window_a.attributes;
    block[at::kWindowBAttributes] = config_.window_b.attributes;
    put16(block + at::kGranularity, config_.granularity_kb);
    put16(block + at::kWindowSize, config_.window_size_kb);
    put16(block + at::kWindowASegment, config_.window_a.segment);
    put16(block + at::kWindowBSegment, config_.window_b.segment);
    if (!config_.null_window_function) {
        put16(block + at::kWindowFunction, kWindowFunctionEntry.offset);
        put16(block + at::kWindowFunction + 2, kWindowFunctionEntry.segment);
    }
    // One byte per pixel and no padding, so a line is as long as the mode is wide.
    put16(block + at::kBytesPerLine, mode.width);
    put16(block + at::kWidth, mode.width);
    put16(block + at::kHeight, mode.height);
    block[at::kCharWidth] = 8;
    block[at::kCharHeight] = 16;
    block[at::kPlanes] = 1;
    block[at::kBitsPerPixel] = 8;
    block[at::kBanks] = 1;
    block[at::kMemoryModel] = kMemoryModelPackedPixel;
    block[at::kImagePages] = 0;
    block[at::kReserved] = 1;
}

void VbeAdapter::set_vbe_mode(Registers& regs) {
    const uint16_t number = regs.bx & kModeNumberMask;
    if (number == kTextMode3) {
        set_text_mode();
        regs.ax = kVbeSuccess;
        return;
    }
    const VbeModeInfo* mode = find_mode(number);
    const std::size_t bytes = mode ? std::size_t{mode->width} * mode->height : 0;
    // 640 x 480 takes 307200 bytes, so an adapter with 256 KB (262144 bytes) refuses it. This test
    // runs before any change, and a refused mode leaves the screen and the windows as they were.
    if (!mode || config_.mode_set_fails || bytes > memory_.size()) {
        regs.ax = kVbeFailed;
        return;
    }
    // Pixels in the write bounce buffer must land first. With kModeKeepMemory set they belong to
    // the picture being kept, and remap would overwrite them.
    flush_bounce();
    if (!(regs.bx & kModeKeepMemory)) std::fill(memory_.begin(), memory_.end(), uint8_t{0});
    mode_ = number;
    width_ = mode->width;
    height_ = mode->height;
    quick_.position = {};
    mode_history_.push_back(number);
    remap();
    regs.ax = kVbeSuccess;
}

void VbeAdapter::set_text_mode() {
    flush_bounce();
    // A mode set clears the screen; text mode lives elsewhere, but the
    // graphics memory does not keep the old picture either.
    std::fill(memory_.begin(), memory_.end(), uint8_t{0});
    mode_ = kTextMode3;
    width_ = height_ = 0;
    quick_.position = {};
    mode_history_.push_back(kTextMode3);
    remap();
}

// DL selects the size query, save or restore. CX must have one of its low four bits set, but the
// record is the same whichever it is. The picture in video memory is not part of it.
void VbeAdapter::video_state(Registers& regs, const VideoBiosLinks& links) {
    if (!config_.state_functions || (regs.cx & 0x0F) == 0) {
        regs.ax = kVbeFailed;
        return;
    }
    switch (regs.dl()) {
        case 0x00:
            regs.bx = kStateBlocks;
            regs.ax = kVbeSuccess;
            return;
        case 0x01: {
            uint8_t* buf = links.memory({regs.es, regs.bx}, kStateBytes);
            if (!buf) { regs.ax = kVbeFailed; return; }
            std::memcpy(buf, kStateMagic, 4);
            put16(buf + 4, mode_);
            put16(buf + 6, width_);
            put16(buf + 8, height_);
            put16(buf + 10, quick_.position[0]);
            put16(buf + 12, quick_.position[1]);
            const auto& entries = links.dac.entries();
            for (int i = 0; i < 256; ++i) {
                buf[14 + 3 * i] = entries[i].red;
                buf[15 + 3 * i] = entries[i].green;
                buf[16 + 3 * i] = entries[i].blue;
            }
            regs.ax = kVbeSuccess;
            return;
        }
        case 0x02: {
            const uint8_t* buf = links.memory({regs.es, regs.bx}, kStateBytes);
            // The signature is checked before anything changes, so a buffer that save did not fill
            // leaves the adapter and the DAC as they are.
            if (!buf || std::memcmp(buf, kStateMagic, 4) != 0) { regs.ax = kVbeFailed; return; }
            const uint16_t mode = get16(buf + 4);
            const VbeModeInfo* info = find_mode(mode);
            flush_bounce();
            // The size comes from the mode table, not from the saved words. A number the table
            // lacks ends as text mode with size 0.
            mode_ = info ? mode : kTextMode3;
            width_ = info ? info->width : 0;
            height_ = info ? info->height : 0;
            quick_.position = {get16(buf + 10), get16(buf + 12)};
            std::array<DacEntry, 256> entries{};
            // DAC components have six bits; the mask turns a byte of FFh into 63.
            for (int i = 0; i < 256; ++i)
                entries[i] = {static_cast<uint8_t>(buf[14 + 3 * i] & 63),
                              static_cast<uint8_t>(buf[15 + 3 * i] & 63),
                              static_cast<uint8_t>(buf[16 + 3 * i] & 63)};
            links.dac.set_entries(entries);
            remap();
            regs.ax = kVbeSuccess;
            return;
        }
        default: regs.ax = kVbeFailed; return;
    }
}

// BL names the window, BH is 0 to set and 1 to ask, and DX carries the position in granules. INT
// 10h function 4F05h and the far call to kWindowFunctionEntry both end here. A bad BL or BH
// changes AX alone.
void VbeAdapter::window_function(Registers& regs) {
    const uint8_t window = regs.bl();
    if (window > 1 || regs.bh() > 1) {
        regs.ax = kVbeFailed;
        return;
    }
    if (regs.bh() == 0x01) {
        regs.dx = quick_.position[window];
    } else {
        set_position(window, regs.dx);
    }
    regs.ax = kVbeSuccess;
}

// The flush must come before the remap, which replaces the write_map_ that says where the pending
// pixels belong. The position is not checked against the memory size: pages that fall past the end
// simply become unmapped.
void VbeAdapter::set_position(uint8_t window, uint16_t position) {
    ++quick_.calls;
    if (logging_) window_log_.push_back({window, position});
    flush_bounce();
    quick_.position[window] = position;
    remap();
}

// For each page of the aperture, gives the offset in video memory that it shows, or -1 where no
// window with the needed access covers it or the offset lies past the memory.
VbeAdapter::PageMap VbeAdapter::page_map(bool for_write) const {
    PageMap map;
    const uint8_t need = kWinSupported | (for_write ? kWinWritable : kWinReadable);
    const WindowConfig* windows[2] = {&config_.window_a, &config_.window_b};
    const uint32_t window_bytes = uint32_t{config_.window_size_kb} * 1024;
    const uint64_t granule = uint64_t{config_.granularity_kb} * 1024;
    for (int page = 0; page < kPages; ++page) {
        map[page] = -1;
        const uint32_t address = kApertureBase + uint32_t(page) * kPageSize;
        for (int w = 0; w < 2; ++w) {
            const WindowConfig& win = *windows[w];
            const uint32_t base = uint32_t{win.segment} << 4;
            if ((win.attributes & need) != need || address < base || address >= base + window_bytes)
                continue;
            // With 64 KB granules, position 3 and the page 8 KB into the window: 3 * 65536 + 8192
            // = 204800. The sum is 64 bits wide, so a large position cannot wrap back into valid
            // memory.
            const uint64_t offset = quick_.position[w] * granule + (address - base);
            if (offset < memory_.size()) map[page] = static_cast<int64_t>(offset);
            // The first window that covers the page decides, even if its offset is past the end of
            // memory. Window B is not tried after A has claimed the page.
            break;
        }
    }
    return map;
}

namespace {
// Tells whether the 16 pages form one unbroken run, so that a single pointer can serve the whole
// aperture.
bool contiguous(const std::array<int64_t, 16>& map, std::size_t memory_size) {
    if (map[0] < 0) return false;
    for (std::size_t i = 0; i < map.size(); ++i)
        if (map[i] != map[0] + static_cast<int64_t>(i * 4096)) return false;
    // The last page can begin inside memory and still run past its end.
    return static_cast<uint64_t>(map[0]) + VbeAdapter::kApertureSize <= memory_size;
}
}  // namespace

// Gives a pointer straight into video memory when the map is one run and force is off; otherwise
// builds a copy in bounce, page by page. The write buffer is loaded with the present contents as
// well, because flush_bounce copies whole pages back and would otherwise wipe the bytes the
// program never touched.
uint8_t* VbeAdapter::attach(const PageMap& map, std::vector<uint8_t>& bounce, bool fill, bool force) {
    if (!force && contiguous(map, memory_.size())) return memory_.data() + map[0];
    for (int page = 0; page < kPages; ++page) {
        uint8_t* dst = bounce.data() + page * kPageSize;
        std::memset(dst, fill ? kOpenBus : 0, kPageSize);
        if (map[page] < 0) continue;
        const std::size_t from = static_cast<std::size_t>(map[page]);
        // Shortens the copy when memory ends partway through a page.
        const std::size_t n = std::min<std::size_t>(kPageSize, memory_.size() - from);
        std::memcpy(dst, memory_.data() + from, n);
    }
    return bounce.data();
}

// After split(true, ...), writes give 0 and reads give 1. After half(...), both give -1, as 32 KB
// is less than the aperture. The answer depends on config_ alone, so reset computes it once and
// set_position need not.
int VbeAdapter::whole_aperture_window(bool for_write) const {
    // The window every page of the aperture reaches, if it is one and the
    // same: then the page map is one run from that window's position.
    const uint8_t need = kWinSupported | (for_write ? kWinWritable : kWinReadable);
    const WindowConfig* windows[2] = {&config_.window_a, &config_.window_b};
    for (int w = 0; w < 2; ++w) {
        const WindowConfig& win = *windows[w];
        if ((win.attributes & need) != need) continue;
        const bool covers = win.segment == (kApertureBase >> 4) && config_.window_size_kb >= kApertureSize / 1024;
        return covers ? w : -1;  // the first qualifying window takes whatever it covers
    }
    return -1;
}

uint8_t* VbeAdapter::direct(int window) {
    if (window < 0) return nullptr;
    // 64-bit arithmetic is needed: position 65535 with 64 KB granules plus the aperture size comes
    // to exactly 2^32, which would wrap to 0 in 32 bits.
    const uint64_t offset = uint64_t{quick_.position[window]} * config_.granularity_kb * 1024;
    if (offset + kApertureSize > memory_.size()) return nullptr;
    return memory_.data() + offset;
}

// Recomputes the window pointers from the mode's memory and window positions. Guarded windows
// always go through copies. Otherwise direct pointers are tried first, and page maps are built
// only when one of them fails. Callers flush beforehand, since the bounce buffers are refilled
// from memory_ here.
void VbeAdapter::remap() {
    if (config_.guarded_windows) {
        read_map_ = page_map(false);
        write_map_ = page_map(true);
        if (read_map_ == write_map_) {
            // One copy for both, so that a pixel written reads back at once.
            window_.read = window_.write = attach(write_map_, write_bounce_, true, true);
        } else {
            window_.read = attach(read_map_, read_bounce_, true, true);
            window_.write = attach(write_map_, write_bounce_, false, true);
        }
        write_bounced_ = true;
        update_quick();
        return;
    }
    // Most layouts map the aperture straight into video memory: no page map.
    uint8_t* read = direct(whole_read_window_);
    uint8_t* write = direct(whole_write_window_);
    if (read && write) {
        window_.read = read;
        window_.write = write;
        // The page maps are not updated on this path. With this flag false, flush_bounce returns
        // before it can use the stale write_map_.
        write_bounced_ = false;
        update_quick();
        return;
    }
    read_map_ = page_map(false);
    write_map_ = page_map(true);
    window_.read = attach(read_map_, read_bounce_, true);
    window_.write = attach(write_map_, write_bounce_, false);
    // attach may still have found one unbroken run, so the pointer itself shows whether writes
    // need copying back.
    write_bounced_ = window_.write == write_bounce_.data();
    update_quick();
}

// Refreshes what the quick window function works from. direct_positions starts at 0, which leaves
// no position to the quick case, and is raised only when the conditions below hold. The memory
// pointer is renewed too, as reset may reallocate memory_.
void VbeAdapter::update_quick() {
    QuickWindow& q = quick_;
    q.direct_positions = 0;
    q.granule_bytes = uint32_t{config_.granularity_kb} * 1024;
    q.memory = memory_.data();
    // 2 matches neither window number, so it stands for having no such window.
    q.read_window = static_cast<uint8_t>(whole_read_window_ < 0 ? 2 : whole_read_window_);
    q.write_window = static_cast<uint8_t>(whole_write_window_ < 0 ? 2 : whole_write_window_);
    // Only while both apertures point straight into video memory now: a
    // set of one window then leaves the other's aperture as it is.
    const bool direct_now = window_.read == direct(whole_read_window_) && window_.write == direct(whole_write_window_);
    // Logging rules the quick case out because the log is written in set_position. A granule of 0
    // would divide by zero below, and memory smaller than the aperture would make the subtraction
    // wrap.
    if (config_.guarded_windows || config_.null_window_function || logging_ || !direct_now ||
        whole_read_window_ < 0 || whole_write_window_ < 0 || q.granule_bytes == 0 || memory_.size() < kApertureSize)
        return;
    // Counts the positions whose full aperture fits in memory: 1 MB with 64 KB granules gives 15 +
    // 1 = 16, so 0 to 15. The cap of 10000h is all that a 16-bit position can express.
    const uint64_t positions = (memory_.size() - kApertureSize) / q.granule_bytes + 1;
    q.direct_positions = static_cast<uint32_t>(std::min<uint64_t>(positions, 0x10000));
}

// Copies the write bounce buffer back to the places write_map_ gives. It must run before
// write_map_, the buffer or memory_ is changed, and does nothing while writes go straight to video
// memory.
void VbeAdapter::flush_bounce() {
    if (!write_bounced_) return;
    const uint8_t* src = window_.write;
    for (int page = 0; page < kPages; ++page) {
        // Writes to an unmapped page are dropped, since no memory lies behind it.
        if (write_map_[page] < 0) continue;
        const std::size_t to = static_cast<std::size_t>(write_map_[page]);
        const std::size_t n = std::min<std::size_t>(kPageSize, memory_.size() - to);
        std::memcpy(memory_.data() + to, src + page * kPageSize, n);
    }
}

// Flushing first makes the program's latest pixels visible to the caller. The span views memory_
// itself, so it must not be kept across a reset, which may reallocate it.
std::span<const uint8_t> VbeAdapter::video_memory() {
    flush_bounce();
    if (write_bounced_ || window_.read == read_bounce_.data()) remap();  // refresh the bounce copies
    return memory_;
}

}  // namespace platform
