// SPDX-License-Identifier: GPL-2.0-or-later
// Boxes and messages over the picture in the 8 x 8 font msx (pspdebug.h).
#include "host/overlay.h"

#include <algorithm>
#include <cstring>

#include "pspdebug.h"

namespace console::host {
namespace {

constexpr int kGlyph = 8;        // cell and advance
constexpr int kLineHeight = 12;  // 8 rows of glyph and 4 of space
constexpr int kPadding = 10;
constexpr int kMargin = 6;       // between a box or a strip and the picture's edge
constexpr uint32_t kBoxColor = 0xFF3A2414;    // deep blue (0xAABBGGRR)
constexpr uint32_t kFrameColor = 0xFFE0E0E0;  // light grey
constexpr uint32_t kTitleColor = 0xFFFFFFFF;
constexpr uint32_t kHintColor = 0xFFC0C0C0;
constexpr uint32_t kMessageColor = 0xFF80E0FF;  // light yellow on the strip

void Fill(uint32_t* picture, int x, int y, int width, int height, uint32_t color) {
    for (int row = std::max(y, 0); row < std::min(y + height, kPictureHeight); row++)
        for (int col = std::max(x, 0); col < std::min(x + width, kPictureWidth); col++)
            picture[row * kPictureWidth + col] = color;
}

// Halves the brightness of a part of the picture.
void Dim(uint32_t* picture, int x, int y, int width, int height) {
    for (int row = std::max(y, 0); row < std::min(y + height, kPictureHeight); row++)
        for (int col = std::max(x, 0); col < std::min(x + width, kPictureWidth); col++) {
            uint32_t& p = picture[row * kPictureWidth + col];
            p = 0xFF000000u | ((p >> 1) & 0x007F7F7Fu);
        }
}

// Draws text with its top-left corner at (x, y); only the glyphs' set pixels are painted,
// and only those on the picture.
void Text(uint32_t* picture, int x, int y, const std::string& text, uint32_t color) {
    for (unsigned char c : text) {
        const unsigned char* glyph = msx + c * kGlyph;
        for (int row = 0; row < kGlyph; row++)
            for (int col = 0; col < kGlyph; col++) {
                int px = x + col, py = y + row;
                if ((glyph[row] & (0x80 >> col)) && px >= 0 && px < kPictureWidth && py >= 0 && py < kPictureHeight)
                    picture[py * kPictureWidth + px] = color;
            }
        x += kGlyph;
    }
}

std::string Cut(const std::string& line) { return line.substr(0, kColumns); }

// Where a box lies on the picture.
struct Box {
    int x, y, width, height;
};

// The box DrawPanel draws for these lines.
Box PanelBox(const std::vector<std::string>& lines, Place place) {
    int longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, int(Cut(line).size()));
    int count = int(lines.size());
    int width = longest * kGlyph + 2 * kPadding;
    int height = count * kLineHeight - (kLineHeight - kGlyph) + 2 * kPadding;
    int y = place == Place::Center ? (kPictureHeight - height) / 2 : kMargin;
    return Box{(kPictureWidth - width) / 2, y, width, height};
}

// The leave dialog's lines; with `reset`, R plays again; with `settings`, F2 and the
// pad's X open the settings.
std::vector<std::string> LeaveDialogLines(bool reset, bool settings) {
    std::vector<std::string> lines;
    if (reset)
        lines = {"Quit the game?", "Enter: quit  R: play again  Esc: back", "pad A: quit  Y: play again  B: back"};
    else lines = {"Quit the game?", "Enter: quit   Esc: back", "pad A: quit     B: back"};
    if (settings) lines.push_back("F2 or pad X: settings");
    return lines;
}

}  // namespace

void DrawPanel(uint32_t* picture, const std::vector<std::string>& lines, Place place, bool dim) {
    if (dim) Dim(picture, 0, 0, kPictureWidth, kPictureHeight);
    const Box box = PanelBox(lines, place);
    Fill(picture, box.x, box.y, box.width, box.height, kFrameColor);
    Fill(picture, box.x + 1, box.y + 1, box.width - 2, box.height - 2, kBoxColor);
    for (size_t i = 0; i < lines.size(); i++) {
        std::string line = Cut(lines[i]);
        int width = int(line.size()) * kGlyph;
        int x = i == 0 ? box.x + (box.width - width) / 2 : box.x + kPadding;
        Text(picture, x, box.y + kPadding + int(i) * kLineHeight, line, i == 0 ? kTitleColor : kHintColor);
    }
}

void DrawLeaveDialog(uint32_t* picture, bool reset, bool settings) {
    DrawPanel(picture, LeaveDialogLines(reset, settings), Place::Center, true);
}

std::vector<std::string> Wrap(const std::string& message) {
    std::vector<std::string> lines;
    std::string rest = message;
    while (rest.size() > size_t(kColumns)) {
        size_t cut = rest.rfind(' ', size_t(kColumns));
        if (cut == std::string::npos || cut <= 2) cut = size_t(kColumns);
        lines.push_back(rest.substr(0, cut));
        rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
        if (!rest.empty()) rest.insert(0, "  ");  // a continued line is indented
    }
    lines.push_back(rest);
    return lines;
}

void DrawMessages(uint32_t* picture, const std::vector<std::string>& messages) {
    std::vector<std::string> lines;
    for (const std::string& message : messages)
        for (std::string& line : Wrap(message)) lines.push_back(std::move(line));
    int y = kPictureHeight - kMargin - int(lines.size()) * kLineHeight;
    for (const std::string& line : lines) {
        int width = int(line.size()) * kGlyph + 4;
        Dim(picture, kMargin - 2, y - 2, width, kLineHeight);
        Dim(picture, kMargin - 2, y - 2, width, kLineHeight);  // a quarter: the text stands out
        Text(picture, kMargin, y, line, kMessageColor);
        y += kLineHeight;
    }
}

}  // namespace console::host
