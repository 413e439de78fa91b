// SPDX-License-Identifier: GPL-2.0-or-later
// What a player meets around the game in every port with a screen (the window and the
// page), said once: the leave dialog, the key help, the notice once the game has ended,
// the pause, what the game sees of the buttons held meanwhile, and when a picture has
// changed. A plain record and plain functions, like held.h: each port maps its own
// keys and pad buttons onto the few here, draws what Compose gives, and keeps the
// record on one thread of its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/held.h"
#include "host/overlay.h"
#include "host/setting_table.h"

namespace console::host {

struct Shell {
    bool dialog = false;     // the leave dialog is open: the game sees nothing
    bool help = false;       // the keys are on show: the game sees nothing
    bool settings = false;   // the settings overlay is open: the game sees nothing
    int settingsRow = 0;     // its chosen row (InPlaySettings)
    bool hasSettings = false;  // the port has the settings overlay (the dialog says how)
    bool ended = false;      // the game waits for nothing but HOME: say how to go on
    bool paused = false;     // the console holds (focus lost, page hidden)
    bool onHold = false;     // the player holds the game (P): a step lets one blank pass
    int speed = 100;         // the game speed, per cent (kGameSpeeds)
    bool playAgain = false;  // the port can play again (the dialog says R does)
    Held held;               // what the player holds
};

// The keys and pad buttons the shell answers, as a port maps them.
enum class Key { Enter, Escape, PlayAgain, Help, Settings, Other };
enum class PadButton { Confirm, Back, Home, PlayAgain, Settings, Other };

// A key pressed (not a repeat); `ctrl` with Control held. True when the shell took it
// (the game never sees it as anything but held): the dialog and the settings overlay
// take every key; Escape opens the dialog, or closes the help or the settings; Help
// opens and closes the help; Settings opens and closes the settings (from the dialog
// too, where the port has them); PlayAgain with Control (or R in the dialog) plays
// again.
bool KeyPressed(Shell& shell, Key key, bool ctrl);
// A pad button pressed: in the dialog Confirm leaves, Back and Home return, PlayAgain
// plays again, Settings opens the settings; in the settings Back and Home close them;
// outside both Home opens the dialog.
void PadPressed(Shell& shell, PadButton button);

// A move in the settings overlay: a D-pad button of the console's, on a key or a pad.
enum class Move { None, Up, Down, Left, Right };
// The move of the console buttons a key or pad button presses (the D-pad's alone).
Move MoveOf(uint32_t buttons);
// In the open settings overlay: Up and Down choose a row, staying at the ends; Left and
// Right change its value in `now` (Stepped). The setting changed, or null.
const SettingEntry* MoveInSettings(Shell& shell, settings::Settings& now, Move move);
// The settings overlay's lines: a title, a row a setting with its value, the chosen
// one marked, and the keys that work it.
std::vector<std::string> SettingsLines(const Shell& shell, const settings::Settings& now);

void OpenDialog(Shell& shell);
// Back to the game; what was held meanwhile stays hidden until let go.
void CloseDialog(Shell& shell);
// The player confirmed leaving (or closed the window): as HOME confirmed, the console
// takes it at its next vertical blank (leave.h). Never waits on the console.
void ConfirmLeave(Shell& shell);
// Leaves and plays again (leave::RequestPlayAgain).
void PlayAgain(Shell& shell);

// The player went away (the window lost the focus, the page was hidden) or came back:
// the console holds while the player is away, if the player wants that, unless a leave
// is on its way (the console must run to take it). True when `paused` changed: the port
// then holds or lets go the clock (HoldClock) and its sound.
bool HoldWhileAway(Shell& shell, bool away, bool pauseWhenAway, bool leaving);

// Whether the console holds: the player is away, or holds the game.
bool Holding(const Shell& shell);
// The player's hold on and off (P). Not while a leave is on its way (`leaving`): the
// console must run to take it (ConfirmLeave and PlayAgain end the hold too).
void ToggleHold(Shell& shell, bool leaving);
// The game speed one step slower (-1) or faster (+1) among kGameSpeeds, staying at
// the ends; true when it changed.
bool StepSpeed(Shell& shell, int step);
// What a port says (a message, the page's live region) as the player holds the game
// or lets it go on, and as the game speed changes.
std::string HoldSaid(const Shell& shell);
std::string SpeedSaid(const Shell& shell);
// What the port shows outside the picture while the pace is not the usual one
// ("paused", "50 %"), joined by " · "; empty at full speed and running.
std::string PaceMark(const Shell& shell);

// The port has just taken the keyboard (the window opened or got the focus back): keys
// already down count only once they have been let go and pressed again. Call it once
// `held` has the keys as they are now.
void KeyboardTaken(Shell& shell);

// Whether the game sees buttons now: not while the dialog, the help or the settings
// are open.
bool GameSeesButtons(const Shell& shell);
// The buttons the game sees now.
uint32_t GameButtons(const Shell& shell);

// The game's picture as a port keeps it (480 x 272, opaque), and when to look at it
// again: at every blank where the console noted a write to video memory, else every
// kQuietCompareBlanks blanks (backend.h).
struct KeptPicture {
    uint32_t pixels[kPictureWidth * kPictureHeight] = {};
    int quietBlanks = 0;
};
// Black, as the display is before the game shows anything (a run's start).
void ResetPicture(KeptPicture& kept);
// At a vertical blank, the picture shown (512 pixels a line; null: the display is off,
// black): keeps it and returns true when it differs from the one kept.
bool KeepPicture(KeptPicture& kept, const uint32_t* shown, bool noted);

// The lines of the ended notice and of the pause.
std::vector<std::string> EndedLines(const Shell& shell);
std::vector<std::string> PausedLines();

// The picture to show: `picture` itself when nothing is over it, else `composed` with
// the ended notice or the pause, the dialog, the help or the settings (panelLines) and
// the messages over it.
const uint32_t* Compose(const Shell& shell, const uint32_t* picture, uint32_t* composed,
                        const std::vector<std::string>& panelLines, const std::vector<std::string>& messages);

}  // namespace console::host
