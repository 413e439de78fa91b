// Parsing of controller scripts for the headless back-end.
#include "script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "pspctrl.h"

namespace console::script {
namespace {

struct Name {
    const char* name;
    uint32_t bit;
};
constexpr Name kButtons[] = {
    {"START", PSP_CTRL_START},     {"UP", PSP_CTRL_UP},         {"DOWN", PSP_CTRL_DOWN},
    {"LEFT", PSP_CTRL_LEFT},       {"RIGHT", PSP_CTRL_RIGHT},   {"CROSS", PSP_CTRL_CROSS},
    {"CIRCLE", PSP_CTRL_CIRCLE},   {"SQUARE", PSP_CTRL_SQUARE}, {"TRIANGLE", PSP_CTRL_TRIANGLE},
    {"L", PSP_CTRL_LTRIGGER},      {"R", PSP_CTRL_RTRIGGER},    {"SELECT", PSP_CTRL_SELECT},
    {"HOME", PSP_CTRL_HOME},
};

}  // namespace

const char* ButtonName(uint32_t bit) {
    for (const Name& n : kButtons)
        if (n.bit == bit) return n.name;
    return nullptr;
}

bool Parse(const std::string& path, const std::string& text, std::vector<Line>* lines, std::string* error) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& what) {
        *error = path + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    lines->clear();
    while (std::getline(in, raw)) {
        number++;
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::string word;
        if (!(words >> word)) continue;  // blank or comment

        Line line;
        if (word.find_first_not_of("0123456789") != std::string::npos || word.size() > 12)
            return fail("'" + word + "' is not a frame number");
        line.frame = std::stoull(word);
        if (!lines->empty() && line.frame <= lines->back().frame)
            return fail("frame " + word + " does not come after frame " + std::to_string(lines->back().frame));

        bool none = false, any = false;
        while (words >> word) {
            if (word == "-") {
                none = true;
                continue;
            }
            const Name* found = nullptr;
            for (const Name& n : kButtons)
                if (word == n.name) found = &n;
            if (!found)
                return fail("unknown button '" + word +
                            "' (START UP DOWN LEFT RIGHT CROSS CIRCLE SQUARE TRIANGLE L R SELECT HOME, or -)");
            line.buttons |= found->bit;
            any = true;
        }
        if (none && any) return fail("'-' holds no button and cannot stand with buttons");
        if (!none && !any) return fail("no buttons after the frame number (write '-' for none)");
        lines->push_back(line);
    }
    return true;
}

bool Load(const std::string& path, std::vector<Line>* lines, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        *error = path + ": cannot read the script: it is a folder";
        return false;
    }
    std::string text;
    char buffer[65536];
    ssize_t n = fd < 0 ? -1 : 0;
    while (fd >= 0 && ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) text.append(buffer, size_t(n));
    int err = errno;
    if (fd >= 0) ::close(fd);
    if (n < 0) {
        *error = path + ": cannot read the script: " + std::strerror(err);
        return false;
    }
    return Parse(path, text, lines, error);
}

}  // namespace console::script
