// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in for the game: prints where it runs and what it was given; with the
// argument "wait" it then waits for vertical blanks for ever; with "stuck PATH" it waits
// for a blank, says "stuck", then opens PATH with a plain host call and stays there (a named pipe nobody writes: a console
// thread stuck in host I/O, as on a hung network file system).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "pspdisplay.h"
#include "pspkernel.h"

PSP_MODULE_INFO("Probe", 0, 1, 1);

int PspUserMain(int argc, char* argv[]) {
    char cwd[4096];
    std::printf("cwd %s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    std::printf("argc %d\n", argc);
    for (int i = 1; i < argc; i++) std::printf("arg %s\n", argv[i]);
    std::printf("last %s\n", argv[argc] ? "not null" : "null");
    std::fflush(stdout);
    if (argc > 1 && std::strcmp(argv[1], "wait") == 0)
        for (;;) sceDisplayWaitVblankStart();  // until --max-frames ends the run
    if (argc > 2 && std::strcmp(argv[1], "stuck") == 0) {
        sceDisplayWaitVblankStart();  // a frame first, for --frames
        // Said after the last blank this thread waits for: a leave asked from now on
        // finds the console stuck, never taking it at a blank.
        std::printf("stuck\n");
        std::fflush(stdout);
        for (;;) open(argv[2], O_RDONLY);
    }
    return 7;
}
