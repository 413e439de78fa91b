// A stand-in for the game: prints where it runs and what it was given.
#include <unistd.h>

#include <cstdio>

#include "pspkernel.h"

PSP_MODULE_INFO("Probe", 0, 1, 1);

int PspUserMain(int argc, char* argv[]) {
    char cwd[4096];
    std::printf("cwd %s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    std::printf("argc %d\n", argc);
    for (int i = 1; i < argc; i++) std::printf("arg %s\n", argv[i]);
    std::printf("last %s\n", argv[argc] ? "not null" : "null");
    return 7;
}
