// SPDX-License-Identifier: MIT
#pragma once
// Turning the mode's video memory into window pixels: which rows changed
// since the last frame shown, the DAC's 6-bit colours as 32-bit pixels,
// and nearest-neighbour scaling of changed rows into the letterboxed
// picture. No SDL types, so that it is tested without a display.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/host/keys.h"
#include "platform/host/pointer.h"

namespace platform::host {

// Rows [begin, end).
struct RowSpan {
    int begin = 0, end = 0;
    bool empty() const { return begin >= end; }
    friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

// A 6-bit DAC component as an 8-bit one, the low bits repeating the high
// ones so that 63 is full intensity.
constexpr uint8_t expand_dac_component(uint8_t six_bit) {
    const auto d = static_cast<uint8_t>(six_bit & 63);
    return static_cast<uint8_t>((d << 2) | (d >> 4));
}

// The band of rows, from the first changed one to the last, in which
// current (the mode's pixels, rows width bytes apart) differs from shown
// (the frame last shown, width x height bytes); empty when none does. Rows
// that current lacks count as colour 0.
RowSpan changed_rows(std::span<const uint8_t> current, std::span<const uint8_t> shown, int width, int height);
// Copies those rows of current into shown, on the same terms.
void copy_rows(std::span<const uint8_t> current, std::span<uint8_t> shown, int width, int height, RowSpan rows);

using Palette32 = std::array<uint32_t, 256>;

// Draws a mode of mode_width x mode_height into a 32-bit target of
// target_width x target_height pixels, the picture placed by fit_picture.
class FrameScaler {
public:
    void configure(int mode_width, int mode_height, int target_width, int target_height);
    const PictureRect& picture() const { return picture_; }

    // Draws mode rows [rows.begin, rows.end) of pixels (mode_width x
    // mode_height bytes) through palette; target_pitch is in pixels, at
    // least target_width. Returns the target rows written.
    RowSpan draw_rows(std::span<const uint8_t> pixels, RowSpan rows, const Palette32& palette, uint32_t* target,
                      std::size_t target_pitch) const;
    // The target rows that draw_rows writes for these mode rows.
    RowSpan target_rows(RowSpan rows) const;
    // Fills the letterbox bars around the picture.
    void fill_bars(uint32_t* target, std::size_t target_pitch, uint32_t colour) const;

private:
    void draw_row(const uint8_t* src, const Palette32& palette, uint32_t* dst) const;

    int mode_width_ = 0, mode_height_ = 0;
    int target_width_ = 0, target_height_ = 0;
    PictureRect picture_;
    int scale_ = 0;                      // whole-number scale, 0 when shrunk
    std::vector<int> source_column_;     // per picture column
    std::vector<int> source_row_;        // per picture row
    std::vector<int> first_target_row_;  // per mode row + 1: picture rows showing each mode row
};

// Splits a run of rows into bands drawn at once on a few threads, the
// caller's among them: a whole new frame of a large mode is converted in a
// fraction of the time one core takes. The workers sleep between runs.
class BandWorkers {
public:
    // Up to extra_threads helpers (fewer on a machine with fewer cores).
    explicit BandWorkers(int extra_threads);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int bands() const { return static_cast<int>(threads_.size()) + 1; }
    // Calls job(begin, end) for consecutive bands covering rows, returning
    // when all are done. job must not throw.
    void run(RowSpan rows, const std::function<void(RowSpan)>& job);

private:
    void work(int index);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    const std::function<void(RowSpan)>* job_ = nullptr;
    RowSpan rows_;
    uint64_t round_ = 0;
    int running_ = 0;
    bool stopping_ = false;
};

}  // namespace platform::host
