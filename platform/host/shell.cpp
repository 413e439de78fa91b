// SPDX-License-Identifier: GPL-2.0-or-later
// The player's shell around the game (see shell.h).
#include "host/shell.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "host/backend.h"
#include "leave.h"
#include "pspctrl.h"
#include "pspdisplay.h"

namespace console::host {

// Turns key and pad presses into changes of one Shell record, then answers from that record what
// the game may see and what is drawn over its picture. A press goes to the open settings overlay
// before the dialog, and to the dialog before play itself. The same flags that choose where a
// press goes also blank the game's buttons in GameButtons and pick the panels in Compose, so a new
// overlay has to be added in all of these places. Leaving and playing again end in a request to
// leave::, and KeepPicture separately tells a port whether a blank brought a new picture.
void OpenDialog(Shell& shell) { shell.dialog = true; }

void CloseDialog(Shell& shell) {
    // The button that closes the dialog is usually still down. Without this the game would see it
    // as soon as the flag drops.
    SwallowAll(shell.held);
    shell.dialog = false;
}

void ConfirmLeave(Shell& shell) {
    CloseDialog(shell);
    shell.onHold = false;
    leave::Request();
}

void PlayAgain(Shell& shell) {
    CloseDialog(shell);
    shell.onHold = false;
    // Control with PlayAgain is also taken while the help is open, so the help has to be closed
    // here.
    shell.help = false;
    leave::RequestPlayAgain();
}

// The settings overlay open or closed; what was held meanwhile stays hidden.
void ShowSettings(Shell& shell, bool show) {
    SwallowAll(shell.held);
    // Opening from the dialog replaces it, so closing the settings leads back to the game and not
    // to the dialog.
    shell.dialog = false;
    shell.settings = show && shell.hasSettings;
    shell.settingsRow = 0;
}

bool KeyPressed(Shell& shell, Key key, bool ctrl) {
    // Tested before the overlays, so that with Control it works under any of them. Without Control
    // it counts only in the dialog.
    if (key == Key::PlayAgain && shell.playAgain && (ctrl || shell.dialog)) {
        PlayAgain(shell);
    } else if (shell.settings) {
        if (key == Key::Escape || key == Key::Settings) ShowSettings(shell, false);
    } else if (shell.dialog) {
        if (key == Key::Enter) ConfirmLeave(shell);
        if (key == Key::Escape) CloseDialog(shell);
        if (key == Key::Settings && shell.hasSettings) ShowSettings(shell, true);
    } else if (key == Key::Settings && shell.hasSettings && !shell.help) {
        ShowSettings(shell, true);
    } else if (key == Key::Help || (shell.help && key == Key::Escape)) {
        shell.help = !shell.help;
        // Needed on closing only: while the help is open GameButtons gives 0 anyway.
        if (!shell.help) SwallowAll(shell.held);
    } else if (key == Key::Escape) {
        OpenDialog(shell);
    } else {
        // With the help open, keys such as Enter end here too: the caller may still act on them,
        // though GameSeesButtons keeps them from the game.
        return false;
    }
    return true;
}

void PadPressed(Shell& shell, PadButton button) {
    if (shell.settings) {
        if (button == PadButton::Back || button == PadButton::Home) ShowSettings(shell, false);
    } else if (shell.dialog) {
        if (button == PadButton::Confirm) ConfirmLeave(shell);
        if (button == PadButton::Back || button == PadButton::Home) CloseDialog(shell);
        if (button == PadButton::PlayAgain && shell.playAgain) PlayAgain(shell);
        if (button == PadButton::Settings && shell.hasSettings) ShowSettings(shell, true);
    } else if (button == PadButton::Home) {
        OpenDialog(shell);
    }
}

// One move at a time, the first match winning: Up and Right together give Up.
Move MoveOf(uint32_t buttons) {
    if (buttons & PSP_CTRL_UP) return Move::Up;
    if (buttons & PSP_CTRL_DOWN) return Move::Down;
    if (buttons & PSP_CTRL_LEFT) return Move::Left;
    if (buttons & PSP_CTRL_RIGHT) return Move::Right;
    return Move::None;
}

const SettingEntry* MoveInSettings(Shell& shell, settings::Settings& now, Move move) {
    const std::vector<const SettingEntry*> rows = InPlaySettings();
    if (!shell.settings || rows.empty()) return nullptr;
    const int last = int(rows.size()) - 1;
    if (move == Move::Up || move == Move::Down) {
        shell.settingsRow = std::clamp(shell.settingsRow + (move == Move::Down ? 1 : -1), 0, last);
        return nullptr;
    }
    if (move != Move::Left && move != Move::Right) return nullptr;
    // The row is clamped again because it indexes a list fetched anew on each call.
    const SettingEntry& entry = *rows[size_t(std::clamp(shell.settingsRow, 0, last))];
    const int before = ValueOf(entry, now);
    const int after = Stepped(entry, before, move == Move::Right ? 1 : -1);
    // At the end of a setting's range the step gives the same value back, and null tells the
    // caller there is nothing to apply.
    if (after == before) return nullptr;
    SetValue(entry, now, after);
    return &entry;
}

std::vector<std::string> SettingsLines(const Shell& shell, const settings::Settings& now) {
    std::vector<std::string> lines = {"Settings"};
    const std::vector<const SettingEntry*> rows = InPlaySettings();
    for (size_t i = 0; i < rows.size(); i++) {
        std::string line = int(i) == shell.settingsRow ? "> " : "  ";
        line += rows[i]->text;
        // Pads or cuts to 24 bytes, the two of the row mark included, so that the values line up
        // in a column.
        line.resize(24, ' ');
        // The marks say which way the value can still go: none past an end.
        const int value = ValueOf(*rows[i], now);
        line += Stepped(*rows[i], value, -1) != value ? "< " : "  ";
        line += Shown(*rows[i], value);
        if (Stepped(*rows[i], value, 1) != value) line += " >";
        lines.push_back(line);
    }
    lines.push_back("");
    lines.push_back("Up/Down: choose   Left/Right: change");
    lines.push_back("Esc/F2: close     pad: D-pad, B: close");
    return lines;
}

bool HoldWhileAway(Shell& shell, bool away, bool pauseWhenAway, bool leaving) {
    const bool hold = away && pauseWhenAway && !leaving;
    // Only a change counts: a second focus loss in a row finds `paused` already set and returns
    // false.
    if (hold == shell.paused) return false;
    shell.paused = hold;
    return true;
}

bool Holding(const Shell& shell) { return shell.paused || shell.onHold; }

void ToggleHold(Shell& shell, bool leaving) { shell.onHold = !shell.onHold && !leaving; }

bool StepSpeed(Shell& shell, int step) {
    const int* at = std::find(std::begin(kGameSpeeds), std::end(kGameSpeeds), shell.speed);
    // A speed missing from the list counts as the first entry, so a step slower from it lands on
    // the second.
    const long index = at == std::end(kGameSpeeds) ? 0 : at - std::begin(kGameSpeeds);
    // The list goes from fast to slow: slower is further on.
    const long next = std::clamp(index - step, 0L, long(std::size(kGameSpeeds)) - 1);
    if (kGameSpeeds[next] == shell.speed) return false;
    shell.speed = kGameSpeeds[next];
    return true;
}

std::string HoldSaid(const Shell& shell) { return shell.onHold ? "Paused" : "Resumed"; }

std::string SpeedSaid(const Shell& shell) { return "Game speed " + std::to_string(shell.speed) + " %"; }

std::string PaceMark(const Shell& shell) {
    std::string mark = shell.onHold ? "paused" : "";
    if (shell.speed == 100) return mark;
    if (!mark.empty()) mark += " \u00b7 ";
    mark += std::to_string(shell.speed);
    mark += " %";
    return mark;
}

void KeyboardTaken(Shell& shell) { SwallowKeys(shell.held, shell.held.keys); }

bool GameSeesButtons(const Shell& shell) { return !shell.dialog && !shell.help && !shell.settings; }

// While an overlay is open the game sees every button as let go, not as last held.
uint32_t GameButtons(const Shell& shell) { return GameSeesButtons(shell) ? Visible(shell.held) : 0; }

void ResetPicture(KeptPicture& kept) {
    // The same value KeepPicture writes for a display that is off, so a dark blank right after a
    // reset is no change.
    std::fill(std::begin(kept.pixels), std::end(kept.pixels), 0xFF000000u);
    kept.quietBlanks = 0;
}

bool KeepPicture(KeptPicture& kept, const uint32_t* shown, bool noted) {
    // A noted blank skips the count and compares at once. Otherwise the first kQuietCompareBlanks
    // - 1 quiet blanks return here and the next one compares; either way the count then starts
    // over.
    if (!noted && ++kept.quietBlanks < kQuietCompareBlanks) return false;
    kept.quietBlanks = 0;
    bool changed = false;
    for (int y = 0; y < kPictureHeight; y++) {
        uint32_t* to = kept.pixels + y * kPictureWidth;
        const uint32_t* from = shown ? shown + y * PSP_SCREEN_LINE : nullptr;
        for (int x = 0; x < kPictureWidth; x++) {
            uint32_t v = (from ? from[x] : 0) | 0xFF000000u;  // the display ignores alpha
            // No early way out at the first difference, as the rest of the picture still has to be
            // copied.
            changed |= to[x] != v;
            to[x] = v;
        }
    }
    return changed;
}

std::vector<std::string> EndedLines(const Shell& shell) {
    if (shell.playAgain) return {"The lock is open: you won!", "Ctrl+R: play again   Esc: quit"};
    return {"The lock is open: you won!", "Esc: quit"};
}

std::vector<std::string> PausedLines() { return {"Paused", "The game goes on when the window has the focus"}; }

const uint32_t* Compose(const Shell& shell, const uint32_t* picture, uint32_t* composed,
                        const std::vector<std::string>& panelLines, const std::vector<std::string>& messages) {
    const bool over = shell.dialog || shell.help || shell.settings;
    // The caller must show the pointer returned: on this path `composed` is left untouched and may
    // hold an older picture.
    if (!over && !shell.ended && !shell.paused && messages.empty()) return picture;
    std::memcpy(composed, picture, sizeof(uint32_t) * kPictureWidth * kPictureHeight);
    // An open overlay hides both the ended notice and the pause panel.
    if (shell.ended && !over) DrawPanel(composed, EndedLines(shell), Place::Top, false);
    if (shell.paused && !over) DrawPanel(composed, PausedLines(), Place::Center, true);
    if (shell.dialog) DrawLeaveDialog(composed, shell.playAgain, shell.hasSettings);
    if (shell.help || shell.settings) DrawPanel(composed, panelLines, Place::Center, true);
    // Drawn last, so that messages lie over any panel.
    DrawMessages(composed, messages);
    return composed;
}

}  // namespace console::host
