// SPDX-License-Identifier: GPL-2.0-or-later
// The player's settings and what is made from them (see setting_table.h). Rests on the
// Settings record (its defaults), the console's game speeds, the volume's step and the
// texts' helpers (key_texts.h).
#include "host/setting_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "console.h"
#include "host/key_texts.h"

namespace console::host {
namespace {

using settings::Settings;
using enum SettingKind;

// One line a setting. A new setting is one line here (and its field in Settings): the
// file, the manual, the window's overlay and the page all read it.
const SettingEntry kSettings[] = {
    {"scale", Number, nullptr, &Settings::scale, 0, 64, 1, {}, nullptr, "Window size",
     "Window size, times 480 x 272; 0 for the largest that fits.", 0},
    {"fullscreen", Flag, &Settings::fullscreen, nullptr, 0, 0, 0, {}, nullptr, "Full screen", "Start in full screen.", 0},
    {"volume", Number, nullptr, &Settings::volume, 0, 100, settings::kVolumeStep, {}, "%", "Volume",
     "Volume in per cent, 0 to 100.", 5},
    {"mute", Flag, &Settings::mute, nullptr, 0, 0, 0, {}, nullptr, "Mute", "Sound off.", 6},
    {"pause_on_focus_loss", Flag, &Settings::pauseOnFocusLoss, nullptr, 0, 0, 0, {}, nullptr, "Pause when away",
     "Hold the game while another window has the keyboard.", 2},
    {"hint_shown", Flag, &Settings::hintShown, nullptr, 0, 0, 0, {}, nullptr, "Hint shown",
     "The first start's hint has been shown.", 0},
    {"message_seconds", Number, nullptr, &Settings::messageSeconds, 1, 3600, 1, {}, "s", "Messages stay",
     "How long a message stays over the picture, 1 to 3600 seconds.", 0},
    {"speed", Choice, nullptr, &Settings::speed, 0, 0, 0, kGameSpeeds, "%", "Game speed",
     "Game speed in per cent: the game runs slower, the sound keeps its time.", 1},
    {"haptic_cue", Flag, &Settings::hapticCue, nullptr, 0, 0, 0, {}, nullptr, "Rumble at sounds",
     "A game controller rumbles where a sound effect starts.", 3},
    {"visible_cue", Flag, &Settings::visibleCue, nullptr, 0, 0, 0, {}, nullptr, "Flash at sounds",
     "The window's edge flashes where a sound effect starts.", 4},
    {"whole_scale", Flag, &Settings::wholeScale, nullptr, 0, 0, 0, {}, nullptr, "Whole-number scale",
     "Scale the picture by whole numbers only, with black bars around it.", 7},
    {"key.", Keys, nullptr, nullptr, 0, 0, 0, {}, nullptr, "Keys",
     "The keys of a console button (UP DOWN LEFT RIGHT CROSS CIRCLE SQUARE TRIANGLE\nSTART\n"
     "SELECT L R), SDL's key names separated by commas, read by their place.",
     0},
};

// Takes four spellings each for true and false, matched exactly, so "True" or "ON" is refused. On
// a refusal *out is not touched.
bool ParseBool(const std::string& value, int* out) {
    if (value == "true" || value == "yes" || value == "on" || value == "1") *out = 1;
    else if (value == "false" || value == "no" || value == "off" || value == "0") *out = 0;
    else return false;
    return true;
}

bool ParseInt(const std::string& value, int low, int high, int* out) {
    // The whole text has to be one number in [low, high]; *out is written only then, so a caller's
    // value survives a refusal.
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a value left from an earlier call
    // would make a good number fail.
    errno = 0;
    long v = std::strtol(value.c_str(), &end, 10);
    // strtol stops at the first character it can't use, so "75%" leaves *end at '%' and is
    // refused. Empty text needs its own test: it gives 0 with *end at the terminator and would
    // pass as a zero. The range is checked while the value is still a long, before the narrowing
    // to int could change it.
    if (errno || value.empty() || *end || v < low || v > high) return false;
    *out = int(v);
    return true;
}

// A value as JSON: a flag as true or false.
std::string JsonValue(const SettingEntry& entry, int value) {
    // Kept apart from Shown: the page gets a bare true or false as the value, and "on" or "off" as
    // the words for it.
    if (entry.kind == Flag) return value ? "true" : "false";
    return std::to_string(value);
}

// Builds one object for each in-play setting. The values and their shown texts are filled in the
// same pass, so the same index in both arrays means the same choice.
std::string MakeJson() {
    std::vector<std::string> items;
    // A default-constructed record supplies the defaults, so the table needs no column for them
    // that could drift from the Settings fields.
    const Settings defaults;
    for (const SettingEntry* entry : InPlaySettings()) {
        std::vector<std::string> values, shown;
        for (int value : Values(*entry)) {
            values.push_back(JsonValue(*entry, value));
            shown.push_back(Quoted(Shown(*entry, value)));
        }
        items.push_back("{\"name\": " + Quoted(entry->name) + ", \"text\": " + Quoted(entry->text) +
                        ", \"values\": [" + Joined(values, ", ") + "], \"shown\": [" + Joined(shown, ", ") +
                        "], \"default\": " + JsonValue(*entry, ValueOf(*entry, defaults)) + "}");
    }
    std::string json = "[";
    json += Joined(items, ",\n ");
    json += "]\n";
    return json;
}

// The manual's tag line of a setting: its name and what it takes.
std::string ManualTag(const SettingEntry& entry) {
    const std::string name = Roff(entry.name);
    switch (entry.kind) {
        case Flag: return ".BR " + name + " \" true|false\"";
        case Number: return ".BI " + name + " \" n\"";
        case Choice: {
            std::vector<std::string> values;
            // Lists the choices in the table's own order, whereas Values sorts them.
            for (int value : entry.choices) values.push_back(std::to_string(value));
            return ".BR " + name + " \" " + Joined(values, "|") + "\"";
        }
        case Keys: return ".BI " + name + " BUTTON \" names\"";
    }
    return "";
}

}  // namespace

std::span<const SettingEntry> SettingTable() { return kSettings; }

// The pointers lead into the static table, so they stay valid after the vector is gone.
std::vector<const SettingEntry*> InPlaySettings() {
    std::vector<const SettingEntry*> rows;
    for (const SettingEntry& entry : kSettings)
        if (entry.row) rows.push_back(&entry);
    // Rows decide the order, not the place in the table: speed stands after volume there but comes
    // first here, with row 1 against 5. The sort isn't stable, so two settings sharing a row would
    // have no settled order.
    std::sort(rows.begin(), rows.end(), [](const SettingEntry* a, const SettingEntry* b) { return a->row < b->row; });
    return rows;
}

// Matches the full name exactly and gives null for an unknown one, which the file's parser
// reports. The Keys entry is passed over because its name is only a prefix.
const SettingEntry* FindSetting(const std::string& name) {
    for (const SettingEntry& entry : kSettings)
        if (entry.kind != Keys && name == entry.name) return &entry;
    return nullptr;
}

// The member pointer that is set picks the field, not the kind. A Keys entry has neither and gives
// 0.
int ValueOf(const SettingEntry& entry, const Settings& settings) {
    if (entry.flag) return settings.*entry.flag ? 1 : 0;
    return entry.number ? settings.*entry.number : 0;
}

// Stores the value without a range check, so callers pass one the setting allows; ReadValue checks
// before it comes here. A Keys entry changes nothing.
void SetValue(const SettingEntry& entry, Settings& settings, int value) {
    if (entry.flag) settings.*entry.flag = value != 0;
    if (entry.number) settings.*entry.number = value;
}

int Stepped(const SettingEntry& entry, int value, int steps) {
    switch (entry.kind) {
        case Flag: return std::clamp(value + steps, 0, 1);
        // Steps count from the present value, not from a grid: volume 55 goes to 65, and 95 plus
        // 10 is held at 100.
        case Number: return std::clamp(value + steps * entry.step, entry.low, entry.high);
        case Choice: {
            const std::vector<int> values = Values(entry);  // from the least up, as a number's
            auto at = std::find(values.begin(), values.end(), value);
            // A value that isn't among the choices counts as the least one.
            const long index = at == values.end() ? 0 : at - values.begin();
            // Moves by position, not by amount: in 25, 50, 75, 100, one step from 50 goes from
            // index 1 to 2 and gives 75. At least one choice is needed, or the upper bound would
            // be -1.
            return values[size_t(std::clamp(index + steps, 0L, long(values.size()) - 1))];
        }
        case Keys: break;
    }
    return value;
}

std::vector<int> Values(const SettingEntry& entry) {
    switch (entry.kind) {
        case Flag: return {0, 1};
        case Choice: {
            std::vector<int> values(entry.choices.begin(), entry.choices.end());
            // Sorts a copy, as the table's span is read-only and its order is used by the manual.
            std::sort(values.begin(), values.end());
            return values;
        }
        case Number: {
            std::vector<int> values;
            // The step must be above zero or the loop would not end. The high end is included only
            // when the steps land on it, as volume's do: 0, 10, up to 100.
            for (int value = entry.low; value <= entry.high; value += entry.step) values.push_back(value);
            return values;
        }
        case Keys: break;
    }
    return {};
}

// For the player's eyes only: with its unit, "75 %" would not be read back by ReadValue.
std::string Shown(const SettingEntry& entry, int value) {
    if (entry.kind == Flag) return value ? "on" : "off";
    std::string text = std::to_string(value);
    if (entry.unit) {
        text += ' ';
        text += entry.unit;
    }
    return text;
}

// Gives one spelling per value, so a file saying "yes" and a game holding true compare equal as
// "true" when the settings are merged.
std::string FileValue(const SettingEntry& entry, const Settings& settings) {
    const int value = ValueOf(entry, settings);
    if (entry.kind == Flag) return value ? "true" : "false";
    return std::to_string(value);
}

// The field is set only after the text has passed, so a refusal leaves *settings as it was.
bool ReadValue(const SettingEntry& entry, const std::string& text, Settings* settings) {
    int value = 0;
    switch (entry.kind) {
        case Flag:
            if (!ParseBool(text, &value)) return false;
            break;
        case Number:
            // Only the range counts here, not the step: a volume of 55 is accepted.
            if (!ParseInt(text, entry.low, entry.high, &value)) return false;
            break;
        case Choice:
            // The bounds only need to be wide enough for the choices; the search after them
            // decides.
            if (!ParseInt(text, 0, 1 << 20, &value) ||
                std::find(entry.choices.begin(), entry.choices.end(), value) == entry.choices.end())
                return false;
            break;
        // Key lines are taken by the settings parser itself, which puts them in the keys map.
        case Keys: return false;
    }
    SetValue(entry, *settings, value);
    return true;
}

const char* SettingTableJson() {
    // Built on the first call and kept until the program ends, which keeps the returned pointer
    // valid.
    static const std::string json = MakeJson();
    return json.c_str();
}

std::string ManualSettings() {
    std::string roff =
        ".SH SETTINGS\n"
        "The window keeps its settings in\n"
        ".IR $XDG_CONFIG_HOME/tumblerwerk/settings.ini ,\n"
        "where the settings changed in play are written when the game ends: each on the\n"
        "line that sets it, else on a line added at the end; the rest of the file stays\n"
        "as it is, and a setting changed in the file while the game ran keeps the file's\n"
        "value (one line names it).\n"
        "With no file yet, it is written whole.\n"
        "Each line is\n"
        ".RI \\(dq name \" = \" value \\(dq;\n"
        "a line of its own that starts with\n"
        ".B #\n"
        "or\n"
        ".B ;\n"
        "is a comment.\n"
        "Options on the command line win over the file for their run.\n"
        "A file that cannot be read gives one line and the defaults are used; the file\n"
        "is left\n"
        "as it is.\n"
        "F2 in the window, or X on a game controller in the leave dialog, opens the\n"
        "settings that are changed in play: Up and Down choose one, Left and Right\n"
        "change it at once, Escape, F2 or B closes them.\n";
    const Settings defaults;
    for (const SettingEntry& entry : kSettings) {
        // .TP takes the next line as the tag and what follows as its indented text, so the tag
        // must stay on one line. The manual sentence goes in unescaped and has to be valid roff
        // already.
        roff += ".TP\n" + ManualTag(entry) + "\n" + entry.manual + "\n";
        // Keys have no single value to name; FileValue would give a meaningless "0" for them.
        if (entry.kind != Keys) roff += "Default: " + FileValue(entry, defaults) + ".\n";
    }
    return roff;
}

}  // namespace console::host
