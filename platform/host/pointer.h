// SPDX-License-Identifier: MIT
#pragma once
// Where a backend's picture lies in its window or canvas, and the host
// pointer's absolute positions there as the mouse driver's motion, as pure
// functions without any host library's types: the desktop window and the
// browser's canvas share them.

namespace platform::host {

struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Where the mode's picture lies in a window, in window pixels.
struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PictureRect&, const PictureRect&) = default;
};
// The picture in a window of the given size: the largest whole multiple of
// the mode that fits, centred (letterbox), so pixels stay square and equal;
// a window smaller than the mode shows it shrunk to fit, aspect kept.
PictureRect fit_picture(int mode_width, int mode_height, int window_width, int window_height);

// The mode pixel shown at a window pixel (sampled at its centre, as the
// picture is drawn), clamped to the mode.
Point window_to_mode(const PictureRect& picture, int mode_width, int mode_height, Point window);
// A window pixel that shows the mode pixel, in the middle of its run.
Point mode_to_window(const PictureRect& picture, int mode_width, int mode_height, Point mode);

// Follows the program's cursor in mode pixels and turns the host pointer's
// absolute window positions into driver motion, so that the cursor stays
// under the hand at any scale: summed relative motion would lose the
// fractions of a scaled window and the jumps of leaving and re-entering it.
class PointerTracker {
public:
    // A new mode: the program's cursor counts as centred until it is placed.
    void start(int mode_width, int mode_height, const PictureRect& picture);
    // The window was resized.
    void set_picture(const PictureRect& picture) { picture_ = picture; }
    // The host pointer is at this window point: the motion in mickeys that
    // brings the program's cursor under it.
    Point moved_to(Point window);
    // The program put its cursor at this mode pixel: where the host pointer
    // has to go. A motion event at that point then moves nothing.
    Point placed(Point mode);
    Point position() const { return position_; }
    const PictureRect& picture() const { return picture_; }

private:
    int mode_width_ = 1, mode_height_ = 1;
    PictureRect picture_{0, 0, 1, 1};
    Point position_;
};
}  // namespace platform::host
