// SPDX-License-Identifier: GPL-2.0-or-later
// The bookkeeping of held and swallowed buttons, and the stick (see held.h).
#include "host/held.h"

#include "pspctrl.h"

namespace console::host {

namespace {
constexpr int kStickDeadZone = 10000;  // about 30% of the stick's travel
}

uint32_t StickButtons(int x, int y) {
    uint32_t buttons = 0;
    if (x < -kStickDeadZone) buttons |= PSP_CTRL_LEFT;
    if (x > kStickDeadZone) buttons |= PSP_CTRL_RIGHT;
    if (y < -kStickDeadZone) buttons |= PSP_CTRL_UP;
    if (y > kStickDeadZone) buttons |= PSP_CTRL_DOWN;
    return buttons;
}

void UpdateKeys(Held& held, uint32_t rawKeys) {
    held.keys = rawKeys;
    held.keysSwallowed &= rawKeys;
}

void UpdatePads(Held& held, uint32_t rawPads) {
    held.pads = rawPads;
    held.padsSwallowed &= rawPads;
}

void SwallowAll(Held& held) {
    held.keysSwallowed = held.keys;
    held.padsSwallowed = held.pads;
}

void SwallowKeys(Held& held, uint32_t buttons) { held.keysSwallowed |= buttons; }

uint32_t Visible(const Held& held) {
    return (held.keys & ~held.keysSwallowed) | (held.pads & ~held.padsSwallowed);
}

}  // namespace console::host
