// SPDX-License-Identifier: MIT
#include "platform/host/sdl/window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef QOX_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace platform::host::sdl {

#ifdef QOX_HAVE_X11
namespace {

// Xlib's own handler, found at the first install; never SDL's, which
// chains to ours.
XErrorHandler xlib_handler = nullptr;
bool installed = false;

int pass_late_wakeups(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return xlib_handler ? xlib_handler(display, error) : 0;
}

}  // namespace
#endif

void tolerate_late_wakeups() {
#ifdef QOX_HAVE_X11
    const XErrorHandler current = XSetErrorHandler(pass_late_wakeups);
    if (!installed) xlib_handler = current;
    installed = true;
#endif
}

bool has_window_manager(SDL_Window* window) {
#ifdef QOX_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // A compliant window manager keeps this property on the root window as
    // long as it runs.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data);
    // XGetWindowProperty also returns Success for an absent property, with no items, so the count
    // has to be tested too.
    const bool named = status == Success && data != nullptr && count == 1;
    if (data) XFree(data);
    return named;
#else
    (void)window;
    return true;
#endif
}

}  // namespace platform::host::sdl
