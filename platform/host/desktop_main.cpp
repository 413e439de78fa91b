// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's main: the console's start-up. Reads the command line (options.h), makes
// the game's data folder (datafolder.h) the working directory and runs the console over
// the window or the headless back-end, with the game's main on the console thread
// "user_main" and the remaining arguments.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "capture.h"
#include "console.h"
#include "datafolder.h"
#include "host/backend.h"
#include "leave.h"
#include "options.h"

namespace {

// The files whose presence marks the game's data folder (':'-separated) and the
// installed data folder relative to the installed executable; the build sets both.
#ifndef TW_DATA_FILES
#define TW_DATA_FILES ""
#endif
#ifndef TW_INSTALLED_DATA
#define TW_INSTALLED_DATA ""
#endif

// Standard input, output and error closed by whoever started us are opened on
// /dev/null, before anything else opens a file: an output file must never become
// descriptor 1 or 2 (and receive the text meant for a terminal), and a file read
// through descriptor 0 is a file like any other.
void OpenClosedStandardStreams() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) close(opened);  // cannot happen: the lowest is free
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    OpenClosedStandardStreams();
    char cwd[PATH_MAX];
    console::options::CommandLine line;
    std::string error;
    if (!console::options::Read(argc, argv, getcwd(cwd, sizeof cwd) ? cwd : ".", &line, &error)) {
        std::fputs(error.c_str(), stderr);
        return 2;
    }
    if (line.help) {
        std::fputs(console::options::kUsage, stdout);
        return 0;
    }
    if (line.version) {
        std::printf("%s\n", console::options::VersionLine().c_str());
        return 0;
    }
    const console::Options& options = line.options;
    console::leave::Install();
    if (options.headless && options.scriptPath.empty() && options.maxFrames < 0)
        console::Report("headless", "no --script and no --max-frames: the run goes on until HOME (Ctrl+C, or a "
                                    "TERM signal, leaves as HOME does)");

    console::DataFolder data = console::FindDataFolder(console::ExecutableFolder(argv[0]), TW_INSTALLED_DATA, TW_DATA_FILES);
    if (!data.found && !data.searched.empty())
        console::Report("start-up", "no game data in %s", data.searched.c_str());
    const std::string& folder = data.path;
    if (!folder.empty() && chdir(folder.c_str()) != 0)
        console::Report("start-up", "cannot enter %s: %s", folder.c_str(), std::strerror(errno));

    const console::Backend* backend = options.headless ? console::HeadlessBackend() : console::WindowBackend();
    std::vector<char*>& gameArgs = line.gameArgs;
    if (gameArgs.size() > 19) gameArgs.resize(19);
    int status = console::RunConsole(options, backend, PspUserMain, int(gameArgs.size()), gameArgs.data());
    if (console::capture::Failed()) status = 3;  // an output could not be written (already said)
    std::fflush(stdout);
    std::fflush(stderr);
    // A signal to leave from here on is held for the program run afresh, which takes it
    // as soon as it has its handlers (leave::Install): never lost between the check and
    // the new start.
    sigset_t leaving, before;
    sigemptyset(&leaving);
    sigaddset(&leaving, SIGINT);
    sigaddset(&leaving, SIGTERM);
    sigprocmask(SIG_BLOCK, &leaving, &before);
    if (status == 0 && console::leave::PlayAgainRequested()) {
        // Playing again is running the program afresh, as the console's power cycle
        // would: the same program with the same arguments, so the game starts from its
        // first instruction with none of its memory kept.
        execv("/proc/self/exe", argv);
        console::Report("start-up", "cannot start the game again: %s", std::strerror(errno));
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return status;
}
