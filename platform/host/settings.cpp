// SPDX-License-Identifier: GPL-2.0-or-later
// Reading and writing the settings file, a line a setting of the table
// (setting_table.h). It is read as the game's assets are, at once
// and only when it is a regular file (a named pipe there would hold the window's start
// up for ever), at the start and again when saving (the player may have edited it
// meanwhile: settings_merge.h), and written under a scratch name and renamed once whole
// (whole_file.h), so a crash never leaves half a file.
#include "host/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "console.h"
#include "files.h"
#include "host/setting_table.h"
#include "host/settings_merge.h"
#include "host/user_folders.h"
#include "whole_file.h"

namespace console::settings {
namespace {

// The whole of a file opened for reading; false with errno set.
bool ReadAll(int fd, std::string* text) {
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text->append(buffer, size_t(n));
    }
}

// The file's text: Read, Missing when there is none, Broken when it cannot be read (not
// a regular file, no permission).
Found ReadText(const std::string& path, std::string* text) {
    int fd = files::OpenRegular(path.c_str(), O_RDONLY, 0);
    if (fd < 0 && errno == ENOENT) return Found::Missing;
    bool read = fd >= 0 && ReadAll(fd, text);
    if (fd >= 0) ::close(fd);
    return read ? Found::Read : Found::Broken;
}

// Writes text whole as the file at path, making its folder if need be; false with the
// reason reported in one line.
bool WriteText(const std::string& path, const std::string& text) {
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), code);
    std::string error;
    if (code || !wholefile::WriteWhole(path, std::vector<uint8_t>(text.begin(), text.end()), &error)) {
        Report("settings", "cannot save %s: %s", path.c_str(), code ? code.message().c_str() : error.c_str());
        return false;
    }
    return true;
}

// Makes the settings changed in play in the file's text as it is now (settings_merge.h)
// and writes it when that changes it; false when nothing could be saved. Each setting
// the file changed too is named in one line.
bool SaveInto(const std::string& path, const std::string& text, const Settings& loaded, const Settings& now) {
    Merged merged = Merge(text, loaded, now);
    if (!merged.parsed) {
        Report("settings", "%s %s; the settings changed in play were not saved (the file is left as it is)",
               path.c_str(), merged.error.c_str());
        return false;
    }
    if (!merged.notSaved.empty()) {
        std::string kept;
        for (const NotSaved& setting : merged.notSaved)
            kept += (kept.empty() ? "" : "; ") + setting.name + " kept as the file has it (the game's " +
                    (setting.value.empty() ? "none" : setting.value) + " not saved)";
        Report("settings", "%s was changed while the game ran: %s", path.c_str(), kept.c_str());
    }
    return merged.text == text || WriteText(path, merged.text);
}

}  // namespace

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string Path() {
    std::string config = host::ConfigFolder();
    return config.empty() ? "" : config + "/tumblerwerk/settings.ini";
}

bool SplitLine(const std::string& raw, std::string* name, std::string* value) {
    std::string line = Trimmed(raw);
    name->clear();
    value->clear();
    if (line.empty() || line[0] == '#' || line[0] == ';') return false;
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
        *name = line;
        return false;
    }
    *name = Trimmed(line.substr(0, eq));
    *value = Trimmed(line.substr(eq + 1));
    return true;
}

bool Parse(const std::string& text, Settings* settings, std::string* error) {
    Settings result;
    std::istringstream in(text);
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        number++;
        auto fail = [&](const std::string& what) {
            *error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        std::string name, value;
        if (!SplitLine(raw, &name, &value)) {
            if (name.empty()) continue;  // a blank line or a comment
            return fail("expected \"name = value\", not \"" + name + "\"");
        }
        if (name.rfind("key.", 0) == 0 && name.size() > 4 && !value.empty()) {
            result.keys[name.substr(4)] = value;
            continue;
        }
        const host::SettingEntry* entry = host::FindSetting(name);
        if (!entry) return fail("unknown setting \"" + name + "\"");
        if (!host::ReadValue(*entry, value, &result)) return fail("bad value \"" + value + "\" for " + name);
    }
    *settings = result;
    return true;
}

std::string Format(const Settings& s) {
    std::ostringstream out;
    out << "# Tumblerwerk's window settings, written when the game ends.\n"
        << "# scale: the window's size in multiples of 480 x 272 (0: the largest that fits).\n"
        << "# key.BUTTON = KEY, KEY...: the keys of a console button (SDL's key names, by position).\n";
    for (const host::SettingEntry& entry : host::SettingTable())
        if (entry.kind != host::SettingKind::Keys) out << entry.name << " = " << host::FileValue(entry, s) << "\n";
    for (const auto& [button, keys] : s.keys) out << "key." << button << " = " << keys << "\n";
    return out.str();
}

Found Load(const std::string& path, Settings* settings) {
    *settings = Settings();
    if (path.empty()) return Found::Missing;
    std::string text;
    Found found = ReadText(path, &text);
    if (found == Found::Missing) return found;
    if (found == Found::Broken) {
        Report("settings", "cannot read %s: using the defaults", path.c_str());
        return found;
    }
    std::string error;
    if (!Parse(text, settings, &error)) {
        *settings = Settings();
        Report("settings", "%s %s; using the defaults (the file is left as it is)", path.c_str(), error.c_str());
        return Found::Broken;
    }
    return Found::Read;
}

bool Save(const std::string& path, const Settings& settings) { return WriteText(path, Format(settings)); }

PlayerFile LoadPlayerFile() {
    PlayerFile file;
    file.path = Path();
    file.found = Load(file.path, &file.loaded);
    file.now = file.loaded;
    return file;
}

void SaveIfChanged(PlayerFile& file) {
    if (file.path.empty() || file.found == Found::Broken) return;
    if (file.found == Found::Read && file.now == file.loaded) return;
    std::string text;
    Found found = ReadText(file.path, &text);
    bool saved = false;
    if (found == Found::Missing) saved = Save(file.path, file.now);
    else if (found == Found::Read) saved = SaveInto(file.path, text, file.loaded, file.now);
    else Report("settings", "cannot read %s: the settings changed in play were not saved", file.path.c_str());
    if (saved) {
        file.loaded = file.now;
        file.found = Found::Read;
    }
}

}  // namespace console::settings
