// SPDX-License-Identifier: GPL-2.0-or-later
// The window's settings, read as it opens, and its overlay (see window_settings.h).
// Rests on the settings file, the shell's rules, the pace (SetSpeed), the sound's
// volume and the picture's scaling.
#include "host/window_settings.h"

#include <chrono>

#include "host/window_pace.h"
#include "messages.h"

namespace console::window {
namespace {

// The settings as the overlay shows them: the game speed is the shell's.
settings::Settings Shown(const host::Shell& shell, const settings::Settings& now) {
    settings::Settings shown = now;
    shown.speed = shell.speed;
    return shown;
}

// A move in the overlay, and what the setting it changed does at once.
void MoveAndFollow(const SettingsParts& parts, host::Move move) {
    settings::Settings shown = Shown(parts.shell, parts.now);
    const host::SettingEntry* changed = host::MoveInSettings(parts.shell, shown, move);
    if (!changed) return;
    const int value = host::ValueOf(*changed, shown);
    if (changed->number == &settings::Settings::speed) {
        SetSpeed(parts.shell, parts.now, value);
        return;
    }
    host::SetValue(*changed, parts.now, value);
    if (changed->number == &settings::Settings::volume || changed->flag == &settings::Settings::mute)
        FollowSettings(parts.sound, parts.now);
    if (changed->flag == &settings::Settings::wholeScale) SetWholeScale(parts.video, parts.now.wholeScale);
}

}  // namespace

settings::PlayerFile LoadPlayerSettings(Bindings* bindings, Sound& sound) {
    settings::PlayerFile file = settings::LoadPlayerFile();
    if (!PlayerBindings(file.loaded, file.path, bindings)) file.found = settings::Found::Broken;
    FollowSettings(sound, file.now);
    messages::SetShownFor(std::chrono::seconds(file.now.messageSeconds));
    return file;
}

bool SettingsTakeKey(const SettingsParts& parts, const KeyAction& action, SDL_Scancode code, bool repeat) {
    if (!parts.shell.settings) return false;
    if (!repeat) host::KeyPressed(parts.shell, action.shellKey, action.ctrl);  // Escape, F2: closed
    if (parts.shell.settings) MoveAndFollow(parts, host::MoveOf(KeyButton(parts.bindings, code)));
    return true;
}

bool SettingsTakePad(const SettingsParts& parts, SDL_GameControllerButton button) {
    if (!parts.shell.settings) return false;
    host::PadPressed(parts.shell, ShellPadButton(button));  // B: closed
    if (parts.shell.settings) MoveAndFollow(parts, host::MoveOf(PadButton(button)));
    return true;
}

std::vector<std::string> SettingsOverlayLines(const host::Shell& shell, const settings::Settings& now) {
    return host::SettingsLines(shell, Shown(shell, now));
}

}  // namespace console::window
