// SPDX-License-Identifier: GPL-2.0-or-later
// The command line, for every port: the desktop's main and the page's read it here,
// with one set of messages. Options' paths are made absolute, since the game's working
// directory becomes its data folder; the script a run names is read here once, before
// the run (it may come through a pipe).
#pragma once
#include <string>
#include <vector>

#include "console.h"

namespace console::options {

// The text --help prints, and a refused option after its one line.
extern const char kUsage[];

struct CommandLine {
    Options options;
    // The program's name and the game's own arguments (what is not ours, and all that
    // follows "--"), in order.
    std::vector<char*> gameArgs;
    bool help = false;     // --help: print kUsage and stop
    bool version = false;  // --version: print VersionLine() and stop
};

// Reads argv (argv[0] is the program) with cwd as the folder relative paths start
// from. False when the run must not start: *error holds what to print on standard error
// (one line, followed by the usage when an option was refused), exit status 2.
bool Read(int argc, char* argv[], const std::string& cwd, CommandLine* line, std::string* error);

// "NAME MAJOR.MINOR" of the running program's module.
std::string VersionLine();

}  // namespace console::options
