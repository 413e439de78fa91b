// The trace: the console's events, one a line, each beginning with the event's name
// and the vertical-blank count at that moment. Also the one-line error reports.
#include <cstdio>
#include <mutex>
#include <string>

#include "console.h"
#include "trace.h"

namespace console {
namespace {
std::mutex gTraceMutex;
FILE* gTrace = nullptr;
std::string gTraceBuffer;
}  // namespace

bool OpenTrace(const std::string& path) {
    std::lock_guard<std::mutex> guard(gTraceMutex);
    gTrace = std::fopen(path.c_str(), "w");
    if (!gTrace) return false;
    std::setvbuf(gTrace, nullptr, _IOFBF, 1 << 20);
    return true;
}

void CloseTrace() {
    std::lock_guard<std::mutex> guard(gTraceMutex);
    if (gTrace) std::fclose(gTrace);
    gTrace = nullptr;
}

bool TraceEnabled() { return gTrace != nullptr; }

void Trace(const char* event, const char* format, ...) {
    std::lock_guard<std::mutex> guard(gTraceMutex);
    if (!gTrace) return;
    std::fprintf(gTrace, "%s %llu", event, (unsigned long long)VblankCount());
    if (format) {
        std::fputc(' ', gTrace);
        va_list args;
        va_start(args, format);
        std::vfprintf(gTrace, format, args);
        va_end(args);
    }
    std::fputc('\n', gTrace);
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
