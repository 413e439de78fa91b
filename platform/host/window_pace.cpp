// SPDX-License-Identifier: GPL-2.0-or-later
// The player's pace in the window (see window_pace.h). Rests on the shell's rules, the
// console's clock (HoldClock, StepClock, SetGameSpeed), the sound and the title.
#include "host/window_pace.h"

#include <string>

#include "console.h"
#include "leave.h"
#include "messages.h"

namespace console::window {

void ResetPace(Pace& pace) { pace.holding = false; }

void PaceKey(host::Shell& shell, settings::Settings& now, const host::KeyAction& action) {
    if (action.does == host::KeyDoes::Pause) {
        host::ToggleHold(shell, leave::Requested());
        messages::Post(host::HoldSaid(shell));
    } else if (action.does == host::KeyDoes::Step && shell.onHold) {
        StepClock();
    } else if (action.does == host::KeyDoes::Speed && host::StepSpeed(shell, action.speedStep)) {
        SetSpeed(shell, now, shell.speed);
        messages::Post(host::SpeedSaid(shell));
    }
}

void SetSpeed(host::Shell& shell, settings::Settings& now, int speed) {
    shell.speed = now.speed = speed;
    SetGameSpeed(speed);
}

bool FollowHold(Pace& pace, const host::Shell& shell, Video& video, Sound& sound) {
    const bool changed = host::Holding(shell) != pace.holding;
    if (changed) {
        pace.holding = !pace.holding;
        HoldClock(pace.holding);
        HoldSound(sound, pace.holding);
    }
    ShowPaceMark(video, host::PaceMark(shell));  // once the clock is held: "paused" is true
    return changed;
}

}  // namespace console::window
