// SPDX-License-Identifier: GPL-2.0-or-later
// Counts the instructions of the music's decoding under callgrind: "player" fills
// blocks through the game's channel callback until the tune is used up, "libmad"
// decodes the same file with a bare loop. The frames of the player's first block
// (which waits for a vertical blank) are left out of the count on both sides.
// Run: valgrind --tool=callgrind --collect-atstart=no mp3_count player|libmad FILE
// (count_mp3.sh runs both sides on both tunes and prints the ratios).
// Rests on the music player, libmad, a headless console and callgrind's client requests.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console.h"
#include "mp3_work.h"
#include "mp3player.h"
#include "mp3player_state.h"

namespace {

short gBlock[2 * twbench::kBlockPairs];
twbench::BareDecoder gBare;

// The player: one block outside the count, then blocks until the tune is used up.
void CountPlayer(const std::string& path) {
    twbench::PlayerStart(path);
    twbench::PlayerBlock(gBlock);
    int firstFrames = MP3_State().FrameCount, blocks = 0;
    CALLGRIND_TOGGLE_COLLECT;
    while (!MP3_EndOfStream()) twbench::PlayerBlock(gBlock), blocks++;
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("player: %d frames counted in %d blocks\n", MP3_State().FrameCount - firstFrames, blocks);
}

// The bare loop: outside the count the frames that the player's first block needs,
// then every frame to the end.
void CountLibmad(const std::string& path) {
    twbench::BareOpen(gBare, path);
    for (unsigned pairs = 0; pairs < twbench::kBlockPairs && twbench::BareFrame(gBare);) pairs += gBare.length;
    int frames = 0;
    CALLGRIND_TOGGLE_COLLECT;
    while (twbench::BareFrame(gBare)) frames++;
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("libmad: %d frames counted\n", frames);
    twbench::BareClose(gBare);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "player") != 0 && std::strcmp(argv[1], "libmad") != 0)) {
        std::fprintf(stderr, "usage: mp3_count player|libmad FILE\n");
        return 2;
    }
    std::string side = argv[1], path = argv[2];
    // The player reads its file and waits for vertical blanks through the console.
    return console::RunOnConsole([&] { side == "player" ? CountPlayer(path) : CountLibmad(path); });
}
