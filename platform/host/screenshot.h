// SPDX-License-Identifier: GPL-2.0-or-later
// The player's screenshots (F12 in the window): numbered PNG files in the pictures
// folder (user_folders.h), each named only once it is whole.
#pragma once
#include <cstdint>
#include <string>

namespace console::host {

// Saves a packed 480 x 272 picture in folder as the next free "tumblerwerk-NNNN.png"
// (0001 to 9999), named only once it is whole; returns its path, or "" with the reason
// ("PATH: reason") in *error and nothing left behind.
std::string SaveScreenshot(const std::string& folder, const uint32_t* picture, std::string* error);

}  // namespace console::host
