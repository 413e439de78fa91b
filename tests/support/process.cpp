// SPDX-License-Identifier: GPL-2.0-or-later
// Starting programs and reading back their files (see process.h).
#include "process.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "test_files.h"

namespace support {

Process::Process() : dir_(ScratchDir()) {}

Process::~Process() {
    // A positive id means a child not yet reaped. It is killed and waited for before the folder
    // goes, so that it cannot write there during the removal and leaves no zombie.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    CloseOutPipe();
    CloseInPipe();
    // Permissions are given back first, since rm cannot empty a folder that lacks them. Setting
    // the variable to any value, even an empty one, keeps the files.
    if (!dir_.empty() && !std::getenv("TW_KEEP_TEST_FILES"))
        std::system(("chmod -R u+rwx '" + dir_ + "' 2>/dev/null; rm -rf '" + dir_ + "'").c_str());
}

void Process::Start(const std::string& program, const Launch& launch) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> raw;
    // These pointers lead into the strings of argv, which must stay unchanged until execv; the
    // null added below ends the list, as execv requires.
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    int out[2] = {-1, -1}, in[2] = {-1, -1};
    if (launch.pipeOut && pipe2(out, O_CLOEXEC) != 0) return;
    if (launch.pipeIn && pipe2(in, O_CLOEXEC) != 0) return;
    std::string outPath = Path("out"), errPath = Path("err");
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        for (const std::string& e : launch.env) {
            // An entry without "=" removes that variable. The first "=" splits the others, so
            // "A=b=c" sets A to "b=c".
            size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        if (launch.fileSizeLimit >= 0) {
            // Soft and hard limit are both lowered, so an unprivileged program cannot raise its
            // limit again. It also covers the out and err files opened below.
            rlimit limit{rlim_t(launch.fileSizeLimit), rlim_t(launch.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // An ignored signal would stay ignored across exec, and a write to a closed pipe would
        // then return an error instead of ending the program.
        signal(SIGPIPE, SIG_DFL);  // as a shell leaves it
        int null = open("/dev/null", O_RDONLY);
        if (launch.pipeIn) dup2(in[0], 0);
        else dup2(null, 0);
        if (launch.pipeOut) {
            dup2(out[1], 1);
        } else {
            int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
        }
        int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        // These closes come after all the opens: open takes the lowest free descriptor, so a 0
        // closed earlier would be given to the next file opened.
        if (launch.closeIn) close(0);
        if (launch.closeOut) close(1);
        if (launch.closeErr) close(2);
        // Drops every other inherited descriptor in this range, including pipe ends of other
        // running Process objects; a copy held here would keep their readers from seeing the end.
        for (int other = 3; other < 1024; other++) close(other);
        execv(raw[0], raw.data());
        // Reached only if execv fails. _exit skips the exit handlers and static destructors copied
        // from the test process, which could delete files it still uses.
        _exit(127);
    }
    // The parent gives up the child's ends. While it held the writing end itself, reading the
    // output would never come to an end of file.
    if (launch.pipeOut) {
        close(out[1]);
        outPipe_ = out[0];
    }
    if (launch.pipeIn) {
        close(in[0]);
        inPipe_ = in[1];
    }
}

// Gives the exit code, 128 plus the signal number, or -2 if the time ran out and the program was
// killed. Later calls return the same stored status.
int Process::Wait(std::chrono::seconds limit) {
    if (pid_ <= 0) return status_;
    bool ended = WaitFor([&] { return !Running(); }, limit);
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        status_ = -2;
    }
    return status_;
}

bool Process::Running() {
    if (pid_ <= 0) return false;
    int raw = 0;
    // With WNOHANG waitpid returns 0 while the child still runs. Once it returns the id the child
    // is reaped, so the status must be stored now.
    if (waitpid(pid_, &raw, WNOHANG) != pid_) return true;
    // An exit code of 3 stays 3; death by SIGKILL, signal 9, gives 137. The id is then cleared
    // because the system may reuse it.
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    pid_ = -1;
    return false;
}

void Process::Signal(int signal) {
    // The guard matters: after the end the id is -1, and kill with -1 signals every process the
    // user may signal.
    if (pid_ > 0) kill(pid_, signal);
}

std::string Process::Out() const { return ReadFile(Path("out")); }
std::string Process::Err() const { return ReadFile(Path("err")); }

void Process::CloseOutPipe() {
    if (outPipe_ >= 0) close(outPipe_);
    outPipe_ = -1;
}

void Process::CloseInPipe() {
    // Closing the writing end gives the program end of file on its standard input. The -1 set next
    // makes a second call, such as the destructor's, do nothing.
    if (inPipe_ >= 0) close(inPipe_);
    inPipe_ = -1;
}

// Reads all output before pclose waits, since a command that fills the pipe would otherwise block
// for ever. Standard error is not collected; -1 means that popen failed.
int Shell(const std::string& command, std::string* out) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    int status = pclose(p);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look catches a change during the final sleep, and gives a limit of zero its single
    // test.
    return condition();
}

std::string WinScript() { return ReadFile(std::string(TW_SOURCE_DIR) + "/examples/win.script"); }

namespace {
uint32_t Le32(const std::string& b, size_t at) {
    // Each char passes through uint8_t first: where char is signed, 0xAC would widen to 0xFFFFFFAC
    // and spoil the higher bytes.
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
}  // namespace

Wav ReadWav(const std::string& path) {
    Wav wav;
    std::string b = ReadFile(path);
    wav.fileBytes = b.size();
    if (b.size() < 44) return wav;
    // The word at 20 joins two little-endian fields: format 1 (PCM) in the low half and 2 channels
    // in the high half.
    wav.canonical = b.compare(0, 4, "RIFF") == 0 && b.compare(8, 8, "WAVEfmt ") == 0 && Le32(b, 16) == 16 &&
                    Le32(b, 20) == 0x00020001u && Le32(b, 24) == 44100 && b.compare(36, 4, "data") == 0;
    wav.riffBytes = Le32(b, 4);
    wav.dataBytes = Le32(b, 40);
    // The count comes from the real file size, not the header, so samples are read even when the
    // header's sizes are wrong.
    wav.samples.resize((b.size() - 44) / 2);
    if (!wav.samples.empty()) std::memcpy(wav.samples.data(), b.data() + 44, wav.samples.size() * 2);
    return wav;
}

bool WavIsTrue(const Wav& wav) {
    // With 400 data bytes the file must have 444 and the RIFF field 436. The sum is made in 64
    // bits so that a huge size cannot wrap; a stereo frame takes 4 bytes.
    return wav.canonical && uint64_t(wav.dataBytes) + 44 == wav.fileBytes && wav.riffBytes == wav.dataBytes + 36 &&
           wav.dataBytes % 4 == 0;
}

namespace {

// libpng requires that an error handler not return; this one jumps back to the setjmp in Decode,
// which cleans up and reports failure.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

// Decodes every row and the end of the data (a truncated file fails); C-like for
// libpng's longjmp.
bool Decode(FILE* file, Png* out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Together these turn palette, grey and 16-bit pictures into four bytes a pixel, R, G, B, A,
    // the size of one element of pixels. The filler is added only where there is no alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    out->width = int(png_get_image_width(png, info));
    out->height = int(png_get_image_height(png, info));
    out->pixels.assign(size_t(out->width) * size_t(out->height), 0);
    for (int y = 0; y < out->height; y++)
        png_read_row(png, reinterpret_cast<png_bytep>(out->pixels.data() + size_t(y) * out->width), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool ReadWholePng(const std::string& path, Png* out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bool whole = Decode(file, out);
    std::fclose(file);
    return whole;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    // The simplified libpng interface needs the version set and the rest zeroed. The row stride of
    // 0 passed below means rows without gaps, so pixels must hold width times height values.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

}  // namespace support
