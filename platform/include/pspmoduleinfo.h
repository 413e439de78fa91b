// SPDX-License-Identifier: GPL-2.0-or-later
// The module-info record an executable declares for the system loader, and the
// renaming of the game's main: the process's real main is the console's start-up,
// which runs the game's main on the thread "user_main" (as SDL does with SDL_main).
#pragma once

struct SceModuleInfo {
    const char* name;
    unsigned int attributes;
    unsigned char versionMajor;
    unsigned char versionMinor;
};

// Defined once per executable by PSP_MODULE_INFO; the start-up reads it (--version).
extern const SceModuleInfo module_info;

#define PSP_MODULE_INFO(name, attributes, major, minor) \
    extern const SceModuleInfo module_info = {name, attributes, major, minor}

// The game's function keeps the name main in its source; the build renames it in the
// game's module alone (TW_RENAME_MAIN).
#ifdef TW_RENAME_MAIN
#define main PspUserMain
#endif
int PspUserMain(int argc, char* argv[]);
