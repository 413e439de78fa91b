// SPDX-License-Identifier: GPL-2.0-or-later
// The player's screenshots (see screenshot.h): encoded by the capture's PNG writer,
// written under a scratch name, then given the first free number.
#include "host/screenshot.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "capture.h"
#include "pspdisplay.h"
#include "whole_file.h"

namespace console::host {
namespace {
// Encodes the picture in memory, has it written under a scratch name, then tries the numbers from
// 0001 up until one can be claimed. Until a number is being tried, errors name the 0001 path.
constexpr int kMaxScreenshots = 9999;
}  // namespace

std::string SaveScreenshot(const std::string& folder, const uint32_t* picture, std::string* error) {
    std::vector<uint8_t> png;
    std::string reason;
    std::string first = folder + "/tumblerwerk-0001.png";
    if (!capture::EncodePng(picture, PSP_SCREEN_WIDTH, PSP_SCREEN_HEIGHT, PSP_SCREEN_WIDTH, &png, &reason)) {
        *error = first + ": " + reason;
        return "";
    }
    std::string scratch = wholefile::WriteScratch(first, png, &reason);
    if (scratch.empty()) {
        *error = first + ": " + reason;
        return "";
    }
    for (int number = 1; number <= kMaxScreenshots; number++) {
        char name[32];
        std::snprintf(name, sizeof name, "tumblerwerk-%04d.png", number);
        std::string path = folder + "/" + name;
        // Claiming the name is itself the test whether it is free, so no gap lies between a check
        // and the naming. EEXIST moves on to the next number, which also fills gaps: with 0001 and
        // 0003 there, 0002 is taken. Any other error ends the search.
        int err = wholefile::ClaimName(scratch, path);
        if (err == 0) return path;
        if (err != EEXIST) {
            ::unlink(scratch.c_str());
            *error = path + ": " + std::strerror(err);
            return "";
        }
    }
    ::unlink(scratch.c_str());
    *error = folder + " already holds " + std::to_string(kMaxScreenshots) + " screenshots";
    return "";
}

}  // namespace console::host
