// SPDX-License-Identifier: GPL-2.0-or-later
// The player's folders (see user_folders.h).
#include "host/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace console::host {
namespace {

// The pictures folder a user-dirs.dirs text names (XDG_PICTURES_DIR="$HOME/Pictures"
// or an absolute path), $HOME replaced by home; empty when it names none.
std::string PicturesFromUserDirs(const std::string& text, const std::string& home) {
    std::string found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        line.erase(0, first);
        const std::string key = "XDG_PICTURES_DIR=\"";
        if (line.rfind(key, 0) != 0) continue;
        size_t close = line.find('"', key.size());
        if (close == std::string::npos) continue;
        std::string value = line.substr(key.size(), close - key.size());
        if (value.rfind("$HOME/", 0) == 0 && !home.empty()) value = home + value.substr(5);
        else if (value == "$HOME" && !home.empty()) value = home;
        else if (value.empty() || value[0] != '/') continue;  // only $HOME/... or absolute
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        found = value;  // the last line for the name counts, as in a shell
    }
    return found;
}

}  // namespace

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir == '/') return user->pw_dir;
    return "";
}

std::string ConfigFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;  // relative: ignored
    std::string home = HomeFolder();
    return home.empty() ? "" : home + "/.config";
}

std::string PicturesFolder() {
    if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures && *pictures) return pictures;
    const std::string home = HomeFolder();
    if (std::string config = ConfigFolder(); !config.empty()) {
        std::ifstream in(config + "/user-dirs.dirs");
        std::stringstream text;
        if (in) text << in.rdbuf();
        std::string folder = PicturesFromUserDirs(text.str(), home);
        if (!folder.empty()) return folder;
    }
    return home;
}

}  // namespace console::host
