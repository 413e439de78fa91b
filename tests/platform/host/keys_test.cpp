// SPDX-License-Identifier: GPL-2.0-or-later
// The one key table and what is made of it: every key a port has is named in that
// port's texts (the F1 help, the page's keys line and pad, the manual page) and in no
// other port's, and what a key does in the page, whose keys are fewer than the
// window's (the window's own are tested with SDL's codes beside it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/key_texts.h"
#include "host/keys.h"
#include "host/settings.h"
#include "key_action_print.h"
#include "pspctrl.h"

namespace {

using namespace console::host;

// Every line ends in a newline, the last one too, so a search can pin a row's end, as the search
// for "A/C\n" below does.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

// A label as the texts show it, with its modifier.
std::string Shown(const KeyEntry& entry) {
    // The entry must have a label: some entries of the table have none, and a string cannot be
    // made from a null pointer, so callers skip those first.
    std::string label = entry.label;
    if (entry.modifier == Modifier::Ctrl) return "Ctrl+" + label;
    if (entry.modifier == Modifier::Alt) return "Alt+" + label;
    return label;
}

// Each labelled key is searched for in all three texts as a plain substring. A key that plays a
// button must be in each of them; any other key must be there exactly when its ports include the
// port the text is for.
TEST(KeyTexts, NameEveryListedKeyOfTheirPortAndNoOther) {
    // The window's help with US labels, as SDL gives them for the table's keys.
    const std::string help = Joined(HelpKeyLines(DefaultBindings(), [](const std::string& code) {
        // Looks a code up in the table and gives its label; a code that is unknown or has no label
        // comes back unchanged.
        for (const KeyEntry& entry : KeyTable())
            if (entry.label && code == entry.code) return std::string(entry.label);
        return code;
    }, kInWindow));
    const std::string json = KeyTableJson();
    const std::string manual = ManualKeys();
    // Keys that are not buttons are checked against this tail only, so a mention earlier in the
    // manual does not count for the window. Should the heading be gone, substr throws and the test
    // fails.
    const std::string manualWindow = manual.substr(manual.find("In the window:"));
    for (const KeyEntry& entry : KeyTable()) {
        if (!entry.label) continue;
        SCOPED_TRACE(entry.code);
        const std::string shown = Shown(entry);
        std::string roff = shown;
        // The manual is roff, where a minus sign is written with a backslash. Only a label that is
        // the bare minus is changed.
        if (roff == "-") roff = "\\-";
        // For a button's key the ports are not looked at, and the JSON is searched for the quoted
        // code, not the label.
        if (entry.job == KeyJob::Button) {
            EXPECT_NE(help.find(shown), std::string::npos) << help;
            EXPECT_NE(manual.find(roff), std::string::npos) << manual;
            EXPECT_NE(json.find("\"" + std::string(entry.code) + "\""), std::string::npos) << json;
            continue;
        }
        // Comparing two truth values tests both ways at once: a key of the window that is missing
        // fails, and so does a key of the page alone that turns up here.
        EXPECT_EQ(help.find(shown) != std::string::npos, (entry.ports & kInWindow) != 0) << help;
        EXPECT_EQ(manualWindow.find(roff) != std::string::npos, (entry.ports & kInWindow) != 0) << manualWindow;
        // The closing quote ends the label, so F1 is not found inside F11.
        EXPECT_EQ(json.find("\"label\": \"" + shown + "\"") != std::string::npos, (entry.ports & kInPage) != 0)
            << json;
    }
}

TEST(KeyTexts, ShowThePlayersOwnKeys) {
    Bindings bindings = DefaultBindings();
    // The new code goes after the default one, so the row must show both in that order: KeyA, then
    // KeyC, gives A/C.
    for (Binding& binding : bindings)
        if (binding.button == PSP_CTRL_SQUARE) binding.codes.push_back("KeyC");
    const std::string help = Joined(HelpKeyLines(bindings, [](const std::string& code) {
        return code == "KeyC" ? std::string("C") : code == "KeyA" ? std::string("A") : code;
    }, kInWindow));
    EXPECT_NE(help.find("Square    A/C\n"), std::string::npos) << help;
}

TEST(KeyTexts, TheManualNamesEveryButtonOnceWithItsPad) {
    const std::string manual = ManualKeys();
    // The tabs and the newline fix the whole row from the button's name on: START with Enter
    // alone, and no second key beside it.
    for (const char* row : {"CROSS\tZ\tA (bottom)\n", "START\tEnter\tStart\n", "HOME\tEsc\tGuide\n"})
        EXPECT_NE(manual.find(row), std::string::npos) << row << " in\n" << manual;
    EXPECT_EQ(manual.find("NumpadEnter"), std::string::npos) << "a twin key is left out";
}

struct PageKeyCase {
    const char* what;
    KeyPress press;
    KeyAction action;
};

// Fields an expected action leaves out keep their defaults, so the empty one for a repeating key
// means the default action. Alt+Enter also swallows START, the button Enter plays. Mute goes by
// the label, so it works from the Semicolon key too.
TEST(KeyDown, InThePageHasItsFewerKeys) {
    constexpr int kStep = console::settings::kVolumeStep;
    const PageKeyCase cases[] = {
        {"Escape", {.code = "Escape", .label = "Escape"}, {.does = KeyDoes::Shell, .shellKey = Key::Escape}},
        {"Enter", {.code = "Enter", .label = "Enter"}, {.does = KeyDoes::Shell, .shellKey = Key::Enter}},
        {"Alt+Enter", {.code = "Enter", .label = "Enter", .alt = true},
         {.does = KeyDoes::Fullscreen, .swallow = PSP_CTRL_START}},
        {"F11", {.code = "F11", .label = "F11"}, {.does = KeyDoes::Fullscreen}},
        {"F12", {.code = "F12", .label = "F12"}, {.does = KeyDoes::Screenshot}},
        {"M mutes", {.code = "KeyM", .label = "m"}, {.does = KeyDoes::Mute}},
        {"M where the layout has it", {.code = "Semicolon", .label = "m"}, {.does = KeyDoes::Mute}},
        {"minus: volume down", {.code = "Minus", .label = "-"}, {.does = KeyDoes::Volume, .volumeStep = -kStep}},
        {"the keypad's minus", {.code = "NumpadSubtract", .label = "-"},
         {.does = KeyDoes::Volume, .volumeStep = -kStep}},
        {"plus on the equals key", {.code = "Equal", .label = "="}, {.does = KeyDoes::Volume, .volumeStep = kStep}},
        {"the keypad's plus", {.code = "NumpadAdd", .label = "+"}, {.does = KeyDoes::Volume, .volumeStep = kStep}},
        {"F1 is the browser's", {.code = "F1", .label = "F1"}, {.does = KeyDoes::Shell}},
        {"Ctrl+R is the browser's reload", {.code = "KeyR", .label = "r", .ctrl = true},
         {.does = KeyDoes::Shell, .ctrl = true}},
        {"a game's key", {.code = "KeyZ", .label = "z"}, {.does = KeyDoes::Shell}},
        {"a game's key repeating", {.code = "KeyZ", .label = "z", .repeat = true}, {}},
    };
    for (const PageKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeyDown(DefaultBindings(), c.press, kInPage), c.action);
    }
}

}  // namespace
