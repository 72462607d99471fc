#pragma once
// Whether a window manager looks after a window. Full screen is a request
// to the window manager; on an X display without one (a bare X server, a
// virtual display for tests) nothing carries it out, and the backend covers
// the screen with the window itself.

struct SDL_Window;

namespace platform::host::sdl {

// False only on X11 when the root window names no window manager
// (_NET_SUPPORTING_WM_CHECK); true on other window systems, or when it
// cannot be told (a build without Xlib).
bool has_window_manager(SDL_Window* window);

}  // namespace platform::host::sdl
