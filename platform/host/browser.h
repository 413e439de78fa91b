// SPDX-License-Identifier: GPL-2.0-or-later
// The browser back-end, for the page's start-up (browser_main.cpp): the console's
// screen on the page's canvas, its controller on the page's keys and gamepads, its
// sound through Web Audio; and the page's headless mode for tests, the headless
// back-end's scripted controller with the picture kept for the page.
#pragma once
#include "host/backend.h"
#include "console.h"

namespace console::browser {

const Backend* PageBackend();
const Backend* PageHeadlessBackend();

// Before each turn of the processor: reads the gamepads, once one has come.
void BeforeTurn();
// A gamepad has come (the page listens for them, web/pads.js): read them from now on.
void PadsSeen();
// True once a gamepad has come: they are read at every turn.
bool ReadsPads();
// After each turn: draws the picture on the canvas if it changed, and lets the blanks
// wait while it stands still (SetBlankLag).
void AfterTurn();
// True while the blanks may wait: the picture has stood still a second, nothing held.
bool BlanksWait();
// Draws the picture on the canvas now.
void DrawNow();
// True while the console holds for a hidden page: no turn is to be planned.
bool Holding();

// The page's start-up (browser_main.cpp): plans a turn now (the console goes on after
// a hold, or starts).
void WakeTurns();
// The page's start-up: a turn of the processor, planned by the page's timer.
void Turn();

// The page's settings panel (web/settings.js): open or not (while open the game sees
// no button, and the pads' D-pad and B are the panel's), the game speed (false: not
// one of kGameSpeeds) and whether a hidden page holds the game.
void SettingsPanel(bool open);
bool SetSpeed(int percent);
void HoldWhenHidden(bool hold);

}  // namespace console::browser
