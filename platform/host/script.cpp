// SPDX-License-Identifier: GPL-2.0-or-later
// Controller scripts (see script.h): reading, playing and recording them. Rests on
// POSIX files and on whole-file writing (whole_file.h).
#include "host/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pspctrl.h"
#include "whole_file.h"

namespace console::script {
namespace {

// Turns script text into button lines and back, both through one table of names. Reading goes from
// Load's whole file through Parse, which insists on rising frames, to lines that Play walks
// forward as blanks pass. Recording goes the other way: a sample that differs from the last
// becomes a formatted line, and WriteRecording saves the text in one go. A line's buttons hold
// until the next line, so one is needed only where they change.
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

// The words of a line, split at white space.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) i++;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) i++;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Every button name, in the table's order, separated by spaces.
std::string AllButtonNames() {
    std::string names;
    for (const Name& n : kButtons) {
        if (!names.empty()) names += ' ';
        names += n.name;
    }
    return names;
}

}  // namespace

const char* ButtonName(uint32_t bit) {
    for (const Name& n : kButtons)
        if (n.bit == bit) return n.name;
    return nullptr;
}

// Names match exactly, capitals included; 0 means unknown, which Parse relies on to refuse a word.
uint32_t ButtonBit(const std::string& name) {
    for (const Name& n : kButtons)
        if (name == n.name) return n.bit;
    return 0;
}

// Buttons come in the table's order: frame 120 with CROSS and UP gives "120 UP CROSS", and with
// none "120 -", since Parse refuses a bare number.
std::string FormatLine(uint64_t frame, uint32_t buttons) {
    std::string line = std::to_string(frame);
    bool any = false;
    for (const Name& n : kButtons) {
        if (buttons & n.bit) {
            line += ' ';
            line += n.name;
            any = true;
        }
    }
    return line + (any ? "\n" : " -\n");
}

// On failure *lines keeps the lines read before the bad one.
bool Parse(const std::string& path, const std::string& text, std::vector<Line>* lines, std::string* error) {
    int number = 0;
    auto fail = [&](const std::string& what) {
        *error = path + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    lines->clear();
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(begin, end - begin);
        begin = end + 1;
        // Blank and comment lines count too, so an error names the line an editor shows.
        number++;
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::vector<std::string> words = Words(raw);
        if (words.empty()) continue;  // blank or comment

        Line line;
        const std::string& frame = words[0];
        // Digits alone rule out a sign, and at most 12 of them keep strtoull far from overflowing
        // 64 bits.
        if (frame.find_first_not_of("0123456789") != std::string::npos || frame.size() > 12)
            return fail("'" + frame + "' is not a frame number");
        line.frame = std::strtoull(frame.c_str(), nullptr, 10);
        // Play steps forward while the next frame has come, so frames must strictly rise; equal
        // ones would hide the earlier line.
        if (!lines->empty() && line.frame <= lines->back().frame)
            return fail("frame " + frame + " does not come after frame " + std::to_string(lines->back().frame));

        bool none = false, any = false;
        for (size_t w = 1; w < words.size(); w++) {
            const std::string& word = words[w];
            if (word == "-") {
                none = true;
                continue;
            }
            uint32_t bit = ButtonBit(word);
            if (bit == 0) return fail("unknown button '" + word + "' (" + AllButtonNames() + ", or -)");
            line.buttons |= bit;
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
    // A failed open starts at -1: the loop is skipped and the check below reports open's error.
    // Otherwise n ends at 0 at the file's end, or below 0 on a read error other than EINTR, which
    // is tried again.
    ssize_t n = fd < 0 ? -1 : 0;
    while (fd >= 0 && ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) text.append(buffer, size_t(n));
    // Kept before close, which may change errno.
    int err = errno;
    if (fd >= 0) ::close(fd);
    if (n < 0) {
        *error = path + ": cannot read the script: " + std::strerror(err);
        return false;
    }
    return Parse(path, text, lines, error);
}

// Blanks must not go backwards, as current only advances. With "10 CROSS" and "20 HOME", blank 5
// gives nothing, 10 to 19 CROSS, 20 HOME and 21 nothing. A jump over several lines plays only the
// last one reached.
uint32_t Play(Player& player, uint64_t vblank) {
    auto& lines = player.lines;
    size_t before = player.current;
    bool wasStarted = player.started;
    while (player.current + 1 < lines.size() && lines[player.current + 1].frame <= vblank) player.current++;
    if (lines.empty() || lines[player.current].frame > vblank) return 0;
    player.started = true;
    uint32_t buttons = lines[player.current].buttons;
    // The first line is reached without current moving, so started is what marks it as new.
    bool fresh = !wasStarted || player.current != before;
    // HOME counts only at the first sample of its line, while the other buttons stay held.
    if (!fresh) buttons &= ~uint32_t(PSP_CTRL_HOME);
    return buttons;
}

void Record(Recorder& recorder, uint64_t vblank, uint32_t buttons) {
    if (buttons == recorder.last) return;
    recorder.lines += FormatLine(vblank, buttons);
    recorder.last = buttons;
}

std::string Recorded(const Recorder& recorder, const std::string& path, uint64_t leftAt) {
    std::string text = "# Played in the window; run with --headless --script " + path + "\n" + recorder.lines;
    // Leaving is written as a HOME press at that blank; 0 means no such line.
    if (leftAt > 0) text += FormatLine(leftAt, PSP_CTRL_HOME);
    return text;
}

// An empty path means nothing is being recorded.
void RecordSample(Recording& recording, uint64_t vblank, uint32_t buttons) {
    if (!recording.path.empty()) Record(recording.recorder, vblank, buttons);
}

void WriteRecording(const Recording& recording, uint64_t leftAt) {
    if (recording.path.empty()) return;
    std::string text = Recorded(recording.recorder, recording.path, leftAt);
    std::string error;
    if (!wholefile::WriteWhole(recording.path, std::vector<uint8_t>(text.begin(), text.end()), &error))
        Report("record", "cannot write %s: %s", recording.path.c_str(), error.c_str());
    else
        Report("record", "wrote %s", recording.path.c_str());
}

}  // namespace console::script
