// F12's snapshots: the picture on show saved as the next free "tumblerwerk-NNNN.png"
// in the player's pictures folder. Rests on the graphics module's PNG writer.
#pragma once
#include <cstdint>
#include <string>

namespace console::window {

// The folder snapshots go to: $XDG_PICTURES_DIR, else $HOME, else the home folder the
// user database gives; empty when there is none. Never the working directory: that is
// the game's data folder, which an installed game does not own.
std::string SnapshotFolder();

// Claims the next free name "tumblerwerk-0001.png", "-0002", ... in folder by creating
// it empty (so two snapshots never share a name) and returns its path; empty, with
// the reason in *error, when no name could be claimed.
std::string ClaimSnapshotName(const std::string& folder, std::string* error);

// Saves a packed 480 x 272 picture as the next snapshot and says where on stderr.
void SaveSnapshot(const uint32_t* picture);

}  // namespace console::window
