// SPDX-License-Identifier: MIT
#include "platform/host/frame.h"

#include <algorithm>
#include <cstring>

namespace platform::host {

namespace {

// How many rows of a frame current and shown both hold, as the functions
// below take them.
struct FrameRows {
    std::size_t width = 0;
    int rows = 0;       // rows of shown
    int available = 0;  // rows of current
};

// Both counts are whole rows that the buffers really hold, so the callers can index by row without
// further checks, and available never exceeds rows. With width 320 and height 200, 64000 bytes of
// shown and 32100 of current give rows 200 and available 100. A width or height of 0 or less gives
// no rows, which also keeps the divisions from dividing by zero.
FrameRows frame_rows(std::size_t current_size, std::size_t shown_size, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const auto w = static_cast<std::size_t>(width);
    const int rows = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(height), shown_size / w));
    return {w, rows, static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(rows), current_size / w))};
}

}  // namespace

// Scans down from the top and up from the bottom, so unchanged rows between two changed ones are
// part of the band. A row missing from current differs only while shown still holds a nonzero byte
// there; once copy_rows has cleared it, it stops being reported.
RowSpan changed_rows(std::span<const uint8_t> current, std::span<const uint8_t> shown, int width, int height) {
    const FrameRows f = frame_rows(current.size(), shown.size(), width, height);
    auto differs = [&](int y) {
        const uint8_t* dst = shown.data() + static_cast<std::size_t>(y) * f.width;
        if (y < f.available) return std::memcmp(current.data() + static_cast<std::size_t>(y) * f.width, dst, f.width) != 0;
        return std::any_of(dst, dst + f.width, [](uint8_t b) { return b != 0; });
    };
    int first = 0;
    while (first < f.rows && !differs(first)) ++first;
    if (first == f.rows) return {};
    // Row first is known to differ, so this scan stops there at the latest. If only row 5 changed,
    // the result is {5, 6}.
    int last = f.rows - 1;
    while (last > first && !differs(last)) --last;
    return {first, last + 1};
}

void copy_rows(std::span<const uint8_t> current, std::span<uint8_t> shown, int width, int height, RowSpan rows) {
    const FrameRows f = frame_rows(current.size(), shown.size(), width, height);
    // Clamped to the rows shown holds, so a span from an older, larger mode writes nothing outside
    // it.
    for (int y = std::max(rows.begin, 0); y < std::min(rows.end, f.rows); ++y) {
        uint8_t* dst = shown.data() + static_cast<std::size_t>(y) * f.width;
        if (y < f.available) {
            std::memcpy(dst, current.data() + static_cast<std::size_t>(y) * f.width, f.width);
        } else {
            std::memset(dst, 0, f.width);
        }
    }
}

// Builds the tables that the drawing methods index, so it has to run again whenever the mode or
// the target changes size. Mode sizes are raised to at least 1 because they are divisors below.
void FrameScaler::configure(int mode_width, int mode_height, int target_width, int target_height) {
    mode_width_ = std::max(mode_width, 1);
    mode_height_ = std::max(mode_height, 1);
    target_width_ = std::max(target_width, 0);
    target_height_ = std::max(target_height, 0);
    picture_ = fit_picture(mode_width_, mode_height_, target_width_, target_height_);
    // A target of 0 pixels has no picture at all.
    if (target_width_ == 0 || target_height_ == 0) picture_ = {0, 0, 0, 0};
    // A whole-number scale needs both directions to be the same exact multiple: a 320 x 200 mode
    // in a 640 x 400 picture gives 2. Everything else gives 0, a fractional enlargement as well as
    // a shrunk or empty picture, and is drawn through source_column_.
    scale_ = picture_.width % mode_width_ == 0 && picture_.width / mode_width_ == picture_.height / mode_height_ &&
                     picture_.height % mode_height_ == 0
                 ? picture_.width / mode_width_
                 : 0;
    // The same sampling as the pointer's: window_to_mode of each pixel.
    source_column_.resize(static_cast<std::size_t>(picture_.width));
    for (int i = 0; i < picture_.width; ++i)
        source_column_[static_cast<std::size_t>(i)] = window_to_mode(picture_, mode_width_, mode_height_, {picture_.x + i, 0}).x;
    source_row_.resize(static_cast<std::size_t>(picture_.height));
    // The extra last entry closes the last mode row, so row y covers picture rows from entry y up
    // to entry y + 1. If 4 mode rows share 2 picture rows showing rows 0 and 2, the loops below
    // first give 0, 2, 1, 2, 2 and then 0, 1, 1, 2, 2: rows 1 and 3 cover nothing.
    first_target_row_.assign(static_cast<std::size_t>(mode_height_) + 1, picture_.height);
    // Goes upwards from the bottom so that the last write for a mode row is its topmost picture
    // row.
    for (int j = picture_.height - 1; j >= 0; --j) {
        const int y = window_to_mode(picture_, mode_width_, mode_height_, {0, picture_.y + j}).y;
        source_row_[static_cast<std::size_t>(j)] = y;
        first_target_row_[static_cast<std::size_t>(y)] = j;
    }
    // Mode rows that no picture row shows (a shrunk picture) start where the
    // next shown row does.
    for (int y = mode_height_ - 1; y >= 0; --y)
        first_target_row_[static_cast<std::size_t>(y)] =
            std::min(first_target_row_[static_cast<std::size_t>(y)], first_target_row_[static_cast<std::size_t>(y) + 1]);
}

// Writes exactly picture_.width pixels from dst on. src must hold mode_width_ bytes.
void FrameScaler::draw_row(const uint8_t* src, const Palette32& palette, uint32_t* dst) const {
    const int w = mode_width_;
    switch (scale_) {
        case 1:
            for (int x = 0; x < w; ++x) dst[x] = palette[src[x]];
            return;
        case 2:
            for (int x = 0; x < w; ++x) {
                const uint32_t c = palette[src[x]];
                dst[2 * x] = c;
                dst[2 * x + 1] = c;
            }
            return;
        case 0:
            for (int i = 0; i < picture_.width; ++i) dst[i] = palette[src[source_column_[static_cast<std::size_t>(i)]]];
            return;
        default: {
            const int s = scale_;
            for (int x = 0; x < w; ++x) std::fill_n(dst + static_cast<std::ptrdiff_t>(x) * s, s, palette[src[x]]);
            return;
        }
    }
}

// Clamps as draw_rows does, so both name the same rows. Mode rows that a shrunk picture skips give
// an empty span.
RowSpan FrameScaler::target_rows(RowSpan rows) const {
    rows.begin = std::max(rows.begin, 0);
    rows.end = std::min(rows.end, mode_height_);
    if (rows.empty() || picture_.width == 0 || picture_.height == 0) return {};
    return {picture_.y + first_target_row_[static_cast<std::size_t>(rows.begin)],
            picture_.y + first_target_row_[static_cast<std::size_t>(rows.end)]};
}

// Only reads the tables, so several threads may draw at once: consecutive mode bands meet at the
// same first_target_row_ entry and their target rows never overlap. The caller must provide
// target_height_ rows of target_pitch pixels.
RowSpan FrameScaler::draw_rows(std::span<const uint8_t> pixels, RowSpan rows, const Palette32& palette, uint32_t* target,
                               std::size_t target_pitch) const {
    const auto w = static_cast<std::size_t>(mode_width_);
    rows.begin = std::max(rows.begin, 0);
    rows.end = std::min(rows.end, mode_height_);
    if (rows.empty() || picture_.width == 0 || picture_.height == 0) return {};
    if (pixels.size() < w * static_cast<std::size_t>(mode_height_) ||
        target_pitch < static_cast<std::size_t>(target_width_))
        return {};
    const int first = first_target_row_[static_cast<std::size_t>(rows.begin)];
    const int end = first_target_row_[static_cast<std::size_t>(rows.end)];
    const std::size_t column = static_cast<std::size_t>(picture_.x);
    for (int j = first; j < end; ++j) {
        uint32_t* dst = target + static_cast<std::size_t>(picture_.y + j) * target_pitch + column;
        const int y = source_row_[static_cast<std::size_t>(j)];
        // At scale 2, the first of two equal rows is converted and the second copied from it. The
        // test j > first keeps the lookup off index -1 and the copy off a row that this call did
        // not write.
        if (j > first && source_row_[static_cast<std::size_t>(j) - 1] == y) {
            std::memcpy(dst, dst - target_pitch, static_cast<std::size_t>(picture_.width) * sizeof(uint32_t));
        } else {
            draw_row(pixels.data() + static_cast<std::size_t>(y) * w, palette, dst);
        }
    }
    return {picture_.y + first, picture_.y + end};
}

// Leaves the picture's own pixels alone, and any pixels between target_width_ and the pitch.
void FrameScaler::fill_bars(uint32_t* target, std::size_t target_pitch, uint32_t colour) const {
    if (target_pitch < static_cast<std::size_t>(target_width_)) return;
    const PictureRect& p = picture_;
    for (int y = 0; y < target_height_; ++y) {
        uint32_t* row = target + static_cast<std::size_t>(y) * target_pitch;
        if (y < p.y || y >= p.y + p.height || p.width == 0) {
            std::fill_n(row, target_width_, colour);
        } else {
            std::fill_n(row, p.x, colour);
            std::fill(row + p.x + p.width, row + target_width_, colour);
        }
    }
}

namespace {

// Neighbouring bands share a boundary, so together they cover rows without gap or overlap: 10 rows
// in 4 bands split at 0, 2, 5, 7 and 10. With fewer rows than bands, some bands are empty. The
// 64-bit product cannot overflow.
RowSpan band_of(RowSpan rows, int index, int bands) {
    const int64_t n = rows.end - rows.begin;
    return {rows.begin + static_cast<int>(n * index / bands), rows.begin + static_cast<int>(n * (index + 1) / bands)};
}

}  // namespace

BandWorkers::BandWorkers(int extra_threads) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0; the clamp then leaves no helpers and run does all the
    // work on the caller's thread.
    const int n = std::clamp(std::min(extra_threads, cores - 1), 0, 16);
    // Index 0 is the caller's band. A helper first reads the size of threads_ in a round started
    // by run, when the vector has stopped growing.
    for (int i = 0; i < n; ++i) threads_.emplace_back([this, i] { work(i + 1); });
}

BandWorkers::~BandWorkers() {
    {
        // Set under the lock, so that a helper about to sleep cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_) t.join();
}

// For one calling thread at a time, since the round's state is shared. Only a pointer to job is
// kept, which is valid because run does not return before every helper has finished.
void BandWorkers::run(RowSpan rows, const std::function<void(RowSpan)>& job) {
    if (rows.empty()) return;
    if (threads_.empty()) {
        job(rows);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        rows_ = rows;
        // Helpers with an empty band count too, since each one reports back.
        running_ = static_cast<int>(threads_.size());
        ++round_;
    }
    start_.notify_all();
    if (const RowSpan mine = band_of(rows, 0, bands()); !mine.empty()) job(mine);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    job_ = nullptr;
}

void BandWorkers::work(int index) {
    uint64_t seen = 0;
    for (;;) {
        const std::function<void(RowSpan)>* job;
        RowSpan band;
        {
            std::unique_lock lock(mutex_);
            // Comparing round numbers lets a helper take each round once and ignore spurious
            // wake-ups. No round is skipped, as run waits for all helpers before the next can
            // start.
            start_.wait(lock, [&] { return stopping_ || round_ != seen; });
            if (stopping_) return;
            seen = round_;
            job = job_;
            band = band_of(rows_, index, bands());
        }
        // Outside the lock, or the bands would be drawn one after another.
        if (!band.empty()) (*job)(band);
        {
            std::lock_guard lock(mutex_);
            if (--running_ == 0) done_.notify_one();
        }
    }
}

}  // namespace platform::host
