// SPDX-License-Identifier: GPL-2.0-or-later
// Starting a program as a user's shell would, for the tests of its outputs and of its
// ending: arguments, environment, a file size limit, standard streams closed, piped or
// fed; signals; a command run through sh; and reading back the WAV and PNG files a
// program wrote (test_files.h reads the rest).
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace support {

struct Launch {
    std::vector<std::string> args;
    std::vector<std::string> env;  // "NAME=value" sets, "NAME" alone unsets
    long long fileSizeLimit = -1;  // bytes a file may grow to (RLIMIT_FSIZE); -1: none
    bool closeIn = false, closeOut = false, closeErr = false;
    bool pipeOut = false;  // standard output is a pipe the test reads (OutPipe)
    bool pipeIn = false;   // standard input is a pipe the test writes (InPipe)
};

// A started program, with a scratch folder of its own for the test's files (its
// standard output and error go to "out" and "err" there unless piped or closed).
class Process {
public:
    Process();
    ~Process();  // kills the program if it still runs; removes the folder
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    void Start(const std::string& program, const Launch& launch);
    // Waits for the end: the exit status, 128 + the signal that ended it, or -2 when
    // it was still running after `limit` (it is killed then).
    int Wait(std::chrono::seconds limit = std::chrono::seconds(120));
    void Signal(int signal);
    bool Running();

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& Dir() const { return dir_; }
    std::string Out() const;
    std::string Err() const;
    int OutPipe() const { return outPipe_; }  // the read end; -1 once closed
    int InPipe() const { return inPipe_; }    // the write end; -1 once closed
    void CloseOutPipe();
    void CloseInPipe();

private:
    std::string dir_;
    pid_t pid_ = -1;
    int status_ = -1;
    int outPipe_ = -1;
    int inPipe_ = -1;
};

// Runs a command through sh: its exit status (128 + the signal that ended it), with
// what it wrote to standard output in *out when given.
int Shell(const std::string& command, std::string* out = nullptr);

// Polls a condition every 20 ms until it holds or `limit` passes (a generous bound for
// something to happen on a busy or sanitized build, not a measurement).
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(60));

// The demo script in the repository (examples/win.script): a whole game to the win.
std::string WinScript();

// A WAV file as the console writes it: 16-bit stereo PCM, a 44-byte header.
struct Wav {
    bool canonical = false;  // RIFF/WAVE/fmt/data in the console's layout
    uint32_t riffBytes = 0;  // the RIFF size field
    uint32_t dataBytes = 0;  // the data size field
    uint64_t fileBytes = 0;
    std::vector<int16_t> samples;  // the bytes after the header
};
Wav ReadWav(const std::string& path);
// True when the header tells the truth: the sizes are those of the file.
bool WavIsTrue(const Wav& wav);

// A PNG file decoded whole (every row, the end of its data): RGBA pixels.
struct Png {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
bool ReadWholePng(const std::string& path, Png* out);
// Writes RGBA pixels (0xAABBGGRR) as a PNG file.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace support
