// SPDX-License-Identifier: GPL-2.0-or-later
// The player's folders on the desktop: home, the configuration folder and the pictures
// folder, found the way the freedesktop.org base and user directories say. Each is an
// absolute path, or empty when there is none: a relative name in the environment is
// taken for no name at all (the game's working directory is its data folder, which is
// not the player's).
#pragma once
#include <string>

namespace console::host {

// $HOME when absolute, else the home folder the user database gives.
std::string HomeFolder();
// $XDG_CONFIG_HOME when absolute, else HomeFolder()/.config.
std::string ConfigFolder();
// $XDG_PICTURES_DIR, else the pictures folder of the desktop's user-dirs.dirs (in
// ConfigFolder()), else HomeFolder(): where the player's screenshots go.
std::string PicturesFolder();

}  // namespace console::host
