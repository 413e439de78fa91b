// SPDX-License-Identifier: GPL-2.0-or-later
// The window's hint and key help (see window_help.h). Rests on the bindings' layout
// names and the player's home folder (user_folders.h).
#include "host/window_help.h"

#include "host/user_folders.h"
#include "messages.h"
#include "pspctrl.h"

namespace console::window {
namespace {

// The keys of a console button, as the player's keyboard labels them.
std::string KeysOf(const Bindings& bindings, uint32_t button) {
    for (const Binding& binding : bindings)
        if (binding.button == button) return LayoutNames(binding);
    return "";
}

// A path with "~" for the home folder, as the player knows it.
std::string ShortPath(const std::string& path) {
    const std::string home = host::HomeFolder();
    if (home.size() > 1 && path.rfind(home + "/", 0) == 0) return std::string("~").append(path, home.size());
    return path;
}

// The keys that matter, as the player's keyboard labels them.
std::string Hint(const Bindings& bindings) {
    return KeysOf(bindings, PSP_CTRL_CROSS) + ": set the pin  " + KeysOf(bindings, PSP_CTRL_UP) + ": lift  " +
           KeysOf(bindings, PSP_CTRL_LEFT) + "/" + KeysOf(bindings, PSP_CTRL_RIGHT) + ": choose  F1: keys";
}

}  // namespace

void PostHintOnce(const Bindings& bindings, settings::Settings& now) {
    if (now.hintShown) return;
    messages::Post(Hint(bindings));
    now.hintShown = true;
}

std::vector<std::string> HelpLines(const Bindings& bindings, const std::string& settingsPath) {
    auto line = [&](const char* what, uint32_t button) {
        std::string text = what;
        text.resize(10, ' ');
        return text + KeysOf(bindings, button);
    };
    std::string dpad = KeysOf(bindings, PSP_CTRL_UP) + " " + KeysOf(bindings, PSP_CTRL_DOWN) + " " +
                       KeysOf(bindings, PSP_CTRL_LEFT) + " " + KeysOf(bindings, PSP_CTRL_RIGHT);
    return {
        "Keys",
        std::string("D-pad     ") + dpad,
        line("Cross", PSP_CTRL_CROSS),
        line("Circle", PSP_CTRL_CIRCLE),
        line("Square", PSP_CTRL_SQUARE),
        line("Triangle", PSP_CTRL_TRIANGLE),
        line("Start", PSP_CTRL_START),
        line("Select", PSP_CTRL_SELECT),
        line("L, R", PSP_CTRL_LTRIGGER) + ", " + KeysOf(bindings, PSP_CTRL_RTRIGGER),
        "",
        "Esc: quit   Ctrl+R: play again   F1: this help",
        "F11: full screen   F12: screenshot",
        "M: mute   - +: volume (keypad too)",
        "Keys and more are set in the settings file:",
        "  " + (settingsPath.empty() ? std::string("(no home folder)") : ShortPath(settingsPath)),
    };
}

}  // namespace console::window
