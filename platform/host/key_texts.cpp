// SPDX-License-Identifier: GPL-2.0-or-later
// The texts on the keys, from the one table (see key_texts.h). Rests on keys.h and the
// scripts' button names (script.h).
#include "host/key_texts.h"

#include <cctype>

#include "host/script.h"
#include "pspctrl.h"

namespace console::host {
namespace {

using enum KeyJob;

// The port's own keys as the texts list them: the jobs that share a line item, a few
// words for the help and the keys line, and the manual's sentence.
struct JobText {
    // A line item about one job names it twice, so EntriesOf can compare both slots without a
    // special case. A pair such as VolumeDown and VolumeUp shares one item.
    KeyJob jobs[2];
    // Goes into the F1 help and, through Quoted, into the page's JSON.
    const char* brief;
    // Goes into the manual page as it stands, not through Roff, so it may hold roff requests of
    // its own (see the screenshot's .BI line) and must write a minus as an escaped one.
    const char* manual;
};
// The order here is the order of the items in the help, the keys line and the manual. A job
// without a row here shows in none of those lists, even when its keys are in the table: Confirm is
// such a job.
constexpr JobText kJobTexts[] = {
    {{Leave, Leave}, "leave", "The leave dialog: Enter quits, R plays again, Escape returns."},
    {{KeyJob::PlayAgain, KeyJob::PlayAgain}, "play again", "Play again from the start."},
    {{Help, Help}, "this help", "Show the keys."},
    {{Settings, Settings}, "settings", "The settings changed in play (see SETTINGS): Up and Down choose one, Left and "
                                       "Right change it, Escape or F2 closes them; on a game controller the D-pad and B."},
    {{Fullscreen, Fullscreen}, "full screen", "Full screen on and off."},
    {{Screenshot, Screenshot}, "screenshot", "Save the picture as\n.BI tumblerwerk\\- NNNN .png\nin the pictures folder."},
    {{Mute, Mute}, "mute", "Sound off and on."},
    {{VolumeDown, VolumeUp}, "volume", "Volume down and up, in steps of 10 per cent."},
    {{Pause, Pause}, "pause", "Hold the game, and go on: the picture stays as it is."},
    {{Step, Step}, "step a frame", "While the game is held: let exactly one vertical blank pass (held down, one "
                                   "after another). A button pressed while the game is held counts for the three "
                                   "steps that follow, as many as the game takes to read every button once."},
    {{SlowerSpeed, FasterSpeed}, "speed", "Game speed down and up: 100, 75, 50 and 25 per cent."},
};

// The help prints the directions in this order, and the keys line does so when it has to list the
// keys one by one.
constexpr uint32_t kDpad[] = {PSP_CTRL_UP, PSP_CTRL_DOWN, PSP_CTRL_LEFT, PSP_CTRL_RIGHT};

// The texts give the four directions one shared item, so the loops over ConsoleButtons use this to
// pass over them.
bool IsDpad(uint32_t button) {
    for (uint32_t d : kDpad)
        if (d == button) return true;
    return false;
}

// A key's label with the modifier it needs ("Ctrl+R").
std::string WithModifier(const KeyEntry& entry, const std::string& label) {
    // A key without a modifier takes the default branch and keeps its bare label.
    switch (entry.modifier) {
        case Modifier::Ctrl: return "Ctrl+" + label;
        case Modifier::Alt: return "Alt+" + label;
        default: return label;
    }
}

// The listed entries of a job text in a port.
std::vector<const KeyEntry*> EntriesOf(const JobText& text, uint8_t port) {
    // The entries come in the table's order, not in the order of the two jobs. Rows without a
    // label, such as NumpadSubtract, are left out, so a job whose rows are all unlabelled or
    // belong to another port gives an empty list and the callers drop its item.
    std::vector<const KeyEntry*> entries;
    for (const KeyEntry& entry : KeyTable())
        if (entry.label && (entry.ports & port) && (entry.job == text.jobs[0] || entry.job == text.jobs[1]))
            entries.push_back(&entry);
    return entries;
}

// A console-button key the texts leave out: a twin of another in the table (the keypad's
// Enter). A key the player bound is listed.
bool IsTwin(const std::string& code) {
    // Only rows of the job Button count: NumpadEnter also stands under Confirm and Fullscreen, but
    // it is its row for START that makes it a twin here. A code that is not in the table is no
    // twin.
    for (const KeyEntry& entry : KeyTable())
        if (entry.job == Button && code == entry.code && !entry.label) return true;
    return false;
}

// The labels of a binding's listed keys, by the player's layout.
std::vector<std::string> BoundLabels(const Binding& binding, const LabelOf& labelOf) {
    // With the default bindings START has the codes Enter and NumpadEnter, and only the label of
    // Enter comes back.
    std::vector<std::string> labels;
    for (const std::string& code : binding.codes)
        if (!IsTwin(code)) labels.push_back(labelOf(code));
    return labels;
}

// The callers use the result without a null check, so the bindings they are given must hold an
// entry for each button of ConsoleButtons. DefaultBindings makes such a set, with an entry even
// for a button that has no key.
const Binding* BindingOf(const Bindings& bindings, uint32_t button) {
    for (const Binding& binding : bindings)
        if (binding.button == button) return &binding;
    return nullptr;
}

// A text of one character keeps its case, so that the triggers stay "L" and "R" while "Cross"
// becomes "cross".
std::string Lower(std::string text) {
    if (text.size() > 1)
        for (char& c : text) c = char(std::tolower((unsigned char)c));
    return text;
}

// The table's US label of a key's place, or the place itself.
std::string UsLabel(const std::string& code) {
    // The first labelled row with this code decides, whatever its job or port. "KeyZ" gives "Z"; a
    // code without a labelled row comes back unchanged.
    for (const KeyEntry& entry : KeyTable())
        if (entry.label && code == entry.code) return entry.label;
    return code;
}

//----------------------------------------------------------------------------------
// JSON.

std::string KeyJson(const std::string& code, const std::string& label) {
    // An empty code tells the page that the label stands as it is, with no key place to look up.
    return "{\"code\": " + Quoted(code) + ", \"label\": " + Quoted(label) + "}";
}

// The keys must be finished JSON objects from KeyJson, since they are joined as they are; only the
// text is quoted here.
std::string LineItem(const std::vector<std::string>& keys, const std::string& text) {
    return "{\"keys\": [" + Joined(keys, ", ") + "], \"text\": " + Quoted(text) + "}";
}

// Unlike LineItem's keys, the codes come in as plain text and are quoted here. An empty button
// marks an item that stands for no console button.
std::string PadItem(const std::string& name, const std::string& button, const std::string& label,
                    const std::string& text, const std::vector<std::string>& codes) {
    std::vector<std::string> quoted;
    for (const std::string& code : codes) quoted.push_back(Quoted(code));
    return "{\"name\": " + Quoted(name) + ", \"button\": " + Quoted(button) + ", \"label\": " + Quoted(label) +
           ", \"text\": " + Quoted(text) + ", \"codes\": [" + Joined(quoted, ", ") + "]}";
}

// Keys that need a modifier are left out, as are unlabelled twins, so Confirm gives only "Enter"
// and Leave only "Escape".
std::vector<std::string> CodesOf(KeyJob job, uint8_t port) {
    std::vector<std::string> codes;
    for (const KeyEntry& entry : KeyTable())
        if (entry.job == job && entry.label && (entry.ports & port) && entry.modifier == Modifier::None)
            codes.push_back(entry.code);
    return codes;
}

// Built from the default bindings and the table's US labels, so it depends on nothing the player
// has changed. The pad list gets an entry for each console button and then leave, quit and back;
// the line list gets the D-pad, the other buttons and then the port's own keys.
std::string MakeJson() {
    const Bindings bindings = DefaultBindings();
    std::vector<std::string> line, pad;
    // The D-pad is one item: "Arrows" when it is the arrow keys.
    std::vector<std::string> dpad;
    // Stays true only while each code bound to a direction begins with "Arrow". With the table's
    // four arrow keys the item is the single label "Arrows"; one key of another kind would make it
    // list them all.
    bool arrows = true;
    for (uint32_t button : kDpad)
        for (const std::string& code : BindingOf(bindings, button)->codes) {
            dpad.push_back(KeyJson(code, UsLabel(code)));
            arrows &= code.rfind("Arrow", 0) == 0;
        }
    line.push_back(LineItem(arrows ? std::vector<std::string>{KeyJson("", "Arrows")} : dpad, "D-pad"));
    // One pass fills both lists: each button goes on the touch pad, but the directions leave the
    // loop before the keys line, which already has their shared item.
    for (const ButtonNames& names : ConsoleButtons()) {
        const Binding& binding = *BindingOf(bindings, names.button);
        const std::string name = script::ButtonName(names.button);
        std::string lower = name;
        for (char& c : lower) c = char(std::tolower((unsigned char)c));
        std::vector<std::string> listed;  // a touch sends each key once: no twin
        for (const std::string& code : binding.codes)
            if (!IsTwin(code)) listed.push_back(code);
        pad.push_back(PadItem(lower, name, names.mark, names.text, listed));
        if (IsDpad(names.button)) continue;
        std::vector<std::string> keys;
        for (const std::string& code : binding.codes)
            if (!IsTwin(code)) keys.push_back(KeyJson(code, UsLabel(code)));
        // For CROSS this adds the key KeyZ, labelled "Z", with the text "cross".
        line.push_back(LineItem(keys, Lower(names.text)));
    }
    for (const JobText& text : kJobTexts) {
        std::vector<std::string> keys;
        // A key with a modifier, or one found by its label (M, minus, plus), has no place
        // for the page to name by the player's layout: its label stands.
        for (const KeyEntry* entry : EntriesOf(text, kInPage))
            keys.push_back(KeyJson(entry->modifier == Modifier::None && !entry->byLabel ? entry->code : "",
                                   WithModifier(*entry, entry->label)));
        // Play again and help have rows for the window only, so they yield no keys here and no
        // item on the page.
        if (!keys.empty()) line.push_back(LineItem(keys, text.brief));
    }
    // These three stand for keys of the shell, not console buttons. Leave and back both send
    // Escape and quit sends Enter, so the names differ while two of them share a code.
    pad.push_back(PadItem("leave", "", "Leave", "Leave", CodesOf(Leave, kInPage)));
    pad.push_back(PadItem("quit", "", "Quit", "Quit", CodesOf(Confirm, kInPage)));
    pad.push_back(PadItem("back", "", "Back", "Back", CodesOf(Leave, kInPage)));
    return "{\"line\": [" + Joined(line, ", ") + "],\n \"pad\": [" + Joined(pad, ", ") + "]}\n";
}

}  // namespace

// The separator is written only once there is something before it, so an empty list gives an empty
// text and an empty first part leaves no separator behind.
std::string Joined(const std::vector<std::string>& parts, const char* between) {
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) joined += between;
        joined += part;
    }
    return joined;
}

// Only the quote and the backslash are escaped. The text must hold no control characters such as a
// line break, which JSON does not allow inside a string; the bytes of UTF-8 marks pass unchanged.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Only the minus is changed. A backslash passes through, so text that already holds roff escapes
// for a minus must not come here a second time.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

std::vector<std::string> HelpKeyLines(const Bindings& bindings, const LabelOf& labelOf, uint8_t port) {
    std::vector<std::string> lines = {"Keys"};
    std::vector<std::string> dpad;
    // Several keys for one direction are joined by "/" and the directions by spaces, so a second
    // key on Up would read as "Up/I Down Left Right".
    for (uint32_t button : kDpad) dpad.push_back(Joined(BoundLabels(*BindingOf(bindings, button), labelOf), "/"));
    lines.push_back(std::string("D-pad     ") + Joined(dpad, " "));
    for (const ButtonNames& names : ConsoleButtons()) {
        if (IsDpad(names.button)) continue;
        std::string text = names.text;
        // Pads the name to ten columns, the width of the "D-pad" heading with its spaces. The
        // longest name, "Triangle", has eight; a name over ten would be cut.
        text.resize(10, ' ');
        lines.push_back(text + Joined(BoundLabels(*BindingOf(bindings, names.button), labelOf), "/"));
    }
    lines.push_back("");
    // The port's own keys, packed into lines the overlay holds.
    constexpr size_t kWidth = 48;
    std::string line;
    for (const JobText& text : kJobTexts) {
        // One job's keys joined by "/", a pair of jobs' by a space ("- +: volume").
        std::string keys;
        // Remembers the job of the key before, to choose the separator. This relies on the rows of
        // one job coming before those of the other in the table.
        KeyJob last = text.jobs[0];
        for (const KeyEntry* entry : EntriesOf(text, port)) {
            if (!keys.empty()) keys += entry->job == last ? "/" : " ";
            // A key found by its label shows the table's label, because its place may differ
            // between layouts; the others are named by the player's layout.
            keys += WithModifier(*entry, entry->byLabel ? entry->label : labelOf(entry->code));
            last = entry->job;
        }
        if (keys.empty()) continue;
        const std::string item = keys + ": " + text.brief;
        // The 3 is the gap between items. A line of 30 characters takes an item of 15, which makes
        // 48, but an item of 16 starts a new line. An item wider than the limit gets a line to
        // itself, uncut.
        if (!line.empty() && line.size() + 3 + item.size() > kWidth) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += "   ";
        line += item;
    }
    // The loop stores a line only when the next item does not fit, so the last one is still
    // waiting here.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

const char* KeyTableJson() {
    static const std::string json = MakeJson();
    return json.c_str();
}

// Describes the default bindings with US labels, since the manual cannot know the player's layout
// or changes.
std::string ManualKeys() {
    const Bindings bindings = DefaultBindings();
    std::string roff =
        ".SH KEYS\n"
        "Keys are read by their place on the keyboard; F1 shows them with the names\n"
        "that the keyboard layout gives them.\n"
        "The left stick of a game controller works as its D-pad.\n"
        ".TS\n"
        "l l l.\n"
        "Console\tKeyboard\tGame controller\n";
    for (const ButtonNames& names : ConsoleButtons()) {
        std::vector<std::string> pads;
        for (const PadEntry& pad : PadTable())
            if (pad.button == names.button) pads.push_back(pad.name);
        // Tabs part the three columns that the "l l l." format line above declares, so no cell may
        // hold a tab.
        roff += std::string(script::ButtonName(names.button)) + "\t" +
                Roff(Joined(BoundLabels(*BindingOf(bindings, names.button), UsLabel), ", ")) + "\t" +
                Joined(pads, ", ") + "\n";
    }
    // HOME is not among ConsoleButtons, so its row is put together apart: the keys of the job
    // Leave and the pad buttons with the role Home, which are Esc and Guide.
    std::vector<std::string> leave, home;
    for (const KeyEntry& entry : KeyTable())
        if (entry.job == Leave && entry.label) leave.push_back(entry.label);
    for (const PadEntry& pad : PadTable())
        if (pad.role == PadButton::Home) home.push_back(pad.name);
    roff += "HOME\t" + Joined(leave, ", ") + "\t" + Joined(home, ", ") + "\n.TE\n.PP\nIn the window:\n";
    for (const JobText& text : kJobTexts) {
        std::vector<std::string> labels;
        for (const KeyEntry* entry : EntriesOf(text, kInWindow)) labels.push_back(WithModifier(*entry, entry->label));
        if (labels.empty()) continue;
        // The quotes keep a label list with spaces as one argument of .B. Volume gives the two
        // labels "-" and "+", and Roff escapes the first.
        roff += ".TP\n.B \"" + Roff(Joined(labels, ", ")) + "\"\n" + text.manual + "\n";
    }
    return roff;
}

}  // namespace console::host
