// SPDX-License-Identifier: GPL-2.0-or-later
// The two sides of the music benchmarks: the player's callback and a bare libmad loop.
// Rests on the music player, libmad and the audio channel stand-in.
#include "mp3_work.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "audio_channels_standin.h"
#include "mp3player.h"

namespace twbench {

std::vector<Tune> Tunes() {
    std::vector<Tune> all = {{"44k-stereo", std::string(TW_ASSETS_DIR) + "/bgm.mp3"},
                             {"22k-mono", std::string(TW_BENCH_DIR) + "/bgm_22k_mono.mp3"}};
    std::vector<Tune> found;
    for (const Tune& t : all)
        if (std::ifstream(t.path).good()) found.push_back(t);
    return found;
}

std::vector<unsigned char> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void PlayerStart(const std::string& path) {
    MP3_Init(1);
    MP3_Load(path.c_str());
    MP3_Play();
}

void PlayerBlock(short* pairs) { ChannelCallback(1)(pairs, kBlockPairs, ChannelData(1)); }

// A decoder sample as 16 bits: clamped to the full scale, then shifted.
static inline short ToShort(mad_fixed_t x) {
    if (x >= MAD_F_ONE) return 32767;
    if (x <= -MAD_F_ONE) return -32767;
    return short(x >> (MAD_F_FRACBITS - 15));
}

void BareOpen(BareDecoder& d, const std::string& path) {
    d.bytes = ReadWholeFile(path);
    d.bytes.resize(d.bytes.size() + MAD_BUFFER_GUARD, 0);
    mad_stream_init(&d.stream);
    mad_frame_init(&d.frame);
    mad_synth_init(&d.synth);
    BareRewind(d);
}

void BareRewind(BareDecoder& d) {
    mad_stream_buffer(&d.stream, d.bytes.data(), d.bytes.size() - MAD_BUFFER_GUARD);
}

bool BareFrame(BareDecoder& d) {
    while (mad_frame_decode(&d.frame, &d.stream) != 0)
        if (!MAD_RECOVERABLE(d.stream.error)) return false;  // used up, or broken
    mad_synth_frame(&d.synth, &d.frame);
    const mad_fixed_t* left = d.synth.pcm.samples[0];
    const mad_fixed_t* right = d.synth.pcm.channels == 2 ? d.synth.pcm.samples[1] : left;
    d.length = d.synth.pcm.length;
    for (unsigned i = 0; i < d.length; i++) {
        d.pairs[2 * i] = ToShort(left[i]);
        d.pairs[2 * i + 1] = ToShort(right[i]);
    }
    return true;
}

void BareClose(BareDecoder& d) {
    mad_synth_finish(&d.synth);
    mad_frame_finish(&d.frame);
    mad_stream_finish(&d.stream);
}

}  // namespace twbench
