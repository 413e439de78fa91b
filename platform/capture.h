// SPDX-License-Identifier: GPL-2.0-or-later
// The console's outputs: the trace (--trace), every frame shown (--frames), the mixed
// audio (--audio-out) and the window's screenshots. Every file is whole or reported:
// pictures are written under a scratch name and renamed once whole, the WAV's header
// is rewritten with the true sizes after every second of audio, the trace goes out in
// whole lines, and a write error gives one line naming the file and ends the run with
// exit status 3. The console hands its outputs over in memory; one writer thread does
// the host I/O, so a console thread waits on a disk while holding the kernel lock only
// when about sixteen frames already wait for the writer (a slow disk slows the run
// instead of filling the memory), and in a page, which has no writer thread.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "console.h"

namespace console::capture {

//----------------------------------------------------------------------------------
// The run's outputs.

// Opens the outputs the options name, before the run: the trace and the WAV are
// created, the frames' folder is made if need be and tried with a scratch file. When a
// target cannot be written, says so in one line naming it, leaves nothing open and
// returns false: the run must not start (exit status 2).
bool Open(const Options& options);
// Writes out everything handed over, makes every file whole (the WAV's header true)
// and closes them; a write error is reported in one line. Any thread; a second call
// does nothing.
void Close();
// As Close, but returns after `limit` even if the writing is not done: for ending a
// process whose console does not answer. What is on disk stays valid.
void Abandon(std::chrono::milliseconds limit);
// True once an output could not be written during this run (exit status 3).
bool Failed();

// The trace: one whole line (without its newline), kept in order.
bool Tracing();
void TraceLine(const char* text, size_t length);
// A frame the display showed at a vertical blank: 480 x 272 pixels, 512 a line, or
// null while the display is off (a black frame). Written as FOLDER/NNNNNN.png.
void Frame(const uint32_t* picture, uint64_t vblank);
// One stretch of the hardware's mixed output: `count` pairs, left and right.
void Audio(const int16_t* pairs, int count);
// At each vertical blank: once a second of console time, the trace written so far
// goes to its file.
void OnVblank(uint64_t vblank);

//----------------------------------------------------------------------------------
// Pictures and whole files, for the outputs above and for screenshots.

// A packed picture (rows `stride` pixels apart, 0xAABBGGRR) as an 8-bit RGB PNG in
// memory; alpha is dropped. False with libpng's reason in *error.
bool EncodePng(const uint32_t* pixels, int width, int height, int stride, std::vector<uint8_t>* png,
               std::string* error);
// Writes bytes as the file at path: to a scratch name in the same folder, renamed to
// path once whole (replacing a file of that name). False with the reason in *error,
// and nothing left behind.
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// The folder screenshots go to: $XDG_PICTURES_DIR, else the pictures folder of the
// desktop's user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config), else $HOME, else the home
// folder the user database gives; empty when there is none. Never the working folder:
// that is the game's data folder, which an installed game does not own.
std::string ScreenshotFolder();
// Saves a packed 480 x 272 picture in folder as the next free "tumblerwerk-NNNN.png"
// (0001 to 9999), named only once it is whole; returns its path, or "" with the reason
// ("PATH: reason") in *error and nothing left behind.
std::string SaveScreenshot(const std::string& folder, const uint32_t* picture, std::string* error);

}  // namespace console::capture
