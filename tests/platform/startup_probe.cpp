// A stand-in for the game: prints where it runs and what it was given; with the
// argument "wait" it then waits for vertical blanks for ever.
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
    if (argc > 1 && std::strcmp(argv[1], "wait") == 0)
        for (;;) sceDisplayWaitVblankStart();  // until --max-frames ends the run
    return 7;
}
