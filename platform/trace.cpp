// SPDX-License-Identifier: GPL-2.0-or-later
// The trace's lines: the console's events, one a line, each beginning with the event's
// name and the vertical-blank count at that moment (the capture writes them out). The
// count is the trace's own, handed down by the devices' hub at each blank.
#include <atomic>
#include <cstdio>
#include <string>

#include "capture.h"
#include "console.h"
#include "devices.h"

namespace console {
namespace {
// Read by whichever thread traces, written at the blanks under the kernel's lock.
std::atomic<uint64_t> gBlank{0};
}  // namespace

namespace trace {

void Boot() { gBlank.store(0, std::memory_order_relaxed); }

void OnVblank(uint64_t vblank) {
    gBlank.store(vblank, std::memory_order_relaxed);
    Trace("vblank");
}

}  // namespace trace

bool TraceEnabled() { return capture::Tracing(); }

// Formatted in place: a trace of every sprite costs no allocation a line.
void Trace(const char* event, const char* format, ...) {
    if (!capture::Tracing()) return;
    char line[512];
    int length = std::snprintf(line, sizeof line, "%s %llu", event, (unsigned long long)gBlank.load(std::memory_order_relaxed));
    if (format && length > 0 && size_t(length) + 1 < sizeof line) {
        line[length++] = ' ';
        va_list args;
        va_start(args, format);
        va_list again;
        va_copy(again, args);
        int more = std::vsnprintf(line + length, sizeof line - size_t(length), format, args);
        if (more >= 0 && size_t(length + more) >= sizeof line) {
            // A long line (debug-screen text): formatted whole on the heap.
            std::string longer(line, size_t(length));
            longer.resize(size_t(length + more) + 1);
            std::vsnprintf(longer.data() + length, size_t(more) + 1, format, again);
            va_end(again);
            va_end(args);
            capture::TraceLine(longer.data(), size_t(length + more));
            return;
        }
        va_end(again);
        va_end(args);
        if (more > 0) length += more;
    }
    if (length > 0) capture::TraceLine(line, size_t(length));
}

std::string CEscape(const char* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20 || c >= 0x7f) {  // three octal digits: never ambiguous
                    out += '\\';
                    out += char('0' + (c >> 6));
                    out += char('0' + ((c >> 3) & 7));
                    out += char('0' + (c & 7));
                } else {
                    out += char(c);
                }
        }
    }
    return out;
}

}  // namespace console
