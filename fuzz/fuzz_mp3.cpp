// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target of the music player: arbitrary bytes as the tune, played through the
// channel callback for 48 blocks of 1024 pairs (past the end of a short tune, so its
// loop restarts too), as the channel thread would. The carry-over must stay within
// its buffer after every block. Rests on the music player (libmad); no console runs:
// its calls from this host thread never block.
#include <vector>

#include "fuzz_input.h"
#include "mp3player.h"
#include "mp3player_state.h"

namespace {

constexpr int kChannel = 1;
constexpr unsigned int kBlockPairs = 1024;  // what the audio channel library asks for
constexpr int kBlocks = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MP3_Init(kChannel);
    if (MP3_Load(fuzz::StoreInput(data, size)) != 1) fuzz::Fail("MP3_Load refused a small in-memory file");
    MP3_Play();
    // Exactly one block: the sanitizers see any write past it.
    std::vector<short> block(2 * kBlockPairs);
    for (int i = 0; i < kBlocks; i++) {
        MP3Callback(block.data(), kBlockPairs, nullptr);
        const int waiting = MP3_State().samplesInOutput;
        if (waiting < 0 || waiting > kMP3CarryPairs) fuzz::Fail("the carry-over holds more pairs than its buffer");
    }
    MP3_Stop();
    MP3_FreeTune();
    MP3_ResetState();
    return 0;
}
