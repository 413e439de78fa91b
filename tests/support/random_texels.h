// SPDX-License-Identifier: GPL-2.0-or-later
// Random texels for the engine's tests, shaped as pictures are.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

namespace support {

// A texture whose pixels come in runs of opaque, transparent and partly transparent
// texels, so that the fast path's whole-block shortcuts and its blending both occur:
// runs about 6 texels long, or about 60 (wide areas of one kind, as in real pictures).
inline std::vector<uint32_t> RandomTexels(std::mt19937& rng, size_t count) {
    std::vector<uint32_t> texels(count);
    uint32_t alphaKind = 0, runLength = rng() % 2 ? 6 : 60;
    for (size_t i = 0; i < count; i++) {
        if (rng() % runLength == 0) alphaKind = rng() % 3;
        uint32_t alpha = alphaKind == 0 ? 0 : alphaKind == 1 ? 255 : rng() % 256;
        texels[i] = (rng() & 0xFFFFFF) | alpha << 24;
    }
    return texels;
}

}  // namespace support
