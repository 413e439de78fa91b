// SPDX-License-Identifier: GPL-2.0-or-later
// The committed pictures: tools/make_pictures remakes each of them byte for byte, and
// they fit the places where the game draws them (pin columns and heights, the pick's
// travel, the lock front at (65, 0)). Rests on the graphics module's loadImage.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "generated.h"
#include "graphics.h"
#include "lock_scene.h"
#include "pictures_layout.h"

namespace {

// Where the game draws the pictures, in screen pixels, in the generators' names.
using namespace pictures;

constexpr const char* kFiles[] = {"title.png", "gbackground.png", "lockmech.png", "lockpick.png", "lock.png"};

using assets_test::Generated;
using support::ReadFile;
using support::Shell;

//----------------------------------------------------------------------------------
// The generator remakes the committed files.

class Remade : public testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { run_ = assets_test::Generate(TW_MAKE_PICTURES); }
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
    int status = Shell(std::string(TW_MAKE_PICTURES) + " /nonexistent/tw-pictures 2>&1", &out);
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
        if (x < 0 || x >= kLockWidth || sy < 0 || sy >= kLockHeight) return -1;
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
                 {"lockmech.png", kPinWidth, kPinHeight, false}, {"lockpick.png", kPickWidth, kPickHeight, false},
                 {"lock.png", kLockWidth, kLockHeight, false}};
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
    for (int column : kPinColumns)
        for (int top = kPinSetY; top <= kPinRestY; top++) {
            int hidden = 0;
            ForEachVisible(*pin_, kPinWidth, kPinHeight,
                           [&](int x, int y) { hidden += LockAlpha(column + x, top + y) > 0; });
            EXPECT_EQ(hidden, 0) << "pin at x " << column << ", y " << top;
        }
}

// Every pixel of the pick that lies under the lock front shows through the keyway,
// at every place the pick is drawn (odd x from pin 1 to pin 5, y from rest to the top).
TEST_F(Scene, PickMovesOnlyBehindTheKeyway) {
    for (int left = kPickXPin1; left <= kPickXPin5; left += 2)
        for (int top = kPickTopY; top <= kPickRestY; top += 2) {
            int hidden = 0;
            ForEachVisible(*pick_, kPickWidth, kPickHeight,
                           [&](int x, int y) { hidden += LockAlpha(left + x, top + y) > 0; });
            ASSERT_EQ(hidden, 0) << "pick at x " << left << ", y " << top;
        }
}

// The front is solid right beside each chamber and above it, so only the pin stack in
// its chamber shows.
TEST_F(Scene, FrontIsSolidAroundEachChamber) {
    for (int column : kPinColumns) {
        SCOPED_TRACE(column);
        for (int y = kPinSetY; y < 150; y++) {
            EXPECT_EQ(LockAlpha(column - 1, y), 0xFF) << "left wall, y " << y;
            EXPECT_EQ(LockAlpha(column + kPinWidth, y), 0xFF) << "right wall, y " << y;
        }
        for (int x = column; x < column + kPinWidth; x++)
            EXPECT_EQ(LockAlpha(x, kPinSetY - 1), 0xFF) << "ceiling, x " << x;
    }
}

// The tip of the pick: the mean column of its topmost solid row, and that row.
struct Tip {
    double column;
    int row;
};
Tip TipOf(const Image& pick) {
    for (int y = 0; y < kPickHeight; y++) {
        int count = 0, sum = 0;
        for (int x = 0; x < kPickWidth; x++)
            if (AlphaAt(pick, x, y) >= 0x80) count++, sum += x;
        if (count > 0) return {double(sum) / count, y};
    }
    return {-1, -1};
}

TEST_F(Scene, PickTipStandsUnderPinOneAndPinFive) {
    Tip tip = TipOf(*pick_);
    ASSERT_GE(tip.row, 0);
    EXPECT_NEAR(kPickXPin1 + tip.column, kPinColumns[0] + kPinWidth / 2.0, 2.0);
    EXPECT_NEAR(kPickXPin5 + tip.column, kPinColumns[4] + kPinWidth / 2.0, 2.0);
}

// With the pick at the top of a lift, its tip meets the foot of the pin at rest.
TEST_F(Scene, RaisedPickMeetsThePinAtRest) {
    Tip tip = TipOf(*pick_);
    int foot = -1;
    for (int y = 0; y < kPinHeight; y++)
        for (int x = 0; x < kPinWidth; x++)
            if (AlphaAt(*pin_, x, y) >= 0x80) foot = y;
    ASSERT_GE(foot, 0);
    int gap = (kPickTopY + tip.row) - (kPinRestY + foot + 1);
    EXPECT_GE(gap, -1);
    EXPECT_LE(gap, 2);
}

//----------------------------------------------------------------------------------
// The shear line and the pins: what the pictures show of a real lock's working.

struct Rgb8 {
    int r, g, b;
};
Rgb8 ColourAt(const Image& image, int x, int y) {
    uint32_t c = image.pixels[y * image.bufferWidth + x];
    return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
}

// The shear line as the lock front draws it: the dark rows between housing and plug,
// the same in every column between and beside the chambers, read from the chambers'
// ceiling down to the keyway. first..last, or -1 where a column shows no such line, two
// of them, or a line at other rows than the rest.
struct Line {
    int first = -1, last = -1;
};
Line ShearLineOf(const Image& lock) {
    std::vector<int> columns;
    for (int i = 0; i + 1 < 5; i++)
        for (int x = kPinColumns[i] + kPinWidth + 2; x <= kPinColumns[i + 1] - 3; x++) columns.push_back(x);
    for (int x = kPinColumns[4] + kPinWidth + 2; x < kPinColumns[4] + kPinWidth + 12; x++)
        columns.push_back(x);  // up to the keyway end
    Line line;
    for (int x : columns) {
        Line here;
        for (int y = kPinSetY; y < kLockHeight && AlphaAt(lock, x - kLockX, y) == 0xFF; y++) {
            Rgb8 c = ColourAt(lock, x - kLockX, y);
            if (c.r + c.g + c.b >= 3 * 60) continue;
            if (here.first >= 0 && y != here.last + 1) return {};  // two dark bands
            if (here.first < 0) here.first = y;
            here.last = y;
        }
        if (here.first < 0 || (line.first >= 0 && (here.first != line.first || here.last != line.last))) return {};
        line = here;
    }
    return line;
}

// The rows of the pin picture's two pins, read down its middle column: the driver pin is
// steel (blue above red), the key pin copper (red above blue). driverTop is the first row
// of the run of steel that ends where the key pin begins, at row split.
struct PinRows {
    int driverTop = -1, split = -1;
};
PinRows PinRowsOf(const Image& pin) {
    PinRows rows;
    int x = kPinWidth / 2;
    for (int y = 0; y < kPinHeight && rows.split < 0; y++) {
        Rgb8 c = ColourAt(pin, x, y);
        if (AlphaAt(pin, x, y) == 0xFF && c.r > c.b + 40) rows.split = y;
    }
    if (rows.split < 0) return rows;
    for (int y = rows.split - 1; y >= 0; y--) {
        Rgb8 c = ColourAt(pin, x, y);
        if (!(c.b > c.r + 20)) break;
        rows.driverTop = y;
    }
    return rows;
}

class ShearLine : public Scene {
protected:
    void SetUp() override {
        Scene::SetUp();
        line_ = ShearLineOf(*lock_);
        ASSERT_GE(line_.first, 0) << "no straight dark shear line between housing and plug";
        pins_ = PinRowsOf(*pin_);
        ASSERT_GE(pins_.split, 0) << "no key pin in the pin picture";
        ASSERT_GE(pins_.driverTop, 0) << "no driver pin above the key pin";
    }
    Line line_;
    PinRows pins_;
};

// A set pin's joint (the border between its driver row split-1 and its key pin row split)
// lies on the line: on the border above its first row, below its last, or between them.
TEST_F(ShearLine, JointOfEverySetPinLiesOnIt) {
    for (int pin = 1; pin <= scene::kPins; pin++) {
        int joint = scene::kPinSetY[pin] + pins_.split;
        EXPECT_GE(joint, line_.first) << "pin " << pin << " set: joint above the line " << line_.first << ".." << line_.last;
        EXPECT_LE(joint, line_.last + 1) << "pin " << pin << " set: joint below the line " << line_.first << ".." << line_.last;
    }
}

// At rest the driver pin bridges housing and plug, which holds the plug: at least a
// quarter of it above the line and its foot in the plug; the key pin wholly in the plug.
TEST_F(ShearLine, DriverPinsCrossItAtRest) {
    int top = kPinRestY + pins_.driverTop, foot = kPinRestY + pins_.split - 1, length = pins_.split - pins_.driverTop;
    EXPECT_GE(4 * (line_.first - top), length) << "driver pin at rest: rows " << top << ".." << foot << ", line at "
                                               << line_.first << ".." << line_.last;
    EXPECT_GT(foot, line_.last) << "the driver pin at rest does not reach into the plug";
}

// The lock front stands whole on the screen: its solid part leaves free rows at the top
// (the screen's edge cuts nothing) as at the bottom, the same number of each.
TEST_F(Scene, LockIsWholeWithEqualMargins) {
    int first = -1, last = -1;
    for (int y = 0; y < kLockHeight; y++)
        for (int x = 0; x < kLockWidth; x++)
            if (AlphaAt(*lock_, x, y) >= 0x80) {
                if (first < 0) first = y;
                last = y;
            }
    ASSERT_GE(first, 0);
    int above = first, below = kLockHeight - 1 - last;
    EXPECT_GE(above, 2) << "the top of the lock touches the screen's edge";
    EXPECT_GE(below, 2) << "the bottom of the lock touches the screen's edge";
    EXPECT_EQ(above, below);
}

}  // namespace
