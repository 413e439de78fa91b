// The trace's lines: the console's events, one a line, each beginning with the event's
// name and the vertical-blank count at that moment (the capture writes them out). Also
// the one-line error reports.
#include <cstdio>
#include <string>

#include "capture.h"
#include "console.h"

namespace console {

bool TraceEnabled() { return capture::Tracing(); }

void Trace(const char* event, const char* format, ...) {
    if (!capture::Tracing()) return;
    char head[64];
    std::snprintf(head, sizeof head, "%s %llu", event, (unsigned long long)VblankCount());
    std::string line = head;
    if (format) {
        line += ' ';
        va_list args;
        va_start(args, format);
        va_list again;
        va_copy(again, args);
        char text[256];
        int length = std::vsnprintf(text, sizeof text, format, args);
        if (length >= 0 && size_t(length) < sizeof text) {
            line.append(text, size_t(length));
        } else if (length > 0) {
            std::string longer(size_t(length) + 1, '\0');
            std::vsnprintf(longer.data(), longer.size(), format, again);
            line.append(longer.data(), size_t(length));
        }
        va_end(again);
        va_end(args);
    }
    capture::TraceLine(std::move(line));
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

void Report(const char* subsystem, const char* format, ...) {
    std::fprintf(stderr, "%s: ", subsystem);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

}  // namespace console
