// SPDX-License-Identifier: GPL-2.0-or-later
// The debug screen: text in 8x8 glyphs of the font msx, white on black, in the frame
// buffer at the start of video memory (512 pixels a line). Glyphs sit every 7 pixels
// across and 8 down: 68 columns, 34 rows. Every text printed is also echoed to
// standard error and to the trace.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "devices.h"
#include "kernel.h"
#include "pspdebug.h"
#include "pspdisplay.h"

namespace {

constexpr int kLineWidth = PSP_SCREEN_LINE;
constexpr int kColumns = 68;  // 0..67
constexpr int kRows = 34;     // 0..33
constexpr uint32_t kForeground = 0xFFFFFFFF;
constexpr uint32_t kBackground = 0xFF000000;

struct DebugScreen {
    bool initialized = false;
    int x = 0;
    int y = 0;
};
DebugScreen gScreen;

uint32_t* Pixels() { return reinterpret_cast<uint32_t*>(console::Vram()); }

void ClearRow(int row) {
    for (int r = 0; r < 8; r++) {
        uint32_t* line = Pixels() + (row * 8 + r) * kLineWidth;
        for (int c = 0; c < PSP_SCREEN_WIDTH; c++) line[c] = kBackground;
    }
}

void NewLine() {
    gScreen.x = 0;
    gScreen.y = (gScreen.y + 1) % kRows;
    ClearRow(gScreen.y);
}

void PutGlyph(unsigned char ch) {
    uint32_t* origin = Pixels() + gScreen.y * 8 * kLineWidth + gScreen.x * 7;
    for (int r = 0; r < 8; r++) {
        unsigned char bits = msx[ch * 8 + r];
        for (int c = 0; c < 8; c++) origin[r * kLineWidth + c] = (bits & (0x80 >> c)) ? kForeground : kBackground;
    }
    if (++gScreen.x >= kColumns) NewLine();
}

}  // namespace

void pspDebugScreenInit(void) {
    sceDisplaySetFrameBuf(console::Vram(), kLineWidth, PSP_DISPLAY_PIXEL_FORMAT_8888, PSP_DISPLAY_SETBUF_NEXTFRAME);
    console::kernel::Lock lock = console::kernel::Enter();
    for (int row = 0; row < kRows; row++) ClearRow(row);
    gScreen = DebugScreen{true, 0, 0};
    console::NoteVramWrite();
}

void pspDebugScreenSetXY(int x, int y) {
    console::kernel::Lock lock = console::kernel::Enter();
    if (x >= 0 && x < kColumns) gScreen.x = x;
    if (y >= 0 && y < kRows) gScreen.y = y;
}

int pspDebugScreenGetX(void) { return gScreen.x; }
int pspDebugScreenGetY(void) { return gScreen.y; }

void pspDebugScreenPrintf(const char* format, ...) {
    char text[2048];  // longer text is cut
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) return;
    size_t n = std::min<size_t>(size_t(length), sizeof text - 1);

    console::kernel::Lock lock = console::kernel::Enter();
    if (!gScreen.initialized) return;
    for (size_t i = 0; i < n; i++) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '\n') {
            NewLine();
        } else if (ch == '\t') {
            for (int s = 0; s < 5; s++) PutGlyph(' ');
        } else {
            PutGlyph(ch);
        }
    }
    console::NoteVramWrite();
    console::Trace("print", "\"%s\"", console::CEscape(text, n).c_str());
    // Standard error may be a slow terminal or a full pipe: written once the kernel's
    // lock is free.
    lock.unlock();
    std::fwrite(text, 1, n, stderr);
}

// Forgets the screen's state (a new console run).
namespace console::debugscreen {
void Reset() { gScreen = DebugScreen(); }
}  // namespace console::debugscreen
