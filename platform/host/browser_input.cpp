// SPDX-License-Identifier: GPL-2.0-or-later
// The browser back-end's controller (see browser_input.h). Rests on the shell's key
// table (keys.h) and the shared stick dead zone (held.h).
#include "host/browser_input.h"

#include <optional>

#include "host/held.h"

namespace console::browser {

namespace {

// The standard layout's places, by button index: face buttons bottom, right, left,
// top; the shoulders; the triggers (unused); back, start; the stick presses (unused);
// the D-pad; the centre (guide) button.
std::optional<host::PadPlace> PlaceOf(int index) {
    using host::PadPlace;
    constexpr std::optional<PadPlace> kPlaces[] = {
        PadPlace::Bottom, PadPlace::Right, PadPlace::Left,      PadPlace::Top,
        PadPlace::LeftShoulder, PadPlace::RightShoulder, std::nullopt, std::nullopt,
        PadPlace::Back,   PadPlace::Start, std::nullopt,        std::nullopt,
        PadPlace::Up,     PadPlace::Down,  PadPlace::LeftArrow, PadPlace::RightArrow,
        PadPlace::Guide,
    };
    if (index < 0 || index >= int(std::size(kPlaces))) return std::nullopt;
    return kPlaces[index];
}

const host::PadEntry* PadOf(int index) {
    auto place = PlaceOf(index);
    return place ? host::FindPad(*place) : nullptr;
}

// An axis of -1..1 as the range of held.h's StickButtons; a pad that reports no
// value (NaN) is at rest.
int AxisValue(double v) {
    if (v != v) return 0;
    v = v < -1.0 ? -1.0 : v > 1.0 ? 1.0 : v;
    return int(v * 32767.0);
}

}  // namespace

const host::Bindings& PageBindings() {
    static const host::Bindings bindings = host::DefaultBindings();
    return bindings;
}

uint32_t KeyButton(const char* code) { return code ? host::KeyButton(PageBindings(), code) : 0; }

uint32_t PadButton(int index) {
    const host::PadEntry* pad = PadOf(index);
    return pad ? pad->button : 0;
}

host::PadButton ShellPadButton(int index) {
    const host::PadEntry* pad = PadOf(index);
    return pad ? pad->role : host::PadButton::Other;
}

uint32_t StickButtons(double x, double y) {
    return host::StickButtons(AxisValue(x), AxisValue(y));
}

}  // namespace console::browser
