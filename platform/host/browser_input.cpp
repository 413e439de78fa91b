// SPDX-License-Identifier: GPL-2.0-or-later
// The browser back-end's controller: the key and gamepad layout (see browser_input.h).
// Rests on the console's button bits and the shared stick dead zone (held.h).
#include "host/browser_input.h"

#include <cstring>

#include "host/held.h"
#include "pspctrl.h"

namespace console::browser {

namespace {

struct KeyCode {
    const char* code;
    uint32_t button;
};

constexpr KeyCode kKeys[] = {
    {"ArrowUp", PSP_CTRL_UP},       {"ArrowDown", PSP_CTRL_DOWN},    {"ArrowLeft", PSP_CTRL_LEFT},
    {"ArrowRight", PSP_CTRL_RIGHT}, {"KeyZ", PSP_CTRL_CROSS},        {"KeyX", PSP_CTRL_CIRCLE},
    {"KeyA", PSP_CTRL_SQUARE},      {"KeyS", PSP_CTRL_TRIANGLE},     {"Enter", PSP_CTRL_START},
    {"NumpadEnter", PSP_CTRL_START}, {"Backspace", PSP_CTRL_SELECT}, {"KeyQ", PSP_CTRL_LTRIGGER},
    {"KeyW", PSP_CTRL_RTRIGGER},
};

// The standard layout, by button index: face buttons bottom, right, left, top; the
// shoulders; the triggers (unused); back, start; the stick presses (unused); the D-pad.
constexpr uint32_t kPadButtons[] = {
    PSP_CTRL_CROSS,    PSP_CTRL_CIRCLE,    PSP_CTRL_SQUARE, PSP_CTRL_TRIANGLE,
    PSP_CTRL_LTRIGGER, PSP_CTRL_RTRIGGER,  0,               0,
    PSP_CTRL_SELECT,   PSP_CTRL_START,     0,               0,
    PSP_CTRL_UP,       PSP_CTRL_DOWN,      PSP_CTRL_LEFT,   PSP_CTRL_RIGHT,
};

// An axis of -1..1 as the range of held.h's StickButtons; a pad that reports no
// value (NaN) is at rest.
int AxisValue(double v) {
    if (v != v) return 0;
    v = v < -1.0 ? -1.0 : v > 1.0 ? 1.0 : v;
    return int(v * 32767.0);
}

}  // namespace

uint32_t KeyButton(const char* code) {
    if (!code) return 0;
    for (const KeyCode& k : kKeys)
        if (std::strcmp(k.code, code) == 0) return k.button;
    return 0;
}

uint32_t PadButton(int index) {
    if (index < 0 || index >= int(sizeof kPadButtons / sizeof kPadButtons[0])) return 0;
    return kPadButtons[index];
}

uint32_t StickButtons(double x, double y) {
    return host::StickButtons(AxisValue(x), AxisValue(y));
}

}  // namespace console::browser
