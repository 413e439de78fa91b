// SPDX-License-Identifier: GPL-2.0-or-later
// The keys and pad buttons of every port, and what a key pressed does (see keys.h).
// Rests on the console's button bits, the shell's keys and the volume's step.
#include "host/keys.h"

#include <algorithm>
#include <cctype>

#include "host/settings.h"
#include "pspctrl.h"

namespace console::host {
namespace {

using enum KeyJob;
using enum Modifier;

// One line a key. A new key is one line here: the window, the page, the F1 help, the
// keys line, the touch pad and the manual page all read it.
constexpr KeyEntry kKeys[] = {
    {Button, PSP_CTRL_UP, "ArrowUp", "Up", None, kInBoth, false},
    {Button, PSP_CTRL_DOWN, "ArrowDown", "Down", None, kInBoth, false},
    {Button, PSP_CTRL_LEFT, "ArrowLeft", "Left", None, kInBoth, false},
    {Button, PSP_CTRL_RIGHT, "ArrowRight", "Right", None, kInBoth, false},
    {Button, PSP_CTRL_CROSS, "KeyZ", "Z", None, kInBoth, false},
    {Button, PSP_CTRL_CIRCLE, "KeyX", "X", None, kInBoth, false},
    {Button, PSP_CTRL_SQUARE, "KeyA", "A", None, kInBoth, false},
    {Button, PSP_CTRL_TRIANGLE, "KeyS", "S", None, kInBoth, false},
    {Button, PSP_CTRL_START, "Enter", "Enter", None, kInBoth, false},
    {Button, PSP_CTRL_START, "NumpadEnter", nullptr, None, kInBoth, false},
    {Button, PSP_CTRL_SELECT, "Backspace", "Backspace", None, kInBoth, false},
    {Button, PSP_CTRL_LTRIGGER, "KeyQ", "Q", None, kInBoth, false},
    {Button, PSP_CTRL_RTRIGGER, "KeyW", "W", None, kInBoth, false},
    {Leave, 0, "Escape", "Esc", None, kInBoth, false},
    {Confirm, 0, "Enter", "Enter", None, kInBoth, false},
    {Confirm, 0, "NumpadEnter", nullptr, None, kInBoth, false},
    {KeyJob::PlayAgain, 0, "KeyR", "R", Ctrl, kInWindow, false},
    {Help, 0, "F1", "F1", None, kInWindow, false},
    {Settings, 0, "F2", "F2", None, kInBoth, false},
    {Fullscreen, 0, "F11", "F11", None, kInBoth, false},
    {Fullscreen, 0, "Enter", "Enter", Alt, kInBoth, false},
    {Fullscreen, 0, "NumpadEnter", nullptr, Alt, kInBoth, false},
    {Screenshot, 0, "F12", "F12", None, kInBoth, false},
    {Mute, 0, "KeyM", "M", None, kInBoth, true},
    {VolumeDown, 0, "Minus", "-", None, kInBoth, true},
    {VolumeDown, 0, "NumpadSubtract", nullptr, None, kInBoth, false},
    {VolumeUp, 0, "Equal", "+", None, kInBoth, true},
    {VolumeUp, 0, "NumpadAdd", nullptr, None, kInBoth, false},
    {Pause, 0, "KeyP", "P", None, kInBoth, false},
    {Pause, 0, "Pause", "Pause", None, kInBoth, false},
    {Step, 0, "Period", ".", None, kInBoth, false},
    {SlowerSpeed, 0, "BracketLeft", "[", None, kInBoth, false},
    {FasterSpeed, 0, "BracketRight", "]", None, kInBoth, false},
};

// A row serves two readers: the console button is for the game, the role for the shell's own
// screens. The same press can mean both, as the bottom button is CROSS and Confirm. Guide has
// button 0, so it matches no row of ConsoleButtons and reaches the manual through its role Home
// alone.
constexpr PadEntry kPads[] = {
    {PadPlace::Bottom, PSP_CTRL_CROSS, PadButton::Confirm, "A (bottom)"},
    {PadPlace::Right, PSP_CTRL_CIRCLE, PadButton::Back, "B (right)"},
    {PadPlace::Left, PSP_CTRL_SQUARE, PadButton::Settings, "X (left)"},
    {PadPlace::Top, PSP_CTRL_TRIANGLE, PadButton::PlayAgain, "Y (top)"},
    {PadPlace::LeftShoulder, PSP_CTRL_LTRIGGER, PadButton::Other, "left shoulder"},
    {PadPlace::RightShoulder, PSP_CTRL_RTRIGGER, PadButton::Other, "right shoulder"},
    {PadPlace::Back, PSP_CTRL_SELECT, PadButton::Other, "Back"},
    {PadPlace::Start, PSP_CTRL_START, PadButton::Confirm, "Start"},
    {PadPlace::Guide, 0, PadButton::Home, "Guide"},
    {PadPlace::Up, PSP_CTRL_UP, PadButton::Other, "D-pad up"},
    {PadPlace::Down, PSP_CTRL_DOWN, PadButton::Other, "D-pad down"},
    {PadPlace::LeftArrow, PSP_CTRL_LEFT, PadButton::Other, "D-pad left"},
    {PadPlace::RightArrow, PSP_CTRL_RIGHT, PadButton::Other, "D-pad right"},
};

// DefaultBindings makes one binding for each row, and the help, the touch pad and the manual
// follow this order. A button added to the key table also needs a row here, or its keys are never
// bound by default.
constexpr ButtonNames kButtonNames[] = {
    {PSP_CTRL_UP, "Up", "\u25b2"},
    {PSP_CTRL_DOWN, "Down", "\u25bc"},
    {PSP_CTRL_LEFT, "Left", "\u25c0"},
    {PSP_CTRL_RIGHT, "Right", "\u25b6"},
    {PSP_CTRL_CROSS, "Cross", "\u2715"},
    {PSP_CTRL_CIRCLE, "Circle", "\u25cb"},
    {PSP_CTRL_SQUARE, "Square", "\u25a1"},
    {PSP_CTRL_TRIANGLE, "Triangle", "\u25b3"},
    {PSP_CTRL_START, "Start", "START"},
    {PSP_CTRL_SELECT, "Select", "SELECT"},
    {PSP_CTRL_LTRIGGER, "L", "L"},
    {PSP_CTRL_RTRIGGER, "R", "R"},
};

// A label as the player's layout prints it against the table's: letters in either
// case, and "=" for "+" (US keys hold "+" on "=").
bool SameLabel(const char* ours, std::string_view theirs) {
    // A row without a label can never be found by label.
    if (!ours) return false;
    const std::string_view want = ours;
    if (want == "+" && theirs == "=") return true;
    // Both ends are given, so labels of different length are unequal: "M" matches "m" but not
    // "Menu". The casts matter because toupper is undefined for a negative char, which a byte of a
    // UTF-8 label can be.
    return std::equal(want.begin(), want.end(), theirs.begin(), theirs.end(),
                      [](char a, char b) { return std::toupper((unsigned char)a) == std::toupper((unsigned char)b); });
}

// A row marked byLabel ignores the key's place, and any other row ignores its label. On a French
// keyboard the key that prints M sits at the place "Semicolon" and still matches Mute, while "["
// is the place BracketLeft whatever is printed there. Modifiers are not looked at here.
bool Matches(const KeyEntry& entry, const KeyPress& press, uint8_t port) {
    if (!(entry.ports & port)) return false;
    return entry.byLabel ? SameLabel(entry.label, press.label) : press.code == entry.code;
}

// The first entry of one of `jobs` that the key pressed matches, or null.
const KeyEntry* Find(const KeyPress& press, uint8_t port, std::initializer_list<KeyJob> jobs) {
    // Only Alt is demanded: plain Enter does not match the full-screen row, Alt+Enter does. Rows
    // without a modifier also match while one is held. The one Ctrl row, play again, is not sought
    // through here; KeyDown hands Ctrl on in its action instead.
    for (const KeyEntry& entry : kKeys)
        if (std::find(jobs.begin(), jobs.end(), entry.job) != jobs.end() && Matches(entry, press, port) &&
            (entry.modifier != Alt || press.alt))
            return &entry;
    return nullptr;
}

}  // namespace

// The three spans look into constant tables that last as long as the program, so they and the
// pointers taken from them stay valid.
std::span<const KeyEntry> KeyTable() { return kKeys; }
std::span<const PadEntry> PadTable() { return kPads; }
std::span<const ButtonNames> ConsoleButtons() { return kButtonNames; }

// Null when the table has no row for the place.
const PadEntry* FindPad(PadPlace place) {
    for (const PadEntry& pad : kPads)
        if (pad.place == place) return &pad;
    return nullptr;
}

// Keypad twins are bound like any other key: START gets both Enter and NumpadEnter, and the texts
// leave the second out. A button without keys still gets a binding, with an empty list.
Bindings DefaultBindings() {
    Bindings bindings;
    for (const ButtonNames& names : kButtonNames) {
        Binding binding{names.button, {}};
        for (const KeyEntry& entry : kKeys)
            if (entry.job == Button && entry.button == names.button) binding.codes.push_back(entry.code);
        bindings.push_back(binding);
    }
    return bindings;
}

// A key bound to several buttons gives all their bits together, and an unbound one gives 0, which
// KeyDown reads as free for the port's own jobs.
uint32_t KeyButton(const Bindings& bindings, std::string_view code) {
    uint32_t buttons = 0;
    for (const Binding& binding : bindings)
        if (std::find(binding.codes.begin(), binding.codes.end(), code) != binding.codes.end())
            buttons |= binding.button;
    return buttons;
}

// Goes by place alone and looks at no modifier: KeyR means play again here even without Ctrl,
// which KeyDown reports apart.
Key ShellKey(std::string_view code, uint8_t port) {
    for (const KeyEntry& entry : kKeys) {
        if (!(entry.ports & port) || code != entry.code) continue;
        // A row whose job means nothing to the shell does not end the search. Enter first meets
        // its row for START, goes on, and becomes Key::Enter at the row for Confirm.
        switch (entry.job) {
            case Confirm: return Key::Enter;
            case Leave: return Key::Escape;
            case KeyJob::PlayAgain: return Key::PlayAgain;
            case Help: return Key::Help;
            case Settings: return Key::Settings;
            default: break;
        }
    }
    return Key::Other;
}

// The order of the checks is the order of precedence: full screen and screenshot first, even on a
// key bound to a console button, then the port's other keys if the key is free, then the shell.
KeyAction KeyDown(const Bindings& bindings, const KeyPress& press, uint8_t port) {
    KeyAction action;
    if (const KeyEntry* own = Find(press, port, {Fullscreen, Screenshot})) {
        // Returns before the action is filled in, so holding F11 does not switch back and forth.
        if (press.repeat) return action;
        action.does = own->job == Fullscreen ? KeyDoes::Fullscreen : KeyDoes::Screenshot;
        // Alt+Enter: this Enter is not the game's, bound or not.
        if (own->modifier == Alt) action.swallow = KeyButton(bindings, press.code);
        return action;
    }
    // Volume and step are looked up before the repeat check because they alone may go on while the
    // key is held; the repeats of other keys end at that check.
    const KeyEntry* volume = Find(press, port, {VolumeDown, VolumeUp});
    const KeyEntry* step = Find(press, port, {Step});
    if (press.repeat && !volume && !step) return action;
    // Filled in for each press that gets this far, also when the branches below choose mute,
    // volume or another job, so the caller has the shell's meaning beside it.
    action.shellKey = ShellKey(press.code, port);
    action.ctrl = press.ctrl;
    // A binding takes a key away from the port's job: with P bound to CIRCLE, pressing it no
    // longer pauses and goes to the shell branch.
    const bool free = KeyButton(bindings, press.code) == 0;  // presses no console button
    if (free && Find(press, port, {Mute})) {
        action.does = KeyDoes::Mute;
    } else if (free && volume) {
        action.does = KeyDoes::Volume;
        // The sign gives the direction: "-" lowers the volume by one step, "+" raises it.
        action.volumeStep = volume->job == VolumeDown ? -settings::kVolumeStep : settings::kVolumeStep;
    } else if (free && Find(press, port, {Pause})) {
        action.does = KeyDoes::Pause;
    } else if (free && step) {
        action.does = KeyDoes::Step;
    } else if (const KeyEntry* speed = free ? Find(press, port, {SlowerSpeed, FasterSpeed}) : nullptr) {
        action.does = KeyDoes::Speed;
        // A direction, not a percentage: "[" gives -1 and "]" gives 1.
        action.speedStep = speed->job == SlowerSpeed ? -1 : 1;
    } else {
        // Takes what is left: Escape, Enter, F1, F2 and R by their shell keys, and bound or
        // unknown keys, for which the shell key is Other unless the table gives them one.
        action.does = KeyDoes::Shell;
    }
    return action;
}

}  // namespace console::host
