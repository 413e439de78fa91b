// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's controller: the key and game controller layout, and what a key
// does, and the keyboard and game controllers read. Rests on SDL's keyboard and game
// controllers, the window system's keys (window_keys_down.h) and the console's button
// bits (pspctrl.h).
#include "host/window_input.h"

#include <algorithm>
#include <optional>

#include "console.h"
#include "host/script.h"
#include "host/settings.h"
#include "pspctrl.h"

namespace console::window {

namespace {

// The places with no rule of their own below: SDL's scancode and the web's name.
struct Place {
    SDL_Scancode scancode;
    // The name keys.h and the settings use for the place, as in "Enter" or "ArrowUp"; ScancodeCode
    // hands it out and CodeScancode searches for it.
    const char* code;
};
constexpr Place kPlaces[] = {
    {SDL_SCANCODE_RETURN, "Enter"},           {SDL_SCANCODE_ESCAPE, "Escape"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"},    {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_SPACE, "Space"},            {SDL_SCANCODE_MINUS, "Minus"},
    {SDL_SCANCODE_EQUALS, "Equal"},           {SDL_SCANCODE_LEFTBRACKET, "BracketLeft"},
    {SDL_SCANCODE_RIGHTBRACKET, "BracketRight"}, {SDL_SCANCODE_BACKSLASH, "Backslash"},
    {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"}, {SDL_SCANCODE_SEMICOLON, "Semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "Quote"},       {SDL_SCANCODE_GRAVE, "Backquote"},
    {SDL_SCANCODE_COMMA, "Comma"},            {SDL_SCANCODE_PERIOD, "Period"},
    {SDL_SCANCODE_SLASH, "Slash"},            {SDL_SCANCODE_CAPSLOCK, "CapsLock"},
    {SDL_SCANCODE_PRINTSCREEN, "PrintScreen"}, {SDL_SCANCODE_SCROLLLOCK, "ScrollLock"},
    {SDL_SCANCODE_PAUSE, "Pause"},            {SDL_SCANCODE_INSERT, "Insert"},
    {SDL_SCANCODE_HOME, "Home"},              {SDL_SCANCODE_PAGEUP, "PageUp"},
    {SDL_SCANCODE_DELETE, "Delete"},          {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_PAGEDOWN, "PageDown"},      {SDL_SCANCODE_RIGHT, "ArrowRight"},
    {SDL_SCANCODE_LEFT, "ArrowLeft"},         {SDL_SCANCODE_DOWN, "ArrowDown"},
    {SDL_SCANCODE_UP, "ArrowUp"},             {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
    {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide"}, {SDL_SCANCODE_KP_MULTIPLY, "NumpadMultiply"},
    {SDL_SCANCODE_KP_MINUS, "NumpadSubtract"}, {SDL_SCANCODE_KP_PLUS, "NumpadAdd"},
    {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},   {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
    {SDL_SCANCODE_KP_0, "Numpad0"},           {SDL_SCANCODE_APPLICATION, "ContextMenu"},
    {SDL_SCANCODE_LCTRL, "ControlLeft"},      {SDL_SCANCODE_LSHIFT, "ShiftLeft"},
    {SDL_SCANCODE_LALT, "AltLeft"},           {SDL_SCANCODE_LGUI, "MetaLeft"},
    {SDL_SCANCODE_RCTRL, "ControlRight"},     {SDL_SCANCODE_RSHIFT, "ShiftRight"},
    {SDL_SCANCODE_RALT, "AltRight"},          {SDL_SCANCODE_RGUI, "MetaRight"},
};

// Places named by rule: letters, digits, function keys and the keypad's digits, each a
// run of scancodes.
struct Run {
    SDL_Scancode first;
    int count;
    const char* prefix;
    // As a letter it is counted up along the run: the third entry of the "Key" run has 'A' + 2, so
    // "KeyC". As 0 the position is written as a number, so the fifth entry of the "F" run is "F5".
    char firstName;  // the first one's name after the prefix; 0: a number from 1 on
};
// A run needs scancodes that follow one another. SDL puts 0 after 9, so the digit 0 is a run of
// its own, and the keypad's 0 stands in kPlaces.
constexpr Run kRuns[] = {
    {SDL_SCANCODE_A, 26, "Key", 'A'},     {SDL_SCANCODE_1, 9, "Digit", '1'}, {SDL_SCANCODE_0, 1, "Digit", '0'},
    {SDL_SCANCODE_F1, 12, "F", 0},        {SDL_SCANCODE_KP_1, 9, "Numpad", '1'},
};

// Every place's name, made once, by scancode.
const std::vector<std::string>& PlaceNames() {
    // Built at the first call and never changed after, so the pointers ScancodeCode takes from
    // these strings stay good while the program runs.
    static const std::vector<std::string> names = [] {
        // An entry left empty means a place without a name; SDL_SCANCODE_UNKNOWN, which is 0, is
        // one of them, and ScancodeCode answers null for it.
        std::vector<std::string> all(SDL_NUM_SCANCODES);
        for (const Place& place : kPlaces) all[place.scancode] = place.code;
        for (const Run& run : kRuns)
            for (int i = 0; i < run.count; i++)
                all[run.first + i] = run.prefix + (run.firstName ? std::string(1, char(run.firstName + i))
                                                                 : std::to_string(i + 1));
        return all;
    }();
    return names;
}

// The names of the buttons a key can be bound to, in DefaultBindings' order.
std::string BoundButtonNames() {
    std::string names;
    for (const Binding& binding : DefaultBindings()) {
        if (!names.empty()) names += ' ';
        names += script::ButtonName(binding.button);
    }
    return names;
}

// The place of a game controller button.
std::optional<host::PadPlace> PadPlaceOf(SDL_GameControllerButton button) {
    using host::PadPlace;
    // SDL names the four face buttons by letter, the table by where they sit. Left is thus the
    // face button X, while the D-pad's left is LeftArrow. Buttons not listed, such as paddles,
    // have no place and end up as no button and as the role Other.
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return PadPlace::Bottom;
        case SDL_CONTROLLER_BUTTON_B: return PadPlace::Right;
        case SDL_CONTROLLER_BUTTON_X: return PadPlace::Left;
        case SDL_CONTROLLER_BUTTON_Y: return PadPlace::Top;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadPlace::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadPlace::RightShoulder;
        case SDL_CONTROLLER_BUTTON_BACK: return PadPlace::Back;
        case SDL_CONTROLLER_BUTTON_START: return PadPlace::Start;
        case SDL_CONTROLLER_BUTTON_GUIDE: return PadPlace::Guide;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadPlace::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadPlace::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadPlace::LeftArrow;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadPlace::RightArrow;
        default: return std::nullopt;
    }
}

}  // namespace

const char* ScancodeCode(SDL_Scancode code) {
    // The range is checked first because the code is used as an index; KeysHeld and the event
    // handlers pass on what SDL gives them without a check of their own.
    if (code < 0 || code >= SDL_NUM_SCANCODES || PlaceNames()[code].empty()) return nullptr;
    return PlaceNames()[code].c_str();
}

SDL_Scancode CodeScancode(const std::string& code) {
    const std::vector<std::string>& names = PlaceNames();
    auto it = std::find(names.begin(), names.end(), code);
    // An empty code would match the first unnamed entry, so it is turned into SDL_SCANCODE_UNKNOWN
    // explicitly.
    return it == names.end() || code.empty() ? SDL_SCANCODE_UNKNOWN : SDL_Scancode(it - names.begin());
}

bool ApplyBindings(const std::map<std::string, std::string>& changes, Bindings* bindings, std::string* error) {
    // The changes go into a copy that replaces *bindings only after the last one has passed, so an
    // error halfway leaves no half-changed layout. PlayerBindings counts on this to keep the
    // standard keys.
    Bindings result = *bindings;
    for (const auto& [name, value] : changes) {
        uint32_t bit = script::ButtonBit(name);
        auto it = std::find_if(result.begin(), result.end(), [&](const Binding& b) { return b.button == bit; });
        // An unknown name gives bit 0, which is refused whatever the search found; a known button
        // that has no entry in the bindings is refused too.
        if (bit == 0 || it == result.end()) {
            *error = "no button " + name + " to bind (" + BoundButtonNames() + ")";
            return false;
        }
        std::vector<std::string> codes;
        size_t start = 0;
        // One pass a key. For "Z, Space" the first comma is at 1, giving "Z" and then start 2, and
        // the rest gives "Space" and ends the loop. An empty value or a comma at the end ("Z,")
        // still makes a pass with an empty key, which is an error.
        while (start <= value.size()) {
            size_t comma = value.find(',', start);
            std::string key =
                settings::Trimmed(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            // A name SDL does not know becomes SDL_SCANCODE_UNKNOWN and so null. A key SDL knows
            // but the tables above do not, such as F13, is null as well and refused in the same
            // way.
            const char* code = ScancodeCode(SDL_GetScancodeFromName(key.c_str()));
            if (key.empty() || !code) {
                *error = "no key \"" + key + "\" for " + name + " (SDL's key names: Z, Space, Return, Left...)";
                return false;
            }
            codes.push_back(code);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // The list replaces the button's earlier keys, it does not add to them: a standard key
        // that is to stay must be listed again.
        it->codes = codes;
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

std::string LayoutName(const std::string& code) {
    const SDL_Scancode scancode = CodeScancode(code);
    // Goes from the place to the key the current layout has there, then to its label. Where the
    // layout gives no label, SDL's name of the place serves, and for a code without a scancode the
    // code itself comes back.
    std::string name = SDL_GetKeyName(SDL_GetKeyFromScancode(scancode));
    if (name.empty()) name = SDL_GetScancodeName(scancode);
    return name.empty() ? code : name;
}

uint32_t KeyButton(const Bindings& bindings, SDL_Scancode code) {
    const char* place = ScancodeCode(code);
    return place ? host::KeyButton(bindings, place) : 0;
}

uint32_t PadButton(SDL_GameControllerButton button) {
    auto place = PadPlaceOf(button);
    const host::PadEntry* pad = place ? host::FindPad(*place) : nullptr;
    return pad ? pad->button : 0;
}

// The index in the state is the scancode. Buttons are joined with OR, so a button with two keys
// bound stays held until both are up.
uint32_t KeysHeld(const Bindings& bindings, const Uint8* state, int count) {
    uint32_t buttons = 0;
    for (int code = 0; code < count; code++)
        if (state[code]) buttons |= KeyButton(bindings, SDL_Scancode(code));
    return buttons;
}

uint32_t AltEnterButtons(const Bindings& bindings, const Uint8* state) {
    if (!state[SDL_SCANCODE_LALT] && !state[SDL_SCANCODE_RALT]) return 0;
    uint32_t buttons = 0;
    for (const host::KeyEntry& entry : host::KeyTable()) {
        const SDL_Scancode code = CodeScancode(entry.code);
        // The keys come from the shell's table, not from a fixed Enter. What is returned is the
        // console buttons bound to such a key, so one bound to nothing adds nothing.
        if (entry.job == host::KeyJob::Fullscreen && entry.modifier == host::Modifier::Alt && state[code])
            buttons |= KeyButton(bindings, code);
    }
    return buttons;
}

host::Key ShellKey(SDL_Scancode code) {
    const char* place = ScancodeCode(code);
    return place ? host::ShellKey(place, host::kInWindow) : host::Key::Other;
}

host::PadButton ShellPadButton(SDL_GameControllerButton button) {
    auto place = PadPlaceOf(button);
    const host::PadEntry* pad = place ? host::FindPad(*place) : nullptr;
    return pad ? pad->role : host::PadButton::Other;
}

// Gathers the press in the table's terms and leaves the decision to host::KeyDown. A key without a
// place still goes there, with an empty code, since its label alone may matter.
KeyAction KeyDown(const Bindings& bindings, SDL_Scancode code, SDL_Keycode sym, Uint16 mod, bool repeat) {
    const char* place = ScancodeCode(code);
    const std::string label = SDL_GetKeyName(sym);  // SDL's buffer: copied before the next call
    const host::KeyPress press{.code = place ? place : "",
                               .label = label,
                               .ctrl = (mod & KMOD_CTRL) != 0,
                               .alt = (mod & KMOD_ALT) != 0,
                               .repeat = repeat};
    return host::KeyDown(bindings, press, host::kInWindow);
}

//----------------------------------------------------------------------------------
// The devices.

namespace {

void AddPad(Input& input, int deviceIndex) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A device index can change as pads come and go, the instance id stays with the pad. Comparing
    // ids keeps a pad announced twice from being listed twice: SDL counts the opens, and RemovePad
    // closes just once.
    for (SDL_GameController* pad : input.pads)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return;
    if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) input.pads.push_back(pad);
    else Report("controller", "cannot open %s (%s)", SDL_GameControllerNameForIndex(deviceIndex), SDL_GetError());
}

void RemovePad(Input& input, SDL_JoystickID id) {
    for (size_t i = 0; i < input.pads.size(); i++) {
        // The id of a removed pad is an instance id, unlike the device index AddPad gets. A pad
        // that was never opened matches nothing, and the list stays as it is.
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(input.pads[i])) == id) {
            SDL_GameControllerClose(input.pads[i]);
            input.pads.erase(input.pads.begin() + long(i));
            break;
        }
    }
}

void ReadPads(const Input& input, Held& held) {
    // Built anew from all open pads at each call: a button held on two pads stays held when one
    // lets go, and a pad taken out of the list no longer counts.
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

// A key went down or up: true for the press of a key that was down before the window
// had the keyboard, now repeating, which is not the player's.
bool StaleKeyEvent(Input& input, SDL_Window* window, const SDL_KeyboardEvent& key) {
    const bool press = key.type == SDL_KEYDOWN;
    // The cheap tests come first, so the window system is asked only while stale keys are left. A
    // repeat SDL itself marks follows a press it has already reported, so it is passed over.
    // Releases do go through IsStalePress, which returns false for them but drops the keys that
    // have come up. With Enter stale and alone down, its press is stale; with Z down too, it
    // counts as the player's.
    const bool stale = input.stale.keys.any() && !(press && key.repeat) &&
                       IsStalePress(input.stale, WindowSystemKeysDown(window), press);
    // Comes after IsStalePress, which may have dropped the last stale key; the window system's
    // events are then switched off again.
    WatchWindowSystem(input.stale);
    return stale;
}

void ReadKeys(const Input& input, Held& held) {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    UpdateKeys(held, KeysHeld(input.bindings, state, count));
    // Uses the same state as the line before, so an Enter taken in with Alt is swallowed in the
    // same step, before the caller can publish it.
    SwallowKeys(held, AltEnterButtons(input.bindings, state));
}

}  // namespace

void OpenControllers(Input& input) {
    input.controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!input.controllers) Report("controller", "no game controllers (%s); keyboard only", SDL_GetError());
}

// Closes the pads and empties the list, so no closed handle is left for ReadPads and a second call
// does nothing. The subsystem and the controllers flag are not touched.
void CloseControllers(Input& input) {
    for (SDL_GameController* pad : input.pads) SDL_GameControllerClose(pad);
    input.pads.clear();
}

void TookKeyboard(Input& input, host::Shell& shell, SDL_Window* window) {
    // What SDL knows to be held is read first, so that KeyboardTaken works on the present state.
    // The window system's keys, taken next, cover those SDL has not heard of yet.
    ReadKeys(input, shell.held);
    host::KeyboardTaken(shell);
    TakeKeyboard(input.stale, WindowSystemKeysDown(window));
    // Needs the stale keys just taken: they decide whether the window system's events are switched
    // on, and with them the key releases that clear those keys.
    WatchWindowSystem(input.stale);
}

Taken TakeInputEvent(Input& input, Held& held, SDL_Window* window, const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            ReadKeys(input, held);
            const bool stale = StaleKeyEvent(input, window, event.key);
            // The button was taken in as held by ReadKeys above, so it has to be swallowed here,
            // before the caller publishes.
            if (stale) SwallowKeys(held, KeyButton(input.bindings, event.key.keysym.scancode));
            return {.held = true, .stale = stale};
        }
        case SDL_SYSWMEVENT:  // a stale key let go, which SDL does not report
            WindowSystemEvent(input.stale, event.syswm.msg);
            WatchWindowSystem(input.stale);
            return {};
        case SDL_CONTROLLERDEVICEADDED:
            AddPad(input, event.cdevice.which);
            return {};
        case SDL_CONTROLLERDEVICEREMOVED:
            RemovePad(input, event.cdevice.which);
            // The pad is out of the list by now, so this reading drops whatever it still held;
            // read before RemovePad, its buttons could stay held.
            ReadPads(input, held);
            return {.held = true};
        case SDL_CONTROLLERBUTTONDOWN:
            ReadPads(input, held);
            // Taken from the event and not from the state, which may be ahead of it; a pad button
            // without a console button gives 0.
            return {.held = true, .pressed = PadButton(SDL_GameControllerButton(event.cbutton.button))};
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            // A stick's motion and a button's release need no details from the event: the whole
            // state of the pads is read again.
            ReadPads(input, held);
            return {.held = true};
        default:
            return {};
    }
}

}  // namespace console::window
