// SPDX-License-Identifier: GPL-2.0-or-later
// The console's one-line reports: on standard error, and kept as a message for a
// player's window or page to show over the picture.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "console.h"
#include "messages.h"

namespace console {

void Report(const char* subsystem, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string line = std::string(subsystem) + ": " + text;
    std::fprintf(stderr, "%s\n", line.c_str());
    messages::Post(line);
}

}  // namespace console
