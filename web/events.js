// SPDX-License-Identifier: GPL-2.0-or-later
// The page's events: what happened, told by the module (through web/bridge.js) or by
// one of the page's modules, to every module that wants to know; none asks another for
// a flag. Each event's detail is a plain record:
//   loaded    {module}   the module's runtime is up: its exports can be called
//   keys      {table}    the keys to name and put on the pad (platform/host/key_texts.h)
//   started   {}         the console has started
//   picture   {vblank, dialogOpen, pixels}  a new picture is on the canvas: the blank it
//                        came at, whether the leave dialog is over it, its RGBA bytes
//   dialog    {open}     the leave dialog opened or closed
//   ended     {status}   the game has ended, with its exit status
//   failed    {what}     the module stopped on an error
//   touchpad  {shown}    the touch pad came or went
//   cue       {vblank, delay}  a sound effect starts at that blank, heard in `delay` ms
//   pace      {held, mark, said}  the pace changed: the player holds the game or not,
//                        the mark to show outside the picture ("paused", "50 %", ""),
//                        the words for the player's change ("Paused", "" for none)
//   shows     {text}     what is on show, in words (the canvas's text alternative)
//   said      {text}     a change the player made, in words for the live region (the
//                        sound keys': "Volume 60 %")
//   setting   {name, value}  a setting as the page starts, or the player's change of it
//                        (web/settings.js)
//   settings  {}         the settings panel is to open or close (the touch pad's button)
const target = new EventTarget();

export function tell(name, detail = {}) {
  target.dispatchEvent(new CustomEvent(name, { detail }));
}

// Calls listener(detail) for each `name` event from now on.
export function on(name, listener) {
  target.addEventListener(name, (event) => listener(event.detail));
}
