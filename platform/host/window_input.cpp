// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's controller: the key and game controller layout, and what a key
// does, and the keyboard and game controllers read. Rests on SDL's keyboard and game
// controllers, the window system's keys (window_keys_down.h) and the console's button
// bits (pspctrl.h).
#include "host/window_input.h"

#include <algorithm>

#include "console.h"
#include "host/script.h"
#include "host/settings.h"
#include "pspctrl.h"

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

bool PlayerBindings(const settings::Settings& read, const std::string& path, Bindings* bindings) {
    *bindings = DefaultBindings();
    std::string error;
    if (ApplyBindings(read.keys, bindings, &error)) return true;
    Report("settings", "%s: %s; the standard keys are used (the file is left as it is)", path.c_str(), error.c_str());
    return false;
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

uint32_t KeysHeld(const Bindings& bindings, const Uint8* state, int count) {
    uint32_t buttons = 0;
    for (int code = 0; code < count; code++)
        if (state[code]) buttons |= KeyButton(bindings, SDL_Scancode(code));
    return buttons;
}

uint32_t AltEnterButtons(const Bindings& bindings, const Uint8* state) {
    bool alt = state[SDL_SCANCODE_LALT] || state[SDL_SCANCODE_RALT];
    if (!alt || !(state[SDL_SCANCODE_RETURN] || state[SDL_SCANCODE_KP_ENTER])) return 0;
    return KeyButton(bindings, SDL_SCANCODE_RETURN) | KeyButton(bindings, SDL_SCANCODE_KP_ENTER);
}

host::Key ShellKey(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return host::Key::Enter;
        case SDL_SCANCODE_ESCAPE: return host::Key::Escape;
        case SDL_SCANCODE_R: return host::Key::PlayAgain;
        case SDL_SCANCODE_F1: return host::Key::Help;
        default: return host::Key::Other;
    }
}

host::PadButton ShellPadButton(SDL_GameControllerButton button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_START: return host::PadButton::Confirm;
        case SDL_CONTROLLER_BUTTON_B: return host::PadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE: return host::PadButton::Home;
        case SDL_CONTROLLER_BUTTON_Y: return host::PadButton::PlayAgain;
        default: return host::PadButton::Other;
    }
}

KeyAction KeyDown(const Bindings& bindings, SDL_Scancode code, SDL_Keycode sym, Uint16 mod, bool repeat) {
    const bool minus = sym == SDLK_MINUS || sym == SDLK_KP_MINUS;
    const bool plus = sym == SDLK_PLUS || sym == SDLK_EQUALS || sym == SDLK_KP_PLUS;  // "=" holds "+" on US keys
    KeyAction action;
    if (repeat && !minus && !plus) return action;
    const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
    if (code == SDL_SCANCODE_F11 || (enter && (mod & KMOD_ALT))) {
        action.does = KeyDoes::Fullscreen;
        if (enter) action.swallow = KeyButton(bindings, code);  // this Enter is not the game's
        return action;
    }
    if (code == SDL_SCANCODE_F12) {
        action.does = KeyDoes::Screenshot;
        return action;
    }
    action.shellKey = ShellKey(code);
    action.ctrl = (mod & KMOD_CTRL) != 0;
    const bool free = KeyButton(bindings, code) == 0;  // not bound to a console button
    if (free && sym == SDLK_m) {
        action.does = KeyDoes::Mute;
    } else if (free && (minus || plus)) {
        action.does = KeyDoes::Volume;
        action.volumeStep = minus ? -settings::kVolumeStep : settings::kVolumeStep;
    } else {
        action.does = KeyDoes::Shell;
    }
    return action;
}

//----------------------------------------------------------------------------------
// The devices.

namespace {

void AddPad(Input& input, int deviceIndex) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* pad : input.pads)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return;
    if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) input.pads.push_back(pad);
    else Report("controller", "cannot open %s (%s)", SDL_GameControllerNameForIndex(deviceIndex), SDL_GetError());
}

void RemovePad(Input& input, SDL_JoystickID id) {
    for (size_t i = 0; i < input.pads.size(); i++) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(input.pads[i])) == id) {
            SDL_GameControllerClose(input.pads[i]);
            input.pads.erase(input.pads.begin() + long(i));
            break;
        }
    }
}

void ReadPads(const Input& input, Held& held) {
    uint32_t raw = 0;
    for (SDL_GameController* pad : input.pads) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++)
            if (SDL_GameControllerGetButton(pad, SDL_GameControllerButton(b)))
                raw |= PadButton(SDL_GameControllerButton(b));
        raw |= StickButtons(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                            SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    }
    UpdatePads(held, raw);
}

// A key went down or up: the buttons of a key that was down before the window had the
// keyboard, now repeating, which are not the game's; else 0.
uint32_t StaleKeyEvent(Input& input, SDL_Window* window, const SDL_KeyboardEvent& key) {
    const bool press = key.type == SDL_KEYDOWN;
    uint32_t stale = 0;
    if (input.stale.keys.any() && !(press && key.repeat) &&
        IsStalePress(input.stale, WindowSystemKeysDown(window), press))
        stale = KeyButton(input.bindings, key.keysym.scancode);
    WatchWindowSystem(input.stale);
    return stale;
}

void ReadKeys(const Input& input, Held& held) {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    UpdateKeys(held, KeysHeld(input.bindings, state, count));
    SwallowKeys(held, AltEnterButtons(input.bindings, state));
}

}  // namespace

void OpenControllers(Input& input) {
    input.controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!input.controllers) Report("controller", "no game controllers (%s); keyboard only", SDL_GetError());
}

void CloseControllers(Input& input) {
    for (SDL_GameController* pad : input.pads) SDL_GameControllerClose(pad);
    input.pads.clear();
}

void TookKeyboard(Input& input, host::Shell& shell, SDL_Window* window) {
    ReadKeys(input, shell.held);
    host::KeyboardTaken(shell);
    TakeKeyboard(input.stale, WindowSystemKeysDown(window));
    WatchWindowSystem(input.stale);
}

bool TakeInputEvent(Input& input, Held& held, SDL_Window* window, const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ReadKeys(input, held);
            SwallowKeys(held, StaleKeyEvent(input, window, event.key));
            return true;
        case SDL_SYSWMEVENT:  // a stale key let go, which SDL does not report
            WindowSystemEvent(input.stale, event.syswm.msg);
            WatchWindowSystem(input.stale);
            return false;
        case SDL_CONTROLLERDEVICEADDED:
            AddPad(input, event.cdevice.which);
            return false;
        case SDL_CONTROLLERDEVICEREMOVED:
            RemovePad(input, event.cdevice.which);
            ReadPads(input, held);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            ReadPads(input, held);
            return true;
        default:
            return false;
    }
}

}  // namespace console::window
