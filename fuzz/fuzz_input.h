// SPDX-License-Identifier: GPL-2.0-or-later
// What the fuzz targets share: the libFuzzer entry point they each define, and
// in-memory files through which an input reaches a loader that opens a file by name.
// Rests on Linux's memfd_create and /proc/self/fd.
#pragma once
#include <cstddef>
#include <cstdint>

// Runs one input through the target; always returns 0. Defined once per target;
// called by libFuzzer, or by replay_main.cpp for every file of a corpus.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// Replaces the contents of the process's input file with the bytes and returns its
// path ("/proc/self/fd/N"), which any open() reads from the start.
const char* StoreInput(const uint8_t* data, size_t size);
// The path of a second in-memory file, empty at first, for a loader's output.
const char* ScratchPath();
// Writes "fuzz: <what>" on standard error and aborts, so that the fuzzer keeps the
// input as a crash.
[[noreturn]] void Fail(const char* what);

}  // namespace fuzz
