// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop icon: tools/make_icon remakes every committed size byte for byte, and each
// is a square of its size, see-through outside its rounded board and opaque inside.
// Rests on the graphics module's loadImage.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "generated.h"
#include "graphics.h"

namespace {

// Runs the icon generator once for all sizes, then checks each size twice: the remade file against
// the committed one as raw bytes, and the committed picture, decoded, by its alpha. Only the first
// check uses the shared run, so the second can pass even when the generator fails. Teardown
// deletes the generated folder.
constexpr int kSizes[] = {16, 32, 48, 64, 128, 192, 256, 512};

std::string IconName(int size) { return "tumblerwerk-" + std::to_string(size) + ".png"; }

using assets_test::Generated;
using support::ReadFile;

class Icon : public testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { run_ = assets_test::Generate(TW_MAKE_ICON); }
    static void TearDownTestSuite() { assets_test::Remove(run_); }
    static Generated run_;
};
Generated Icon::run_;

TEST_P(Icon, IsRemadeByteForByte) {
    ASSERT_EQ(run_.status, 0) << run_.output;
    std::string committed = ReadFile(std::string(TW_ICONS_DIR) + "/" + IconName(GetParam()));
    std::string made = ReadFile(run_.folder + "/" + IconName(GetParam()));
    ASSERT_FALSE(committed.empty()) << "packaging/icons/" << IconName(GetParam()) << " is missing";
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary files.
    EXPECT_TRUE(made == committed) << IconName(GetParam()) << " differs: run tools/make_assets.sh and look at it";
}

TEST_P(Icon, IsARoundedSquareOfItsSize) {
    const int n = GetParam();
    std::unique_ptr<Image, void (*)(Image*)> icon(
        loadImage((std::string(TW_ICONS_DIR) + "/" + IconName(n)).c_str()), freeImage);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, n);
    EXPECT_EQ(icon->height, n);
    // Rows lie bufferWidth pixels apart, which may differ from width; alpha is the top byte.
    auto alpha = [&](int x, int y) { return int(icon->pixels[y * icon->bufferWidth + x] >> 24); };
    for (int x : {0, n - 1})
        for (int y : {0, n - 1}) EXPECT_EQ(alpha(x, y), 0) << "corner " << x << "," << y;
    // Leaves out an eighth on each side: for 16 that is 2, so rows and columns 2 to 13 must be
    // opaque, and nothing is asked of the band outside them but its four corner pixels.
    for (int y = n / 8; y < n - n / 8; y++)
        for (int x = n / 8; x < n - n / 8; x++) ASSERT_EQ(alpha(x, y), 0xFF) << "inside at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Sizes, Icon, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<int>& param) { return "Size" + std::to_string(param.param); });

}  // namespace
