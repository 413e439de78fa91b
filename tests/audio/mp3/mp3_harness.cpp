// SPDX-License-Identifier: GPL-2.0-or-later
// The music player's test harness: fixture paths, the direct decode and the block
// driver. Rests on libmad, the player's test view and the console's test runner.
#include "mp3_harness.h"

#include <gtest/gtest.h>

#include <fstream>

#include "console.h"
#include "mp3player.h"
#include "mp3player_state.h"
#include "pspdebug.h"
#include "test_files.h"

namespace mp3test {

// A failed ASSERT returns from this function only. The caller goes on, so one that needs a playing
// tune has to check for the failure itself.
void LoadAndPlay(const std::string& name) {
    MP3_Init(1);
    ASSERT_EQ(MP3_Load(DataPath(name).c_str()), 1) << name;
    ASSERT_EQ(MP3_Play(), 1);
}

std::string DataPath(const std::string& name) { return std::string(TW_MP3_DATA_DIR) + "/" + name; }

std::string VectorPath(const std::string& name) { return std::string(TW_TESTDATA_DIR) + "/mp3/" + name; }

// Judged by the manifest alone; the other files of the directory are not looked at.
bool HaveVectors() { return std::ifstream(VectorPath("manifest.tsv")).good(); }

// Resets the player before and after the body, so no state passes from one test to the next. An
// ASSERT failing in the body returns from the body only, and the second reset still runs.
void OnConsole(const std::function<void()>& body) {
    int status = console::RunOnConsole([&] {
        MP3_ResetState();
        pspDebugScreenInit();
        body();
        MP3_ResetState();
    });
    EXPECT_EQ(status, 0);
}

static std::vector<unsigned char> ReadWithGuard(const std::string& path) {
    EXPECT_GE(support::FileSize(path), 0) << path;
    std::vector<unsigned char> bytes = support::ReadBytes(path);
    // libmad may read a little past the data it is given. The zeros keep such reads inside the
    // vector.
    bytes.resize(bytes.size() + MAD_BUFFER_GUARD, 0);
    return bytes;
}

// Decodes the segments one after another through one frame and one synth. Their overlap and filter
// state carries across segments, so the start of a second pass can differ from the start of the
// first.
Decoded DecodeDirect(const std::vector<Segment>& segments) {
    Decoded result;
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
    // The stream keeps pointers into these bytes. Growing the outer vector moves the inner ones
    // without moving their data, so the pointers hold.
    std::vector<std::vector<unsigned char>> files;  // alive until the end, as the tune is
    for (const Segment& segment : segments) {
        files.push_back(ReadWithGuard(segment.path));
        const std::vector<unsigned char>& bytes = files.back();
        if (segment.newStream) {
            // Drops the bit reservoir and position of the old stream, while frame and synth keep
            // their state.
            mad_stream_finish(&stream);
            mad_stream_init(&stream);
        }
        // The decoder is given the file's bytes only; the guard zeros lie behind them.
        mad_stream_buffer(&stream, bytes.data(), bytes.size() - MAD_BUFFER_GUARD);
        // mad_stream_buffer does not clear the error, so the MAD_ERROR_BUFLEN that ended the
        // previous segment would otherwise remain.
        stream.error = MAD_ERROR_NONE;
        // A negative maxFrames decodes to the end of the data. Only decoded frames count, since a
        // recoverable error continues without the increment.
        for (int frames = 0; segment.maxFrames < 0 || frames < segment.maxFrames;) {
            if (mad_frame_decode(&frame, &stream) != 0) {
                // After a recoverable error the next call goes on further along the data. Running
                // out of data is not recoverable and ends the segment.
                if (MAD_RECOVERABLE(stream.error)) continue;
                break;
            }
            frames++;
            mad_timer_add(&result.duration, frame.header.duration);
            mad_synth_frame(&synth, &frame);
            bool mono = frame.header.mode == MAD_MODE_SINGLE_CHANNEL;
            for (unsigned i = 0; i < synth.pcm.length; i++) {
                result.pairs.push_back(MadFixedToSshort(synth.pcm.samples[0][i]));
                // A mono frame fills only channel 0, which is then written to both sides.
                result.pairs.push_back(MadFixedToSshort(synth.pcm.samples[mono ? 0 : 1][i]));
            }
            result.frameLengths.push_back(synth.pcm.length);
        }
    }
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    return result;
}

Decoded DecodeLooped(const std::string& path, int passes) {
    std::vector<Segment> segments;
    // Only the first pass asks for a new stream; later ones carry on with the same one, as {path,
    // true, -1}, {path, false, -1} for two passes.
    for (int i = 0; i < passes; i++) segments.push_back({path, i == 0, -1});
    return DecodeDirect(segments);
}

// Drives the callback block by block and works out how much of each block is music from the
// player's counters and the known frame lengths.
Played PlayBlocks(int maxBlocks, bool untilEos, const std::vector<int>& frameLengths) {
    Played played;
    // Frames are counted from here, so frameLengths[0] must belong to the first frame decoded
    // after this call.
    int frameBase = MP3_State().FrameCount;
    std::vector<int16_t> block(2 * kBlockPairs);
    for (int b = 0; b < maxBlocks; b++) {
        // A copy, because the callback changes the state and the two are compared afterwards.
        MP3PlayerState before = MP3_State();
        // A nonzero pattern, so that a zero tail proves the callback wrote it.
        std::fill(block.begin(), block.end(), int16_t(0x5A5A));  // stale contents
        MP3Callback(block.data(), kBlockPairs, nullptr);
        MP3PlayerState after = MP3_State();

        // Pairs written are the carry before, plus the frames decoded, less the carry after. With
        // no carry, one frame of 1152 and 128 left over, that is 0 + 1152 - 128 = 1024.
        int pairs = before.samplesInOutput - after.samplesInOutput;
        for (int k = before.FrameCount; k < after.FrameCount; k++) {
            size_t index = size_t(k - frameBase);
            if (index >= frameLengths.size()) {
                ADD_FAILURE() << "the player decoded more frames than the direct decode";
                return played;
            }
            pairs += frameLengths[index];
        }
        EXPECT_GE(pairs, 0);
        EXPECT_LE(pairs, int(kBlockPairs));
        played.written.insert(played.written.end(), block.begin(), block.begin() + 2 * pairs);
        bool silentTail = true;
        for (size_t i = 2 * size_t(pairs); i < block.size(); i++) silentTail = silentTail && block[i] == 0;
        played.dirtyTails += silentTail ? 0 : 1;
        played.carryAfter.push_back(after.samplesInOutput);
        played.framesIn.push_back(after.FrameCount - before.FrameCount);
        played.writtenIn.push_back(pairs);
        played.blocks++;
        // Both signs are needed: the player's own end mark and the stream having run out of data.
        // If maxBlocks comes first, the loop ends without setting reachedEos.
        if (untilEos && after.eos == 1 && after.Stream->error == MAD_ERROR_BUFLEN) {
            played.reachedEos = true;
            break;
        }
    }
    return played;
}

}  // namespace mp3test
