// The committed pictures: tools/make_pictures remakes each of them byte for byte, and
// they fit the places where the game draws them (pin columns and heights, the pick's
// travel, the lock front at (65, 0)). Rests on the graphics module's loadImage.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "generated.h"
#include "graphics.h"
#include "lock_scene.h"

namespace {

// Where the game draws the pictures, in screen pixels.
constexpr int kColumns[5] = {scene::kPinColumn[1], scene::kPinColumn[2], scene::kPinColumn[3],
                             scene::kPinColumn[4], scene::kPinColumn[5]};
constexpr int kPinW = scene::kPinWidth, kPinH = scene::kPinHeight;
constexpr int kPinRest = scene::kPinRestY, kPinSet = scene::kPinSetY[2];
constexpr int kPickW = scene::kPickWidth, kPickH = scene::kPickHeight;
constexpr int kPickRest = scene::kPickRestY, kPickTop = scene::kPickHighestY;
constexpr int kPickUnderPin1 = scene::kPickXPin1, kPickUnderPin5 = scene::kPickXPin5;
constexpr int kLockX = scene::kLockX, kLockW = scene::kLockWidth, kLockH = scene::kLockHeight;
constexpr const char* kFiles[] = {"title.png", "gbackground.png", "lockmech.png", "lockpick.png", "lock.png"};

using assets_test::Generated;
using assets_test::ReadFile;
using assets_test::RunShell;

//----------------------------------------------------------------------------------
// The generator remakes the committed files.

class Remade : public testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { run_ = assets_test::Generate(TW_MAKE_PICTURES, "pictures"); }
    static void TearDownTestSuite() { assets_test::Remove(run_); }
    static Generated run_;
};
Generated Remade::run_;

TEST_P(Remade, ByteForByte) {
    ASSERT_EQ(run_.status, 0) << run_.output;
    std::string committed = ReadFile(std::string(TW_ASSETS_DIR) + "/" + GetParam());
    std::string made = ReadFile(run_.folder + "/" + GetParam());
    ASSERT_FALSE(committed.empty()) << "assets/" << GetParam() << " is missing";
    EXPECT_EQ(made.size(), committed.size());
    EXPECT_TRUE(made == committed) << GetParam() << " differs: run tools/make_assets.sh and look at the result";
}

// Cases are named after the file: title, gbackground, lockmech, lockpick, lock.
std::string FileCaseName(const testing::TestParamInfo<const char*>& param) {
    std::string name = param.param;
    return name.substr(0, name.find('.'));
}
INSTANTIATE_TEST_SUITE_P(Pictures, Remade, testing::ValuesIn(kFiles), FileCaseName);

TEST(MakePictures, NamesAMissingFolderAndFails) {
    std::string out;
    int status = RunShell(std::string(TW_MAKE_PICTURES) + " /nonexistent/tw-pictures", &out);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "make_pictures: /nonexistent/tw-pictures is not a folder\n");
}

//----------------------------------------------------------------------------------
// The committed pictures fit the scene.

struct Freer {
    void operator()(Image* image) const { freeImage(image); }
};
using Picture = std::unique_ptr<Image, Freer>;

Picture Load(const char* file) { return Picture(loadImage((std::string(TW_ASSETS_DIR) + "/" + file).c_str())); }
int AlphaAt(const Image& image, int x, int y) { return int(image.pixels[y * image.bufferWidth + x] >> 24); }

class Scene : public testing::Test {
protected:
    static void SetUpTestSuite() {
        pin_ = Load("lockmech.png").release();
        pick_ = Load("lockpick.png").release();
        lock_ = Load("lock.png").release();
    }
    static void TearDownTestSuite() {
        for (Image* image : {pin_, pick_, lock_})
            if (image) freeImage(image);
    }
    void SetUp() override {
        ASSERT_NE(pin_, nullptr);
        ASSERT_NE(pick_, nullptr);
        ASSERT_NE(lock_, nullptr);
    }
    // Alpha of the lock front at a screen pixel, or -1 outside the picture.
    static int LockAlpha(int sx, int sy) {
        int x = sx - kLockX;
        if (x < 0 || x >= kLockW || sy < 0 || sy >= kLockH) return -1;
        return AlphaAt(*lock_, x, sy);
    }
    // The pixels of a picture's drawn area that are not fully transparent, each given
    // to fn(x, y) in picture coordinates.
    template <class Fn>
    static void ForEachVisible(const Image& image, int width, int height, Fn fn) {
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (AlphaAt(image, x, y) > 0) fn(x, y);
    }
    static Image *pin_, *pick_, *lock_;
};
Image *Scene::pin_, *Scene::pick_, *Scene::lock_;

TEST(PictureSizes, FitTheirPlaces) {
    struct Case {
        const char* file;
        int width, height;
        bool opaque;
    } cases[] = {{"title.png", 480, 272, true},     {"gbackground.png", 480, 272, true},
                 {"lockmech.png", kPinW, kPinH, false}, {"lockpick.png", kPickW, kPickH, false},
                 {"lock.png", kLockW, kLockH, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Picture picture = Load(c.file);
        ASSERT_NE(picture, nullptr);
        EXPECT_GE(picture->width, c.width);
        EXPECT_GE(picture->height, c.height);
        if (!c.opaque) continue;
        int seeThrough = 0;
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++) seeThrough += AlphaAt(*picture, x, y) != 0xFF;
        EXPECT_EQ(seeThrough, 0);
    }
}

// Every pixel of a pin, at every height it is drawn at, shows through a window.
TEST_F(Scene, PinsMoveOnlyBehindWindows) {
    for (int column : kColumns)
        for (int top = kPinSet; top <= kPinRest; top++) {
            int hidden = 0;
            ForEachVisible(*pin_, kPinW, kPinH, [&](int x, int y) { hidden += LockAlpha(column + x, top + y) > 0; });
            EXPECT_EQ(hidden, 0) << "pin at x " << column << ", y " << top;
        }
}

// Every pixel of the pick that lies under the lock front shows through the keyway,
// at every place the pick is drawn (odd x from pin 1 to pin 5, y from rest to the top).
TEST_F(Scene, PickMovesOnlyBehindTheKeyway) {
    for (int left = kPickUnderPin1; left <= kPickUnderPin5; left += 2)
        for (int top = kPickTop; top <= kPickRest; top += 2) {
            int hidden = 0;
            ForEachVisible(*pick_, kPickW, kPickH, [&](int x, int y) { hidden += LockAlpha(left + x, top + y) > 0; });
            ASSERT_EQ(hidden, 0) << "pick at x " << left << ", y " << top;
        }
}

// The front is solid right beside each chamber and above it, so only the pin stack in
// its chamber shows.
TEST_F(Scene, FrontIsSolidAroundEachChamber) {
    for (int column : kColumns) {
        SCOPED_TRACE(column);
        for (int y = kPinSet; y < 150; y++) {
            EXPECT_EQ(LockAlpha(column - 1, y), 0xFF) << "left wall, y " << y;
            EXPECT_EQ(LockAlpha(column + kPinW, y), 0xFF) << "right wall, y " << y;
        }
        for (int x = column; x < column + kPinW; x++) EXPECT_EQ(LockAlpha(x, kPinSet - 1), 0xFF) << "ceiling, x " << x;
    }
}

// The tip of the pick: the mean column of its topmost solid row, and that row.
struct Tip {
    double column;
    int row;
};
Tip TipOf(const Image& pick) {
    for (int y = 0; y < kPickH; y++) {
        int count = 0, sum = 0;
        for (int x = 0; x < kPickW; x++)
            if (AlphaAt(pick, x, y) >= 0x80) count++, sum += x;
        if (count > 0) return {double(sum) / count, y};
    }
    return {-1, -1};
}

TEST_F(Scene, PickTipStandsUnderPinOneAndPinFive) {
    Tip tip = TipOf(*pick_);
    ASSERT_GE(tip.row, 0);
    EXPECT_NEAR(kPickUnderPin1 + tip.column, kColumns[0] + kPinW / 2.0, 2.0);
    EXPECT_NEAR(kPickUnderPin5 + tip.column, kColumns[4] + kPinW / 2.0, 2.0);
}

// With the pick at the top of a lift, its tip meets the foot of the pin at rest.
TEST_F(Scene, RaisedPickMeetsThePinAtRest) {
    Tip tip = TipOf(*pick_);
    int foot = -1;
    for (int y = 0; y < kPinH; y++)
        for (int x = 0; x < kPinW; x++)
            if (AlphaAt(*pin_, x, y) >= 0x80) foot = y;
    ASSERT_GE(foot, 0);
    int gap = (kPickTop + tip.row) - (kPinRest + foot + 1);
    EXPECT_GE(gap, -1);
    EXPECT_LE(gap, 2);
}

}  // namespace
