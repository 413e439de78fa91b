// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the manual page's KEYS and SETTINGS sections, made from the game's one key
// table and its one table of settings, to standard output; the build puts them into
// tumblerwerk.6 (manual.cmake).
#include <cstdio>

#include "host/key_texts.h"
#include "host/setting_table.h"

int main() {
    const std::string text = console::host::ManualKeys() + console::host::ManualSettings();
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
