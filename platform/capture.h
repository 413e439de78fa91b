// SPDX-License-Identifier: GPL-2.0-or-later
// The console's outputs: the trace (--trace), every frame shown (--frames) and the
// mixed audio (--audio-out). Every file is whole or reported: pictures are written
// under a scratch name and renamed once whole (whole_file.h), the WAV's header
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
// One stretch of the hardware's mixed output: `count` pairs, left and right.
void Audio(const int16_t* pairs, int count);
// At each vertical blank, the frame the display showed: 480 x 272 pixels, 512 a line,
// or null while the display is off (a black frame), written as FOLDER/NNNNNN.png; and
// once a second of console time, the trace written so far goes to its file. False once
// an output could not be written during this run (exit status 3).
bool OnVblank(uint64_t vblank, const uint32_t* picture);
// The trace written so far goes to its file (the clock is held: no blank may come).
void FlushTrace();

//----------------------------------------------------------------------------------
// Pictures, for the frames above and for screenshots (host/screenshot.h).

// A packed picture (rows `stride` pixels apart, 0xAABBGGRR) as an 8-bit RGB PNG in
// memory; alpha is dropped. False with libpng's reason in *error.
bool EncodePng(const uint32_t* pixels, int width, int height, int stride, std::vector<uint8_t>* png,
               std::string* error);

}  // namespace console::capture
