// SPDX-License-Identifier: GPL-2.0-or-later
// The window system's own idea of the keys held (see window_keys_down.h): the X
// server's key map and key releases, through the window SDL made.
#include "host/window_keys_down.h"

#include <SDL_syswm.h>

namespace console::window {

KeysDown WindowSystemKeysDown(SDL_Window* window) {
    KeysDown down;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        char keys[32] = {};
        XQueryKeymap(info.info.x11.display, keys);
        for (size_t code = 0; code < down.size(); code++)
            if ((keys[code / 8] >> (code % 8)) & 1) down.set(code);
    }
#else
    (void)window;
#endif
    return down;
}

void TakeKeyboard(StaleKeys& stale, const KeysDown& now) { stale.keys = now; }

void KeyLetGo(StaleKeys& stale, unsigned code) {
    if (code < stale.keys.size()) stale.keys.reset(code);
}

bool IsStalePress(StaleKeys& stale, const KeysDown& now, bool press) {
    stale.keys &= now;  // those let go are over
    return press && stale.keys.any() && (now & ~stale.keys).none();
}

void WatchWindowSystem(const StaleKeys& stale) {
    const Uint8 wanted = stale.keys.any() ? SDL_ENABLE : SDL_DISABLE;
    if (SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY) != wanted) SDL_EventState(SDL_SYSWMEVENT, wanted);
}

void WindowSystemEvent(StaleKeys& stale, const SDL_SysWMmsg* message) {
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL asks the X server for detectable auto-repeat, so a held key repeats as
    // presses alone: a release is the key truly let go.
    if (message && message->subsystem == SDL_SYSWM_X11 && message->msg.x11.event.type == KeyRelease)
        KeyLetGo(stale, message->msg.x11.event.xkey.keycode);
#else
    (void)stale;
    (void)message;
#endif
}

}  // namespace console::window
