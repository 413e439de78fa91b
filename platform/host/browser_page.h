// SPDX-License-Identifier: GPL-2.0-or-later
// The page's interface: all that the browser edition's module and its page (web/) say
// to each other passes here, and nowhere else. The back-end (browser.cpp) and the
// start-up (browser_main.cpp) call the plain functions below; browser_page.cpp holds
// every EM_JS and every export of the module.
//
// The module calls the page (EM_JS; the page's side is web/bridge.js, which passes
// each call to the module it is for and tells the page's events):
//   tw_page_draw(rgba, vblank, dialogOpen)  a new picture to show, at blank `vblank`,
//                                     the leave dialog open over it or not
//   tw_page_audio(pairs, count, ahead)  a mixed period: `count` 16-bit stereo pairs,
//                                     `ahead` pairs' time before it is due
//   tw_page_audio_queued()            pairs the page holds, not yet played; -1 without sound
//   tw_page_sampled(vblank)           the buttons changed at this blank's sample
//   tw_page_screenshot(rgba)          F12: save the picture as a PNG
//   tw_page_toggle_fullscreen()       F11, Alt+Enter
//   tw_page_plan_turn(ms)             call tw_turn in `ms` ms (the plan replaces the last)
//   tw_page_started()                 the console has started
//   tw_page_ended(status)             the game has ended with this exit status
//   tw_page_cue(vblank, delayMs)      a sound effect starts at blank `vblank`, heard
//                                     in `delayMs` ms (after what the page's sound holds)
//   tw_page_pace(held, mark, said)    the pace changed: whether the player holds the
//                                     game, what to show outside the picture
//                                     ("paused", "50 %", "" at full speed and running)
//                                     and what to say of the change ("Paused")
//   tw_page_shows(text)               what is on show, in words, for the canvas's text
//                                     alternative (a scene, the dialog, paused, the end)
//   tw_page_settings()                the settings key (F2): the panel opens or closes
//   tw_page_settings_move(move)       a pad's press while the panel is open: "up",
//                                     "down", "left", "right" (the D-pad) or "back" (B)
//   tw_page_speed(percent)            the player changed the game speed ([ and ])
//   tw_page_toggle_mute()             the mute key (M): the sound off or on
//   tw_page_step_volume(percent)      a volume key (- or +): the volume by `percent`,
//                                     up or down, and the sound on
// The page calls the module (exports; web/main.js and web/harness.js):
//   tw_turn()        a planned turn has come
//   tw_draw_now()    draws the picture on show now (the test harness reads it back)
//   tw_vblanks()     the vertical blanks so far (the tests' waits)
//   tw_clock()       the console's clock, in seconds
//   tw_key_table()   the keys line's and the touch pad's keys, as JSON (key_texts.h)
//   tw_settings_table()  the settings a player changes in play, with their values,
//                    defaults and texts, as JSON (setting_table.h)
//   tw_pads_seen()   a gamepad has come (web/pads.js): read the pads from now on
//   tw_settings_panel(open)  the settings panel opened (1) or closed (0)
//   tw_set_speed(percent)    the game speed (100, 75, 50, 25); 0 when not one of them
//   tw_set_hold_when_hidden(hold)  whether a hidden page holds the game
//   tw_data_files()  the asset files the page fetches into /game, "a.png:b.wav"
#pragma once
#include <cstdint>

namespace console::browser::page {

// A new picture (480 x 272 RGBA, 480 pixels a line), shown until the next.
void Draw(const uint32_t* rgba, uint64_t vblank, bool dialogOpen);
void Audio(const int16_t* pairs, int count, int ahead);
int AudioQueued();
void Sampled(uint64_t vblank);
void Screenshot(const uint32_t* rgba);
void ToggleFullscreen();
void PlanTurn(double ms);
void Started();
void Ended(int status);
void Cue(uint64_t vblank, int delayMs);
void Pace(bool held, const char* mark, const char* said);
void Shows(const char* text);
void Settings();
void SettingsMove(const char* move);
void Speed(int percent);
void ToggleMute();
void StepVolume(int percent);

}  // namespace console::browser::page
