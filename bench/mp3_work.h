// SPDX-License-Identifier: GPL-2.0-or-later
// The two sides of the music benchmarks: the game's player filling blocks through its
// channel callback, and a bare libmad loop decoding the same tune held in memory.
// Rests on the music player (mp3player.h), libmad and the audio channel stand-in.
#pragma once
#include <mad.h>

#include <string>
#include <vector>

namespace twbench {

constexpr int kBlockPairs = 1024;  // what the channel library asks of a callback

// A tune to measure: the game's own (44.1 kHz stereo) and, when the build could make
// it, the same music as 22.05 kHz mono. Only tunes whose file exists are listed.
struct Tune {
    std::string name, path;
};
std::vector<Tune> Tunes();

std::vector<unsigned char> ReadWholeFile(const std::string& path);

// The player on channel 1, the tune loaded and playing. Call on a console thread.
void PlayerStart(const std::string& path);
// One block of 1024 pairs through the callback installed on channel 1.
void PlayerBlock(short* pairs);

// A bare decoding loop: the tune in memory with libmad's guard bytes, each frame
// decoded, synthesised and converted to 16-bit pairs, and nothing else.
struct BareDecoder {
    std::vector<unsigned char> bytes;
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    short pairs[2 * 1152];
    unsigned length;  // pairs of the last frame
};
void BareOpen(BareDecoder& d, const std::string& path);
// Back to the start of the tune.
void BareRewind(BareDecoder& d);
// Decodes the next frame into d.pairs; false once the tune is used up.
bool BareFrame(BareDecoder& d);
void BareClose(BareDecoder& d);

}  // namespace twbench
