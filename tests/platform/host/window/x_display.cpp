// SPDX-License-Identifier: GPL-2.0-or-later
// Key repeat and window pictures through Xlib (see x_display.h); kept apart from the
// tests, whose names X's headers would clash with.
#include "x_display.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace window_test {
namespace {

// Xlib's own handler ends the program on an error; a window gone is an answer here.
bool gFailed = false;
int NoteError(Display*, XErrorEvent*) {
    gFailed = true;
    return 0;
}

struct Connection {
    Display* display = XOpenDisplay(nullptr);
    XErrorHandler previous = XSetErrorHandler(NoteError);
    ~Connection() {
        if (display) XCloseDisplay(display);
        XSetErrorHandler(previous);
    }
};

// One 8-bit channel of a true-colour pixel, by the visual's mask for it.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
    return mask ? uint32_t(((pixel & mask) >> __builtin_ctzl(mask)) & 0xFF) : 0;
}

}  // namespace

bool SetKeyRepeat(unsigned delay, unsigned interval) {
    Connection x;
    if (!x.display) return false;
    bool set = XkbSetAutoRepeatRate(x.display, XkbUseCoreKbd, delay, interval);
    unsigned readDelay = 0, readInterval = 0;
    return set && XkbGetAutoRepeatRate(x.display, XkbUseCoreKbd, &readDelay, &readInterval) && readDelay == delay &&
           readInterval == interval;
}

bool GrabWindow(const std::string& id, int* width, int* height, std::vector<uint32_t>* pixels) {
    char* end = nullptr;
    const Window window = std::strtoul(id.c_str(), &end, 0);
    if (id.empty() || *end != '\0') return false;
    Connection x;
    if (!x.display) return false;
    gFailed = false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x.display, window, &attributes) || gFailed || attributes.map_state != IsViewable)
        return false;
    XImage* image = XGetImage(x.display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    XSync(x.display, False);
    if (!image || gFailed) {
        if (image) XDestroyImage(image);
        return false;
    }
    *width = image->width;
    *height = image->height;
    pixels->resize(size_t(image->width) * size_t(image->height));
    for (int y = 0; y < image->height; y++)
        for (int x0 = 0; x0 < image->width; x0++) {
            const unsigned long p = XGetPixel(image, x0, y);
            const uint32_t r = Channel(p, image->red_mask), g = Channel(p, image->green_mask),
                           b = Channel(p, image->blue_mask);
            (*pixels)[size_t(y) * size_t(image->width) + size_t(x0)] = 0xFF000000u | (b << 16) | (g << 8) | r;
        }
    XDestroyImage(image);
    return true;
}

}  // namespace window_test
