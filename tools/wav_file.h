// SPDX-License-Identifier: GPL-2.0-or-later
// RIFF WAVE files of 16-bit PCM: the one encoder that the asset generators, the
// benchmarks and the tests share. (The console's --audio-out capture streams its file
// and keeps the header true while it grows, so it has a writer of its own.)
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace wavfile {

inline void PutLe(std::vector<uint8_t>& bytes, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A canonical file: a 16-byte "fmt " chunk, then "data" holding the samples
// (interleaved left, right when there are two channels).
inline std::vector<uint8_t> Encode(const std::vector<int16_t>& samples, int channels, int rate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> bytes;
    bytes.reserve(44 + dataBytes);
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    PutLe(bytes, 36 + dataBytes, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(bytes, 16, 4);
    PutLe(bytes, 1, 2);  // PCM
    PutLe(bytes, static_cast<uint32_t>(channels), 2);
    PutLe(bytes, static_cast<uint32_t>(rate), 4);
    PutLe(bytes, static_cast<uint32_t>(rate * channels * 2), 4);  // bytes a second
    PutLe(bytes, static_cast<uint32_t>(channels * 2), 2);         // bytes a frame
    PutLe(bytes, 16, 2);                                          // bits a sample
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    PutLe(bytes, dataBytes, 4);
    for (int16_t s : samples) PutLe(bytes, static_cast<uint16_t>(s), 2);
    return bytes;
}

// Writes bytes to path; false when any of it could not be written.
inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace wavfile
