// SPDX-License-Identifier: GPL-2.0-or-later
// What the window says of its keys: the first start's hint and the F1 help, with the
// keys as the player's keyboard layout labels them. Plain functions over the bindings
// (window_input.h); the shell draws the lines.
#pragma once
#include <string>
#include <vector>

#include "host/settings.h"
#include "host/window_input.h"

namespace console::window {

// The first start's hint, the keys that matter, posted as a message unless the
// settings say it was shown; from now on they do.
void PostHintOnce(const Bindings& bindings, settings::Settings& now);
// The F1 help: the console's buttons and their keys, the window's own keys, and where
// the settings file is (`settingsPath`; empty: there is no home folder for one).
std::vector<std::string> HelpLines(const Bindings& bindings, const std::string& settingsPath);

}  // namespace console::window
