// The console's leave dialog, drawn by the platform over the game's picture: the
// picture dimmed and a small box asking whether to quit. Pure drawing on a packed
// 480 x 272 picture of 0xAABBGGRR pixels with the debug screen's font.
#pragma once
#include <cstdint>

namespace console::window {

constexpr int kPictureWidth = 480;
constexpr int kPictureHeight = 272;

// Where the dialog's box lies on the picture.
struct Box {
    int x, y, width, height;
};
Box LeaveDialogBox();

// Dims the picture and draws the dialog over it.
void DrawLeaveDialog(uint32_t* picture);

}  // namespace console::window
