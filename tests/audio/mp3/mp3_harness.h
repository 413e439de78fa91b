// SPDX-License-Identifier: GPL-2.0-or-later
// What the music player's tests share: fixture paths, a direct libmad decode that
// tells which pairs a tune must give, and a driver that plays blocks through the
// callback and keeps what each block wrote.
#pragma once
#include <mad.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mp3test {

constexpr unsigned int kBlockPairs = 1024;

std::string DataPath(const std::string& name);    // tests/audio/mp3/data/NAME
std::string VectorPath(const std::string& name);  // the outside MP3 vectors
bool HaveVectors();

// Sets the player up on channel 1, loads the fixture NAME and starts playing it.
void LoadAndPlay(const std::string& name);

// Runs body on a headless console with the player in its program-start state, and
// releases the player's memory afterwards.
void OnConsole(const std::function<void()>& body);

// One stretch of decoding: `path` from its first byte, either in a new stream (as
// after MP3_Load) or in the same one (as the player's restart at the end of the data),
// for at most maxFrames frames (-1: until the data is used up).
struct Segment {
    std::string path;
    bool newStream = true;
    int maxFrames = -1;
};

// What decoding the segments one after another with one decoder gives.
struct Decoded {
    std::vector<int16_t> pairs;      // left, right interleaved
    std::vector<int> frameLengths;  // pairs of each frame, in order
    mad_timer_t duration = mad_timer_zero;  // playing time of all the frames
};
Decoded DecodeDirect(const std::vector<Segment>& segments);
// The same file decoded `passes` times in a row, as the looping player does.
Decoded DecodeLooped(const std::string& path, int passes);

// What a run of blocks through MP3Callback showed.
struct Played {
    std::vector<int16_t> written;  // the decoded part of every block, in order
    std::vector<int> carryAfter;   // samplesInOutput after each block
    std::vector<int> framesIn;     // frames decoded in each block
    std::vector<int> writtenIn;    // pairs decoded into each block
    int blocks = 0;
    int dirtyTails = 0;  // blocks whose part after the decoded pairs is not silent
    bool reachedEos = false;
};
// Plays up to maxBlocks blocks, stopping after the block in which the data runs out
// when untilEos. frameLengths[k] is the length of the k-th frame decoded from the run's
// start; it tells how many pairs each block took from decoding.
Played PlayBlocks(int maxBlocks, bool untilEos, const std::vector<int>& frameLengths);

}  // namespace mp3test
