// SPDX-License-Identifier: GPL-2.0-or-later
// The opening of the game end to end: the title is the first frame, START leaves it,
// and a missing title picture is reported and skipped.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game_run.h"
#include "player.h"
#include "process.h"

namespace e2e {
using namespace support;
namespace {

bool IsTitle(const Frame& f) {
    // One 480 x 272 blit at (0, 0), cut into strips of at most 64.
    if (f.sprites.size() != 8) return false;
    for (size_t i = 0; i < f.sprites.size(); i++) {
        const Sprite& s = f.sprites[i];
        if (s.x0 != int(i) * 64 || s.y0 != 0 || s.y1 != 272 || s.tex != f.sprites[0].tex) return false;
    }
    return f.sprites.back().x1 == 480;
}

TEST(Title, IsTheFirstFrameAndStaysUntilStart) {
    GameRun run = RunGame("0 -\n", 200);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.frames.size(), 1u) << "the title is drawn once and the loop draws nothing";
    EXPECT_TRUE(IsTitle(run.frames[0]));
    EXPECT_GT(run.reads.size(), 150u) << "the title loop reads once per blank";
}

TEST(Title, StartHeldAtTheFirstReadEndsItAtOnce) {
    GameRun run = RunGame("0 START\n", 60);
    ASSERT_GE(run.frames.size(), 2u);
    EXPECT_TRUE(IsTitle(run.frames[0]));
    ASSERT_FALSE(run.reads.empty());
    EXPECT_EQ(run.reads[0].framesBefore, 1u);
    EXPECT_TRUE(run.reads[0].buttons & 0x0008);
    Scene scene = SceneOf(run.frames[1]);
    ASSERT_TRUE(scene.valid);
    EXPECT_EQ(run.frames[1].vblank, run.reads[0].vblank) << "the first scene frame follows at once";
    EXPECT_EQ(scene.pickX, -117);
    EXPECT_EQ(scene.pickY, 170);
    for (int p = 1; p <= 5; p++) EXPECT_EQ(scene.pin[p], 52);
    EXPECT_EQ(run.frames.size(), 2u) << "no button in play: nothing more is drawn";
}

TEST(Title, MissingTitlePictureIsReportedAndPlayStartsAtOnce) {
    std::string assets = CopyOfAssets("no-title", {"title.png"});
    Player player(false, "", assets);
    player.Press("RIGHT");
    GameRun run = player.Replay(100);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.prints.empty());
    EXPECT_NE(std::find(run.prints.begin(), run.prints.end(), "\"Image load failed!\\n\""), run.prints.end());
    EXPECT_NE(run.err.find("Image load failed!\n"), std::string::npos) << "echoed for a player in a terminal";
    ASSERT_GE(run.frames.size(), 2u);
    EXPECT_TRUE(SceneOf(run.frames[0]).valid) << "the first frame is the lock scene";
    EXPECT_EQ(SceneOf(run.frames.back()).pickX, -83) << "and the game plays";
    Shell("rm -rf '" + assets + "'");
}

TEST(Title, MissingScenePicturesAreNamedAndTheGamePlaysWithTheRest) {
    std::string assets = CopyOfAssets("no-lock", {"lock.png", "gbackground.png"});
    Player player(true, "", assets);
    player.Press("RIGHT");
    GameRun run = player.Replay(100);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Image load failed: gbackground.png"), std::string::npos);
    EXPECT_NE(run.err.find("Image load failed: lock.png"), std::string::npos);
    EXPECT_EQ(SceneOf(run.frames.back()).pickX, -83);
    EXPECT_EQ(run.frames.back().sprites.size(), 5u + 5u) << "five pins and the pick's five strips";
    Shell("rm -rf '" + assets + "'");
}

// A title smaller than the screen (400 x 200) is drawn with the transparent black of
// its picture's spare area around it: the frame shows the picture and the cleared
// screen, never what memory held. The allocator fills new memory with a pattern here,
// so that memory left as it came would show.
TEST(Title, ASmallerTitleShowsBlackAroundItNeverMemory) {
    std::string assets = CopyOfAssets("small-title");
    Shell("cp '" + Executable() + "' '" + assets + "/'");
    const int width = 400, height = 200;
    std::vector<uint32_t> title(size_t(width) * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) title[size_t(y) * width + x] = 0xFF804000u | uint32_t(x * 255 / width) | uint32_t(y) << 8;
    ASSERT_TRUE(WritePng(assets + "/title.png", width, height, title));
    const char* asan = std::getenv("ASAN_OPTIONS");
    Process run;
    run.Start(assets + "/tumblerwerk",
              {{"--headless", "--max-frames", "10", "--frames", run.Path("frames")},
               {"MALLOC_PERTURB_=165",
                std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":max_malloc_fill_size=4194304:malloc_fill_byte=165"}});
    ASSERT_EQ(run.Wait(), 0) << run.Err();
    Png frame;
    ASSERT_TRUE(ReadWholePng(run.Path("frames/000010.png"), &frame));
    // The engine's texture coordinates wrap at the buffer's 256 rows: the screen's last
    // 16 rows show the picture's first ones again.
    size_t wrong = 0;
    for (int y = 0; y < 272; y++)
        for (int x = 0; x < 480; x++) {
            int v = y % 256;
            uint32_t expected = x < width && v < height ? title[size_t(v) * width + x] : 0xFF000000u;
            wrong += frame.pixels[size_t(y) * 480 + x] != expected;
        }
    EXPECT_EQ(wrong, 0u) << "pixels that are neither the picture nor black";
    Shell("rm -rf '" + assets + "'");
}

TEST(Title, HomeLeavesThroughTheExitCallback) {
    GameRun run = RunGame("0 START\n40 HOME\n", 1000);
    EXPECT_EQ(run.status, 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "exit 40");
    EXPECT_EQ(run.vblanks, 40u);
}

}  // namespace
}  // namespace e2e
