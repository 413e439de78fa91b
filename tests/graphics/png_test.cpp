// SPDX-License-Identifier: GPL-2.0-or-later
// PNG files: loading PngSuite against its reference decodings, refusing corrupt and
// over-size files and huge chunk claims (without taking the memory), and writing
// pictures that load back into the same pixels.
#include <gtest/gtest.h>
#include <malloc.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics.h"
#include "test_files.h"
#include "test_util.h"

namespace {

struct SuiteFile {
    std::string name;
    int width, height;
    bool mustRefuse;
};

// The files of a suite's manifest: name, width, height, ..., expect_reject (column 8).
std::vector<SuiteFile> Manifest(const std::string& refDir) {
    std::vector<SuiteFile> files;
    std::istringstream in(support::ReadFile(refDir + "/manifest.tsv"));
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) cols.push_back(field);
        if (cols.size() < 8) continue;
        bool mustRefuse = cols[7] == "1";  // such files may have "-" for their sizes
        files.push_back({cols[0], mustRefuse ? 0 : std::stoi(cols[1]), mustRefuse ? 0 : std::stoi(cols[2]), mustRefuse});
    }
    return files;
}

// The picture's pixels as the bytes R, G, B, A, row after row.
std::string PictureBytes(const Image* image) {
    std::string bytes;
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++) {
            Color c = image->pixels[y * image->bufferWidth + x];
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char((c >> shift) & 0xFF));
        }
    return bytes;
}

// Loads every file of a suite: the corrupt ones give null, the others exactly the
// reference decoding in a buffer of power-of-two size.
void CheckSuite(const std::string& suite) {
    std::string dir = gfxtest::TestData(suite), refDir = gfxtest::TestData(suite + "-ref");
    if (dir.empty() || refDir.empty()) GTEST_SKIP() << "test data folder " << suite << " is absent";
    std::vector<SuiteFile> files = Manifest(refDir);
    ASSERT_FALSE(files.empty());
    int loaded = 0, refused = 0;
    for (const SuiteFile& f : files) {
        Image* image = loadImage((dir + "/" + f.name).c_str());
        if (f.mustRefuse) {
            EXPECT_EQ(image, nullptr) << f.name;
            refused++;
            if (image) freeImage(image);
            continue;
        }
        ASSERT_NE(image, nullptr) << f.name;
        EXPECT_EQ(image->width, f.width) << f.name;
        EXPECT_EQ(image->height, f.height) << f.name;
        EXPECT_GE(image->bufferWidth, f.width);
        EXPECT_EQ(image->bufferWidth & (image->bufferWidth - 1), 0) << f.name;
        EXPECT_EQ(image->bufferHeight & (image->bufferHeight - 1), 0) << f.name;
        std::string stem = f.name.substr(0, f.name.size() - 4);
        EXPECT_TRUE(PictureBytes(image) == support::ReadFile(refDir + "/" + stem + ".rgba")) << f.name;
        freeImage(image);
        loaded++;
    }
    std::printf("%s: %d files loaded as their references, %d refused\n", suite.c_str(), loaded, refused);
}

TEST(LoadImage, PngSuite) { CheckSuite("pngsuite"); }
TEST(LoadImage, PngSuiteExtra) { CheckSuite("pngsuite-extra"); }

// Every interlaced file (i*.png) decodes to the same pixels as its non-interlaced
// partner, which lies beside it or in the main suite.
TEST(LoadImage, InterlacedTwinsMatch) {
    std::string extra = gfxtest::TestData("pngsuite-extra"), main = gfxtest::TestData("pngsuite");
    std::string refDir = gfxtest::TestData("pngsuite-extra-ref");
    if (extra.empty() || main.empty() || refDir.empty()) GTEST_SKIP() << "PngSuite test data folders are absent";
    int twins = 0;
    for (const SuiteFile& f : Manifest(refDir)) {
        if (f.name[0] != 'i') continue;
        std::string partner = extra + "/" + f.name.substr(1);
        if (!gfxtest::FileExists(partner)) partner = main + "/" + f.name.substr(1);
        Image* interlaced = loadImage((extra + "/" + f.name).c_str());
        Image* plain = loadImage(partner.c_str());
        ASSERT_NE(interlaced, nullptr) << f.name;
        ASSERT_NE(plain, nullptr) << partner;
        EXPECT_TRUE(PictureBytes(plain) == PictureBytes(interlaced)) << f.name;
        freeImage(plain);
        freeImage(interlaced);
        twins++;
    }
    EXPECT_GE(twins, 30);
}

TEST(LoadImage, SizeLimitIs512) {
    std::string dir = support::ScratchDir();
    struct Case {
        int width, height;
        bool loads;
    };
    const Case cases[] = {{512, 512, true}, {513, 10, false}, {10, 513, false}, {1, 1, true}};
    for (const Case& c : cases) {
        std::vector<Color> pixels(size_t(c.width) * c.height, 0xFF336699);
        std::string path = dir + "/size.png";
        saveImage(path.c_str(), pixels.data(), c.width, c.height, c.width, 1);
        Image* image = loadImage(path.c_str());
        EXPECT_EQ(image != nullptr, c.loads) << c.width << "x" << c.height;
        if (image) {
            EXPECT_EQ(image->bufferWidth, c.width);
            EXPECT_EQ(getPixelImage(c.width - 1, c.height - 1, image), 0xFF336699u);
            freeImage(image);
        }
    }
}

TEST(LoadImage, FailuresGiveNull) {
    std::string dir = support::ScratchDir();
    EXPECT_EQ(loadImage((dir + "/missing.png").c_str()), nullptr);
    EXPECT_EQ(loadImage(dir.c_str()), nullptr);  // a folder

    // A file cut off in its image data: libpng's error after the pixel buffer exists.
    std::vector<Color> pixels(64 * 64);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = Color(i * 2654435761u);
    std::string whole = dir + "/whole.png", cut = dir + "/cut.png";
    saveImage(whole.c_str(), pixels.data(), 64, 64, 64, 1);
    std::string bytes = support::ReadFile(whole);
    ASSERT_GT(bytes.size(), 200u);
    for (size_t keep : {size_t(0), size_t(8), size_t(30), bytes.size() / 2, bytes.size() - 13}) {
        FILE* out = std::fopen(cut.c_str(), "wb");
        std::fwrite(bytes.data(), 1, keep, out);
        std::fclose(out);
        EXPECT_EQ(loadImage(cut.c_str()), nullptr) << "first " << keep << " bytes";
    }
}

// What is not a regular file is refused at once: a named pipe nobody writes (whose
// open would wait for ever), a folder, a device.
TEST(LoadImage, WhatIsNotARegularFileGivesNullAtOnce) {
    std::string dir = support::ScratchDir();
    std::string fifo = dir + "/pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& path : {fifo, dir, std::string("/dev/zero")}) EXPECT_EQ(loadImage(path.c_str()), nullptr) << path;
}

// A file libpng cannot read makes no noise: the game says in its own line that the
// picture did not load (libpng's own handler would print "libpng error: ...").
TEST(LoadImage, FailuresPrintNothing) {
    std::string dir = support::ScratchDir();
    std::vector<Color> pixels(64 * 64, 0xFF336699u);
    std::string whole = dir + "/whole.png", bad = dir + "/bad.png";
    saveImage(whole.c_str(), pixels.data(), 64, 64, 64, 1);
    std::string bytes = support::ReadFile(whole);
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 32; i++) bytes[i] = char(bytes[i] ^ 0x5A);
    std::ofstream(bad, std::ios::binary) << bytes;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadImage(bad.c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The spare area of a loaded picture (its buffer beyond the picture) is transparent
// black, never what the allocator left there: the engine draws it when a blit is
// larger than the picture. The allocator fills new memory with a pattern here.
TEST(LoadImage, SpareAreaIsTransparentBlack) {
    std::string dir = support::ScratchDir();
    const int width = 400, height = 200;
    std::vector<Color> pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = Color(0xFF000000u | (i * 2654435761u));
    std::string path = dir + "/small.png";
    saveImage(path.c_str(), pixels.data(), width, height, width, 1);
    mallopt(M_PERTURB, 0xA5);
    Image* image = loadImage(path.c_str());
    mallopt(M_PERTURB, 0);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->bufferWidth, 512);
    ASSERT_EQ(image->bufferHeight, 256);
    size_t wrong = 0;
    for (int y = 0; y < image->bufferHeight; y++)
        for (int x = 0; x < image->bufferWidth; x++) {
            Color expected = x < width && y < height ? pixels[size_t(y) * width + x] : 0u;
            wrong += image->pixels[y * image->bufferWidth + x] != expected;
        }
    EXPECT_EQ(wrong, 0u);
    freeImage(image);
}

// A PNG file written by hand: a 16 x 16 RGBA picture whose image data holds every row
// but does not end its compressed stream (so libpng would read on for the rest),
// followed by `tail`.
std::string PictureThenTail(const std::vector<Color>& pixels, const std::string& tail) {
    auto chunk = [](const char* name, const std::string& data) {
        std::string c(4, '\0');
        for (int i = 0; i < 4; i++) c[size_t(i)] = char(data.size() >> (24 - 8 * i));
        std::string body = std::string(name, 4) + data;
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
        std::string crcBytes(4, '\0');
        for (int i = 0; i < 4; i++) crcBytes[size_t(i)] = char(crc >> (24 - 8 * i));
        return c + body + crcBytes;
    };
    std::string raw;
    for (int y = 0; y < 16; y++) {
        raw.push_back('\0');  // no filter
        raw.append(reinterpret_cast<const char*>(pixels.data() + y * 16), 16 * 4);
    }
    z_stream z{};
    deflateInit(&z, 9);
    std::string packed(compressBound(uLong(raw.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_SYNC_FLUSH);  // every row out, the stream left open
    packed.resize(packed.size() - z.avail_out);
    deflateEnd(&z);
    std::string ihdr = std::string("\0\0\0\x10\0\0\0\x10", 8) + std::string("\x08\x06\0\0\0", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", packed) + tail;
}

// Nothing after the picture's rows is read: a picture stops costing once it is read,
// however much data follows (libpng would inflate all of it), and what follows cannot
// spoil it.
TEST(LoadImage, NothingAfterTheRowsIsRead) {
    std::string dir = support::ScratchDir();
    std::vector<Color> pixels(16 * 16);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = Color(0xFF000000u | (i * 40503u));
    struct Case {
        const char* name;
        std::string tail;
    };
    const std::string damaged = std::string("\0\0\0\x08IDAT", 8) + "garbage!" + "CRC?";
    const Case cases[] = {
        {"the file ends after the rows", ""},
        {"a damaged chunk of image data follows", damaged + std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12)},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/tail.png";
        std::ofstream(path, std::ios::binary) << PictureThenTail(pixels, c.tail);
        Image* image = loadImage(path.c_str());
        ASSERT_NE(image, nullptr) << c.name;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) ASSERT_EQ(image->pixels[y * image->bufferWidth + x], pixels[size_t(y) * 16 + x]) << c.name;
        freeImage(image);
    }
}

// The most memory this process has held so far, in bytes.
long PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

// A tiny file whose ancillary chunk after IHDR claims nearly 2 GiB and is cut short:
// refused without that memory ever being taken (libpng would allocate and clear the
// claimed length for such chunks before finding the file too short). One chunk name
// per case, so that CTest runs each in a process of its own, with its own peak.
class HugeChunkClaim : public ::testing::TestWithParam<const char*> {};

TEST_P(HugeChunkClaim, TakesNoMemory) {
    std::string dir = support::ScratchDir();
    Color pixels[16] = {};
    std::string whole = dir + "/whole.png";
    saveImage(whole.c_str(), pixels, 4, 4, 4, 1);
    const std::string bytes = support::ReadFile(whole);
    constexpr size_t kAfterIhdr = 8 + 4 + 4 + 13 + 4;  // signature, IHDR length, name, data, CRC
    ASSERT_GT(bytes.size(), kAfterIhdr);
    const std::string claim = std::string("\x7f\xff\xff\xff", 4) + GetParam() + std::string("Tx\0\x78\x9c", 5);
    const std::string path = dir + "/claim.png";
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, kAfterIhdr, out);
    std::fwrite(claim.data(), 1, claim.size(), out);
    std::fclose(out);
    const long before = PeakResidentBytes();
    EXPECT_EQ(loadImage(path.c_str()), nullptr);
    EXPECT_LT(PeakResidentBytes() - before, 256L * 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(LoadImage, HugeChunkClaim,
                         ::testing::Values("tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL"));

// The raw file: IHDR colour type and the first row's bytes, as libpng reads them back
// without any transformation.
struct RawPng {
    int colorType = -1;
    png_uint_32 width = 0, height = 0;
    std::vector<unsigned char> firstRow;
};

RawPng ReadRaw(const std::string& path) {
    RawPng raw;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return raw;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        int depth;
        png_get_IHDR(png, info, &raw.width, &raw.height, &depth, &raw.colorType, nullptr, nullptr, nullptr);
        raw.firstRow.resize(png_get_rowbytes(png, info));
        png_read_row(png, raw.firstRow.data(), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return raw;
}

TEST(SaveImage, WritesRgbOrRgba) {
    std::string dir = support::ScratchDir();
    const Color pixel = 0x80FF0000;  // alpha 0x80, blue 0xFF, green 0, red 0
    for (int alpha : {0, 1}) {
        std::string path = dir + "/pixel.png";
        saveImage(path.c_str(), &pixel, 1, 1, 1, alpha);
        RawPng raw = ReadRaw(path);
        EXPECT_EQ(raw.colorType, alpha ? 6 : 2);
        EXPECT_EQ(raw.width, 1u);
        std::vector<unsigned char> expected = {0, 0, 0xFF};
        if (alpha) expected.push_back(0x80);
        EXPECT_EQ(raw.firstRow, expected);
    }
}

// A picture saved and loaded again has the same pixels; without alpha, alpha 0xFF.
TEST(SaveImage, RoundTripThroughLoadImage) {
    std::string dir = support::ScratchDir();
    Image* picture = createImage(37, 21);
    gfxtest::FillRandom(picture, 99, false);
    for (int alpha : {1, 0}) {
        std::string path = dir + "/picture.png";
        saveImage(path.c_str(), picture->pixels, picture->width, picture->height, picture->bufferWidth, alpha);
        Image* loaded = loadImage(path.c_str());
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->width, 37);
        ASSERT_EQ(loaded->height, 21);
        for (int y = 0; y < 21; y++)
            for (int x = 0; x < 37; x++) {
                Color expected = getPixelImage(x, y, picture) | (alpha ? 0 : 0xFF000000u);
                ASSERT_EQ(getPixelImage(x, y, loaded), expected) << x << "," << y << " alpha " << alpha;
            }
        freeImage(loaded);
    }
    freeImage(picture);
}

// 480 x 272 from a frame buffer of 512-pixel lines: the 32 pixels past each line's
// visible end are not written.
TEST(SaveImage, FromAFrameBuffer) {
    std::string dir = support::ScratchDir();
    std::vector<Color> frame(512 * 272);
    for (int y = 0; y < 272; y++)
        for (int x = 0; x < 512; x++) frame[y * 512 + x] = x < 480 ? gfxtest::Background(x, y) : 0x00FFFFFF;
    std::string path = dir + "/frame.png";
    saveImage(path.c_str(), frame.data(), 480, 272, 512, 0);
    Image* loaded = loadImage(path.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->width, 480);
    for (int y = 0; y < 272; y++)
        for (int x = 0; x < 480; x++) ASSERT_EQ(getPixelImage(x, y, loaded), gfxtest::Background(x, y));
    freeImage(loaded);
}

TEST(SaveImage, FailuresReturnQuietly) {
    std::string dir = support::ScratchDir();
    Color pixel = 0xFFFFFFFF;
    std::string unwritable = dir + "/no-such-folder/out.png";
    saveImage(unwritable.c_str(), &pixel, 1, 1, 1, 1);
    EXPECT_FALSE(gfxtest::FileExists(unwritable));
    // Sizes libpng refuses end through its error path: released, closed, returned.
    saveImage((dir + "/zero.png").c_str(), &pixel, 0, 1, 1, 1);
    saveImage((dir + "/negative.png").c_str(), &pixel, 1, -3, 1, 0);
    EXPECT_EQ(loadImage((dir + "/zero.png").c_str()), nullptr);
}

}  // namespace
