// The leave dialog: the picture at half brightness, and a framed box with the
// question and the keys that answer it, in the 8 x 8 font msx (pspdebug.h).
#include "window_overlay.h"

#include <algorithm>
#include <cstring>

#include "pspdebug.h"

namespace console::window {
namespace {

constexpr int kGlyph = 8;        // cell and advance
constexpr int kLineHeight = 12;  // 8 rows of glyph and 4 of space
constexpr int kPadding = 10;
constexpr uint32_t kBoxColor = 0xFF3A2414;    // deep blue (0xAABBGGRR)
constexpr uint32_t kFrameColor = 0xFFE0E0E0;  // light grey
constexpr uint32_t kTitleColor = 0xFFFFFFFF;
constexpr uint32_t kHintColor = 0xFFC0C0C0;

const char* const kLines[] = {"Quit the game?", "Enter: quit   Esc: back", "pad A: quit     B: back"};
constexpr int kLineCount = sizeof kLines / sizeof kLines[0];

int LongestLine() {
    int longest = 0;
    for (const char* line : kLines) longest = std::max<int>(longest, int(std::strlen(line)));
    return longest;
}

void Fill(uint32_t* picture, int x, int y, int width, int height, uint32_t color) {
    for (int row = y; row < y + height; row++)
        for (int col = x; col < x + width; col++) picture[row * kPictureWidth + col] = color;
}

// Draws text with its top-left corner at (x, y); only the glyphs' set pixels are painted.
void Text(uint32_t* picture, int x, int y, const char* text, uint32_t color) {
    for (; *text; text++, x += kGlyph) {
        const unsigned char* glyph = msx + static_cast<unsigned char>(*text) * kGlyph;
        for (int row = 0; row < kGlyph; row++)
            for (int col = 0; col < kGlyph; col++)
                if (glyph[row] & (0x80 >> col)) picture[(y + row) * kPictureWidth + x + col] = color;
    }
}

}  // namespace

Box LeaveDialogBox() {
    int width = LongestLine() * kGlyph + 2 * kPadding;
    int height = kLineCount * kLineHeight - (kLineHeight - kGlyph) + 2 * kPadding;
    return Box{(kPictureWidth - width) / 2, (kPictureHeight - height) / 2, width, height};
}

void DrawLeaveDialog(uint32_t* picture) {
    for (int i = 0; i < kPictureWidth * kPictureHeight; i++)
        picture[i] = 0xFF000000u | ((picture[i] >> 1) & 0x007F7F7Fu);

    const Box box = LeaveDialogBox();
    Fill(picture, box.x, box.y, box.width, box.height, kFrameColor);
    Fill(picture, box.x + 1, box.y + 1, box.width - 2, box.height - 2, kBoxColor);
    for (int i = 0; i < kLineCount; i++) {
        int width = int(std::strlen(kLines[i])) * kGlyph;
        int x = i == 0 ? box.x + (box.width - width) / 2 : box.x + kPadding;
        Text(picture, x, box.y + kPadding + i * kLineHeight, kLines[i], i == 0 ? kTitleColor : kHintColor);
    }
}

}  // namespace console::window
