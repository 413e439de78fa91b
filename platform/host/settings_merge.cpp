// SPDX-License-Identifier: GPL-2.0-or-later
// Making the settings changed in play in the settings file's text (see settings_merge.h).
// The file is taken a line at a time with its line end apart, so that a line left alone
// is given back byte for byte.
#include "host/settings_merge.h"

#include <algorithm>
#include <set>

#include "host/setting_table.h"

namespace console::settings {
namespace {

constexpr char kKeyPrefix[] = "key.";

// One line of the file: its text and its end ("\n", "\r\n", or none for a last line
// without one).
struct Line {
    std::string body;
    std::string end;
};

std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    for (size_t at = 0; at < text.size();) {
        size_t newline = text.find('\n', at);
        size_t stop = newline == std::string::npos ? text.size() : newline;
        std::string body = text.substr(at, stop - at);
        const bool carriageReturn = !body.empty() && body.back() == '\r';
        if (carriageReturn) body.pop_back();
        lines.push_back({body, std::string(carriageReturn ? "\r" : "") + (newline == std::string::npos ? "" : "\n")});
        at = stop + 1;
    }
    return lines;
}

std::string Joined(const std::vector<Line>& lines) {
    std::string text;
    for (const Line& line : lines) text += line.body + line.end;
    return text;
}

// The setting a line sets ("volume", "key.CROSS"); "" for a blank line or a comment.
std::string NameOf(const Line& line) {
    std::string name, value;
    return SplitLine(line.body, &name, &value) ? name : "";
}

// A setting's value as the file writes it; "" for a key the settings do not bind.
std::string ValueIn(const Settings& settings, const std::string& name) {
    if (name.rfind(kKeyPrefix, 0) == 0) {
        auto keys = settings.keys.find(name.substr(sizeof kKeyPrefix - 1));
        return keys == settings.keys.end() ? "" : keys->second;
    }
    return host::FileValue(*host::FindSetting(name), settings);
}

// The settings of the table in its order, then the keys either one binds.
std::vector<std::string> Names(const Settings& one, const Settings& other) {
    std::vector<std::string> names;
    for (const host::SettingEntry& entry : host::SettingTable())
        if (entry.kind != host::SettingKind::Keys) names.push_back(entry.name);
    std::set<std::string> buttons;
    for (const Settings* settings : {&one, &other})
        for (const auto& [button, keys] : settings->keys) buttons.insert(button);
    for (const std::string& button : buttons) names.push_back(kKeyPrefix + button);
    return names;
}

// Sets name to value on the last line that sets it, else on a line added at the end in
// the file's own line end; an empty value (a key let go) drops the lines that set it.
void Set(std::vector<Line>& lines, const std::string& name, const std::string& value) {
    if (value.empty()) {
        std::erase_if(lines, [&](const Line& line) { return NameOf(line) == name; });
        return;
    }
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (NameOf(*line) == name) {
            line->body = name + " = " + value;
            return;
        }
    }
    const std::string end = lines.empty() || lines.front().end.empty() ? "\n" : lines.front().end;
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = end;
    lines.push_back({name + " = " + value, end});
}

}  // namespace

Merged Merge(const std::string& file, const Settings& loaded, const Settings& now) {
    Merged merged;
    Settings inFile;
    if (!Parse(file, &inFile, &merged.error)) return merged;
    merged.parsed = true;
    std::vector<Line> lines = SplitLines(file);
    for (const std::string& name : Names(loaded, now)) {
        const std::string was = ValueIn(loaded, name), game = ValueIn(now, name), player = ValueIn(inFile, name);
        if (game == was || player == game) continue;  // not changed in play, or the file has it already
        if (player != was) merged.notSaved.push_back({name, game});
        else Set(lines, name, game);
    }
    merged.text = Joined(lines);
    return merged;
}

}  // namespace console::settings
