// SPDX-License-Identifier: GPL-2.0-or-later
// The window's hint and key help (see window_help.h). Rests on the texts of the key
// table (key_texts.h), the bindings' layout names and the player's home folder
// (user_folders.h).
#include "host/window_help.h"

#include "host/key_texts.h"
#include "host/user_folders.h"
#include "messages.h"
#include "pspctrl.h"

namespace console::window {
namespace {

// The keys of a console button, as the player's keyboard labels them.
std::string KeysOf(const Bindings& bindings, uint32_t button) {
    std::string names;
    for (const Binding& binding : bindings)
        if (binding.button == button)
            for (const std::string& code : binding.codes) {
                if (!names.empty()) names += '/';
                names += LayoutName(code);
            }
    return names;
}

// A path with "~" for the home folder, as the player knows it.
std::string ShortPath(const std::string& path) {
    const std::string home = host::HomeFolder();
    if (home.size() > 1 && path.rfind(home + "/", 0) == 0) return std::string("~").append(path, home.size());
    return path;
}

// The keys that matter, as the player's keyboard labels them.
std::string Hint(const Bindings& bindings) {
    return KeysOf(bindings, PSP_CTRL_START) + ": start  " + KeysOf(bindings, PSP_CTRL_CROSS) + ": set the pin  " +
           KeysOf(bindings, PSP_CTRL_UP) + ": lift  " +
           KeysOf(bindings, PSP_CTRL_LEFT) + "/" + KeysOf(bindings, PSP_CTRL_RIGHT) + ": choose  F1: keys";
}

}  // namespace

void PostHintOnce(const Bindings& bindings, settings::Settings& now) {
    if (now.hintShown) return;
    messages::Post(Hint(bindings));
    now.hintShown = true;
}

std::vector<std::string> HelpLines(const Bindings& bindings, const std::string& settingsPath) {
    std::vector<std::string> lines = host::HelpKeyLines(bindings, LayoutName, host::kInWindow);
    lines.push_back("Keys and more are set in the settings file:");
    lines.push_back("  " + (settingsPath.empty() ? std::string("(no home folder)") : ShortPath(settingsPath)));
    return lines;
}

}  // namespace console::window
