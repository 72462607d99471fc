// SPDX-License-Identifier: MIT
#include "platform/host/pointer.h"

#include <algorithm>
#include <cstdint>

namespace platform::host {
namespace {

// Floor division for a positive divisor; window points left of or above the
// picture give negative numerators.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int clamp_int(int64_t v, int lo, int hi) { return static_cast<int>(std::clamp<int64_t>(v, lo, hi)); }

// Mode pixel shown at window offset i (from the picture's edge) when mode
// pixels are drawn across span window pixels: the one under i's centre.
int mode_index(int64_t i, int mode, int span) { return clamp_int(floor_div((2 * i + 1) * mode, 2 * int64_t{span}), 0, mode - 1); }

// The run of window offsets that show mode pixel m, and its middle.
int window_index(int m, int mode, int span) {
    // i shows m when 2 m span <= (2 i + 1) mode < 2 (m + 1) span.
    const int64_t first = floor_div(2 * int64_t{m} * span - mode + 2 * int64_t{mode} - 1, 2 * int64_t{mode});
    const int64_t end = floor_div(2 * (int64_t{m} + 1) * span - mode + 2 * int64_t{mode} - 1, 2 * int64_t{mode});
    const int64_t last = std::max(first, end - 1);
    return clamp_int((first + last) / 2, 0, span - 1);
}

}  // namespace

PictureRect fit_picture(int mode_width, int mode_height, int window_width, int window_height) {
    const int mw = std::max(mode_width, 1), mh = std::max(mode_height, 1);
    const int ww = std::max(window_width, 1), wh = std::max(window_height, 1);
    int64_t w, h;
    if (const int scale = std::min(ww / mw, wh / mh); scale >= 1) {
        w = int64_t{mw} * scale;
        h = int64_t{mh} * scale;
    } else if (int64_t{mw} * wh <= int64_t{mh} * ww) {  // the height limits
        h = wh;
        w = std::max<int64_t>(1, int64_t{mw} * wh / mh);
    } else {
        w = ww;
        h = std::max<int64_t>(1, int64_t{mh} * ww / mw);
    }
    return {static_cast<int>((ww - w) / 2), static_cast<int>((wh - h) / 2), static_cast<int>(w), static_cast<int>(h)};
}

Point window_to_mode(const PictureRect& picture, int mode_width, int mode_height, Point window) {
    const int mw = std::max(mode_width, 1), mh = std::max(mode_height, 1);
    return {mode_index(int64_t{window.x} - picture.x, mw, std::max(picture.width, 1)),
            mode_index(int64_t{window.y} - picture.y, mh, std::max(picture.height, 1))};
}

Point mode_to_window(const PictureRect& picture, int mode_width, int mode_height, Point mode) {
    const int mw = std::max(mode_width, 1), mh = std::max(mode_height, 1);
    const int pw = std::max(picture.width, 1), ph = std::max(picture.height, 1);
    return {picture.x + window_index(std::clamp(mode.x, 0, mw - 1), mw, pw),
            picture.y + window_index(std::clamp(mode.y, 0, mh - 1), mh, ph)};
}

void PointerTracker::start(int mode_width, int mode_height, const PictureRect& picture) {
    mode_width_ = std::max(mode_width, 1);
    mode_height_ = std::max(mode_height, 1);
    picture_ = picture;
    position_ = {mode_width_ / 2, mode_height_ / 2};
}

Point PointerTracker::moved_to(Point window) {
    const Point target = window_to_mode(picture_, mode_width_, mode_height_, window);
    const Point motion{target.x - position_.x, target.y - position_.y};
    position_ = target;
    return motion;
}

Point PointerTracker::placed(Point mode) {
    position_ = {std::clamp(mode.x, 0, mode_width_ - 1), std::clamp(mode.y, 0, mode_height_ - 1)};
    return mode_to_window(picture_, mode_width_, mode_height_, position_);
}

}  // namespace platform::host
