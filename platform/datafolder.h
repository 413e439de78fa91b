// SPDX-License-Identifier: GPL-2.0-or-later
// The game's data folder: where its asset files are, which the start-up makes the
// working directory. In the build tree the assets lie beside the executable; installed,
// the executable is in bin/ and the assets in share/tumblerwerk/ beside it, or (as a
// distribution's games are laid out) in games/ and share/games/tumblerwerk/.
#pragma once
#include <string>

namespace console {

// The folder of the running executable, without a final '/': from the system's record
// of the running file, or else from argv0 (cut to 1024 characters); empty when neither
// names a folder.
std::string ExecutableFolder(const char* argv0);

struct DataFolder {
    std::string path;      // the folder to play from
    bool found = false;    // it holds at least one of the data files
    std::string searched;  // the folders looked in, for a report when nothing was found
};

// Picks the data folder for an executable in exeFolder: that folder itself when it
// holds any of `files` (names separated by ':'), else the first of the `installed`
// folders (':'-separated, each taken relative to it unless absolute) that holds any.
// Without any, the executable's folder is the answer and `found` is false. With no
// files to look for, the executable's folder is the answer.
DataFolder FindDataFolder(const std::string& exeFolder, const std::string& installed, const std::string& files);

}  // namespace console
