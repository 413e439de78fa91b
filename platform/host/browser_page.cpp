// SPDX-License-Identifier: GPL-2.0-or-later
// The page's interface (see browser_page.h for the list): the module's calls on the
// page, each an EM_JS function that hands what the page needs to web/bridge.js as
// arguments (the module's memory with the pointers into it), and the module's exports
// that the page calls.
#include "host/browser_page.h"

#include <emscripten.h>

#include "console.h"
#include "host/browser.h"
#include "host/key_texts.h"
#include "host/setting_table.h"

#ifndef TW_DATA_FILES
#define TW_DATA_FILES ""
#endif

// The page's side: Module.twPage is what web/main.js gave the module (web/bridge.js).
EM_JS(void, tw_page_draw, (const void* rgba, double vblank, int dialogOpen),
      { Module.twPage.draw(HEAPU8.buffer, rgba, vblank, dialogOpen !== 0); });
EM_JS(void, tw_page_audio, (const int16_t* pairs, int count, int ahead), {
    Module.twPage.audio(HEAP16, pairs >> 1, count, ahead);
});
EM_JS(int, tw_page_audio_queued, (void), { return Module.twPage.audioQueued(); });
EM_JS(void, tw_page_sampled, (double vblank), { Module.twPage.sampled(vblank); });
EM_JS(void, tw_page_screenshot, (const void* rgba), { Module.twPage.screenshot(HEAPU8.buffer, rgba); });
EM_JS(void, tw_page_toggle_fullscreen, (void), { Module.twPage.toggleFullscreen(); });
EM_JS(void, tw_page_plan_turn, (double ms), { Module.twPage.planTurn(ms); });
EM_JS(void, tw_page_started, (void), { Module.twPage.started(); });
EM_JS(void, tw_page_ended, (int status), { Module.twPage.ended(status); });
EM_JS(void, tw_page_cue, (double vblank, int delayMs), { Module.twPage.cue(vblank, delayMs); });
EM_JS(void, tw_page_pace, (int held, const char* mark, const char* said),
      { Module.twPage.pace(held !== 0, UTF8ToString(mark), UTF8ToString(said)); });
EM_JS(void, tw_page_shows, (const char* text), { Module.twPage.shows(UTF8ToString(text)); });
EM_JS(void, tw_page_settings, (void), { Module.twPage.settings(); });
EM_JS(void, tw_page_settings_move, (const char* move), { Module.twPage.settingsMove(UTF8ToString(move)); });
EM_JS(void, tw_page_speed, (int percent), { Module.twPage.speed(percent); });
EM_JS(void, tw_page_toggle_mute, (void), { Module.twPage.toggleMute(); });
EM_JS(void, tw_page_step_volume, (int percent), { Module.twPage.stepVolume(percent); });

namespace console::browser::page {

void Draw(const uint32_t* rgba, uint64_t vblank, bool dialogOpen) { tw_page_draw(rgba, double(vblank), dialogOpen); }
void Audio(const int16_t* pairs, int count, int ahead) { tw_page_audio(pairs, count, ahead); }
int AudioQueued() { return tw_page_audio_queued(); }
void Sampled(uint64_t vblank) { tw_page_sampled(double(vblank)); }
void Screenshot(const uint32_t* rgba) { tw_page_screenshot(rgba); }
void ToggleFullscreen() { tw_page_toggle_fullscreen(); }
void PlanTurn(double ms) { tw_page_plan_turn(ms); }
void Started() { tw_page_started(); }
void Ended(int status) { tw_page_ended(status); }
void Cue(uint64_t vblank, int delayMs) { tw_page_cue(double(vblank), delayMs); }
void Pace(bool held, const char* mark, const char* said) { tw_page_pace(held, mark, said); }
void Shows(const char* text) { tw_page_shows(text); }
void Settings() { tw_page_settings(); }
void SettingsMove(const char* move) { tw_page_settings_move(move); }
void Speed(int percent) { tw_page_speed(percent); }
void ToggleMute() { tw_page_toggle_mute(); }
void StepVolume(int percent) { tw_page_step_volume(percent); }

}  // namespace console::browser::page

// The page's timer for a turn has come.
extern "C" EMSCRIPTEN_KEEPALIVE void tw_turn() { console::browser::Turn(); }

// For the page's test harness, which reads the canvas back (window.tumblerwerk.screen()).
extern "C" EMSCRIPTEN_KEEPALIVE void tw_draw_now() { console::browser::DrawNow(); }

// For the page's tests and measurements: the vertical blanks passed so far, and the
// console's clock in seconds.
extern "C" EMSCRIPTEN_KEEPALIVE double tw_vblanks() { return double(console::VblankCount()); }
extern "C" EMSCRIPTEN_KEEPALIVE double tw_clock() { return double(console::Now()) / double(console::kTicksPerSecond); }
// ... and whether the blanks may wait (the picture stands still; browser::BlanksWait).
extern "C" EMSCRIPTEN_KEEPALIVE int tw_blanks_wait() { return console::browser::BlanksWait(); }

// The keys the page names under the picture and puts on its touch pad, from the
// shell's one table; valid for the module's life.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tw_key_table() { return console::host::KeyTableJson(); }
extern "C" EMSCRIPTEN_KEEPALIVE const char* tw_settings_table() { return console::host::SettingTableJson(); }

// A gamepad has come: the module reads the pads before each turn from now on.
extern "C" EMSCRIPTEN_KEEPALIVE void tw_pads_seen() { console::browser::PadsSeen(); }

// The page's settings panel and what it changes in the module.
extern "C" EMSCRIPTEN_KEEPALIVE void tw_settings_panel(int open) { console::browser::SettingsPanel(open != 0); }
extern "C" EMSCRIPTEN_KEEPALIVE int tw_set_speed(int percent) { return console::browser::SetSpeed(percent) ? percent : 0; }
extern "C" EMSCRIPTEN_KEEPALIVE void tw_set_hold_when_hidden(int hold) { console::browser::HoldWhenHidden(hold != 0); }

// The asset files, as the desktop's start-up looks for them in its data folder
// (TW_DATA_FILES, from CMakeLists.txt's list): the page fetches them before main.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tw_data_files() { return TW_DATA_FILES; }
