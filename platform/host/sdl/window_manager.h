// SPDX-License-Identifier: MIT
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

// On X11: an error handler that lets one harmless error pass and hands every
// other to the handler it replaced. SDL wakes its event wait by sending an
// event to the window it waits on, from a connection of its own; it does so
// whenever an event arrives during the wait, so the wake-up of the wait that
// saw the program's last key may reach the server after the window that
// key closed is destroyed on the main connection. The server then answers
// BadWindow for that X_SendEvent, which Xlib's default handler would turn
// into exit code 1. Installed before SDL's video start: SDL keeps the
// handler it finds as the one to chain to and puts it back when its video
// ends, before it closes that connection, and the late error is read only
// then. Every other error goes to Xlib's own handler, as before. Nothing
// in a build without Xlib.
void tolerate_late_wakeups();

}  // namespace platform::host::sdl
