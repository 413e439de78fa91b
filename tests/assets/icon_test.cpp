// The desktop icon: tools/make_icon remakes every committed size byte for byte, and each
// is a square of its size, see-through outside its rounded board and opaque inside.
// Rests on the graphics module's loadImage.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "graphics.h"

namespace {

// Drives both the test cases and the clean-up. A size the tool writes but this list lacks would
// stay in the temporary folder and keep it from being removed.
constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

std::string IconName(int size) { return "tumblerwerk-" + std::to_string(size) + ".png"; }

// A file that cannot be opened reads as an empty string, so callers must check for that before
// comparing: two missing files would be equal.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Icon : public testing::TestWithParam<int> {
protected:
    // Runs the tool once, before the first case, and all sizes share the result. If the tool
    // cannot be started, status_ stays -1 and the byte comparison fails at its first check.
    static void SetUpTestSuite() {
        std::string pattern = testing::TempDir() + "tw_icon_XXXXXX";
        // mkdtemp writes the real name over the X's in place, so afterwards pattern holds the
        // folder's path.
        folder_ = mkdtemp(pattern.data()) ? pattern : "";
        FILE* pipe = popen((std::string(TW_MAKE_ICON) + " '" + folder_ + "' 2>&1").c_str(), "r");
        if (!pipe) return;
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) output_ += buffer;
        int status = pclose(pipe);
        // A tool ended by a signal has no exit status and counts as -1, never as success.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static void TearDownTestSuite() {
        // The files go first, because std::remove deletes a folder only when it is empty.
        for (int size : kSizes) std::remove((folder_ + "/" + IconName(size)).c_str());
        std::remove(folder_.c_str());
    }
    static std::string folder_, output_;
    static int status_;
};
std::string Icon::folder_, Icon::output_;
int Icon::status_ = -1;

TEST_P(Icon, IsRemadeByteForByte) {
    ASSERT_EQ(status_, 0) << output_;
    std::string committed = ReadFile(std::string(TW_ICONS_DIR) + "/" + IconName(GetParam()));
    std::string made = ReadFile(folder_ + "/" + IconName(GetParam()));
    ASSERT_FALSE(committed.empty()) << "packaging/icons/" << IconName(GetParam()) << " is missing";
    // Compared as a plain truth value, so that a failure does not print two binary files.
    EXPECT_TRUE(made == committed) << IconName(GetParam()) << " differs: run tools/make_assets.sh and look at it";
}

TEST_P(Icon, IsARoundedSquareOfItsSize) {
    const int n = GetParam();
    std::unique_ptr<Image, void (*)(Image*)> icon(
        loadImage((std::string(TW_ICONS_DIR) + "/" + IconName(n)).c_str()), freeImage);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, n);
    EXPECT_EQ(icon->height, n);
    // Alpha is the top byte of a pixel. Rows are bufferWidth apart, which may be more than the
    // picture's width.
    auto alpha = [&](int x, int y) { return int(icon->pixels[y * icon->bufferWidth + x] >> 24); };
    for (int x : {0, n - 1})
        for (int y : {0, n - 1}) EXPECT_EQ(alpha(x, y), 0) << "corner " << x << "," << y;
    // Leaves a margin of an eighth on each side for the rounded edge: size 16 checks 2 to 13, size
    // 256 checks 32 to 223. ASSERT stops at the first bad pixel instead of reporting thousands.
    for (int y = n / 8; y < n - n / 8; y++)
        for (int x = n / 8; x < n - n / 8; x++) ASSERT_EQ(alpha(x, y), 0xFF) << "inside at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Sizes, Icon, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<int>& info) { return "Size" + std::to_string(info.param); });

}  // namespace
