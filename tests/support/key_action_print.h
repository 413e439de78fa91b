// SPDX-License-Identifier: GPL-2.0-or-later
// A key action (keys.h) in a failed expectation, by its fields.
#pragma once
#include <ostream>

#include "host/keys.h"

namespace console::host {

inline void PrintTo(const KeyAction& action, std::ostream* out) {
    *out << "{does " << int(action.does) << ", shellKey " << int(action.shellKey) << ", ctrl " << action.ctrl
         << ", volumeStep " << action.volumeStep << ", swallow " << action.swallow << "}";
}

}  // namespace console::host
