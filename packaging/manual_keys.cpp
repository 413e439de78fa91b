// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the manual page's KEYS section, made from the game's one key table, to
// standard output; the build puts it into tumblerwerk.6 (manual.cmake).
#include <cstdio>

#include "host/key_texts.h"

int main() {
    const std::string keys = console::host::ManualKeys();
    return std::fwrite(keys.data(), 1, keys.size(), stdout) == keys.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
