// SPDX-License-Identifier: GPL-2.0-or-later
// What one sound file may hold, for the music player and the sound effects alike.
#pragma once

// The console has 24 MiB of user memory in all: a tune or a sound larger than this
// would not fit beside the pictures and the rest, and the console's heap refuses it,
// so the players refuse it the same way. (It also keeps lengths, with the decoder's
// guard bytes, well inside an int.)
constexpr long long kMaxSoundFileBytes = 16 * 1024 * 1024;
