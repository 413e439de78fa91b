// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's controller: the key and game controller layout. Rests on
// SDL's scancodes and controller buttons and on the console's button bits (pspctrl.h).
#include "host/window_input.h"

#include <algorithm>

#include "pspctrl.h"
#include "host/script.h"
#include "host/settings.h"

namespace console::window {

Bindings DefaultBindings() {
    return {
        {PSP_CTRL_UP, {SDL_SCANCODE_UP}},
        {PSP_CTRL_DOWN, {SDL_SCANCODE_DOWN}},
        {PSP_CTRL_LEFT, {SDL_SCANCODE_LEFT}},
        {PSP_CTRL_RIGHT, {SDL_SCANCODE_RIGHT}},
        {PSP_CTRL_CROSS, {SDL_SCANCODE_Z}},
        {PSP_CTRL_CIRCLE, {SDL_SCANCODE_X}},
        {PSP_CTRL_SQUARE, {SDL_SCANCODE_A}},
        {PSP_CTRL_TRIANGLE, {SDL_SCANCODE_S}},
        {PSP_CTRL_START, {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}},
        {PSP_CTRL_SELECT, {SDL_SCANCODE_BACKSPACE}},
        {PSP_CTRL_LTRIGGER, {SDL_SCANCODE_Q}},
        {PSP_CTRL_RTRIGGER, {SDL_SCANCODE_W}},
    };
}

namespace {

// The names of the buttons a key can be bound to, in DefaultBindings' order.
std::string BoundButtonNames() {
    std::string names;
    for (const Binding& binding : DefaultBindings()) {
        if (!names.empty()) names += ' ';
        names += script::ButtonName(binding.button);
    }
    return names;
}

}  // namespace

bool ApplyBindings(const std::map<std::string, std::string>& changes, Bindings* bindings, std::string* error) {
    Bindings result = *bindings;
    for (const auto& [name, value] : changes) {
        uint32_t bit = script::ButtonBit(name);
        auto it = std::find_if(result.begin(), result.end(), [&](const Binding& b) { return b.button == bit; });
        if (bit == 0 || it == result.end()) {
            *error = "no button " + name + " to bind (" + BoundButtonNames() + ")";
            return false;
        }
        std::vector<SDL_Scancode> keys;
        size_t start = 0;
        while (start <= value.size()) {
            size_t comma = value.find(',', start);
            std::string key =
                settings::Trimmed(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            SDL_Scancode code = SDL_GetScancodeFromName(key.c_str());
            if (key.empty() || code == SDL_SCANCODE_UNKNOWN) {
                *error = "no key \"" + key + "\" for " + name + " (SDL's key names: Z, Space, Return, Left...)";
                return false;
            }
            keys.push_back(code);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        it->keys = keys;
    }
    *bindings = result;
    return true;
}

std::string LayoutNames(const Binding& binding) {
    std::string names;
    for (SDL_Scancode code : binding.keys) {
        std::string name = SDL_GetKeyName(SDL_GetKeyFromScancode(code));
        if (name.empty()) name = SDL_GetScancodeName(code);
        names += (names.empty() ? "" : "/") + name;
    }
    return names;
}

uint32_t KeyButton(const Bindings& bindings, SDL_Scancode code) {
    uint32_t buttons = 0;
    for (const Binding& binding : bindings)
        if (std::find(binding.keys.begin(), binding.keys.end(), code) != binding.keys.end()) buttons |= binding.button;
    return buttons;
}

uint32_t PadButton(SDL_GameControllerButton button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PSP_CTRL_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PSP_CTRL_DOWN;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PSP_CTRL_LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PSP_CTRL_RIGHT;
        case SDL_CONTROLLER_BUTTON_A: return PSP_CTRL_CROSS;
        case SDL_CONTROLLER_BUTTON_B: return PSP_CTRL_CIRCLE;
        case SDL_CONTROLLER_BUTTON_X: return PSP_CTRL_SQUARE;
        case SDL_CONTROLLER_BUTTON_Y: return PSP_CTRL_TRIANGLE;
        case SDL_CONTROLLER_BUTTON_START: return PSP_CTRL_START;
        case SDL_CONTROLLER_BUTTON_BACK: return PSP_CTRL_SELECT;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PSP_CTRL_LTRIGGER;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PSP_CTRL_RTRIGGER;
        default: return 0;
    }
}

}  // namespace console::window
