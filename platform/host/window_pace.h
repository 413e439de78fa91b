// SPDX-License-Identifier: GPL-2.0-or-later
// The player's pace in the window: the console held while the player is away or holds
// the game (P), one vertical blank at a time while held (.), the game speed ([ and ]),
// and the pace shown in the window's title, outside the picture. The rules are the
// shell's (shell.h); here the window's clock, sound and title follow them.
#pragma once
#include "host/keys.h"
#include "host/settings.h"
#include "host/shell.h"
#include "host/window_sound.h"
#include "host/window_video.h"

namespace console::window {

struct Pace {
    bool holding = false;  // the clock and the sound are held
};

// A run's start: nothing held.
void ResetPace(Pace& pace);
// A pace key pressed (Pause, Step, Speed; any other action does nothing): the hold on
// or off, one blank let through while held, the game speed (kept in the settings).
void PaceKey(host::Shell& shell, settings::Settings& now, const host::KeyAction& action);
// The game speed from now on (one of kGameSpeeds): the shell's, the console's and the
// settings'.
void SetSpeed(host::Shell& shell, settings::Settings& now, int speed);
// After the events of a wake-up: the clock and the sound held or let go as the shell
// says (away, held, a leave on its way), the pace in the title. True when the hold
// changed (the picture's marks are drawn anew).
bool FollowHold(Pace& pace, const host::Shell& shell, Video& video, Sound& sound);

}  // namespace console::window
