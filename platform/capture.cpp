// SPDX-License-Identifier: GPL-2.0-or-later
// The console's outputs (see capture.h): what the console hands over waits in a queue
// in memory, and one writer thread turns it into files. Pictures are PNG files made
// with libpng's simplified writer (which reports its errors instead of printing them).
// Rests on POSIX files and libpng.
#include "capture.h"

#include "pspdisplay.h"
#include "whole_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace console::capture {
namespace {

constexpr int kFrameWidth = PSP_SCREEN_WIDTH;
constexpr int kFrameHeight = PSP_SCREEN_HEIGHT;
constexpr int kLineWidth = PSP_SCREEN_LINE;
constexpr size_t kTraceChunk = 64 * 1024;         // trace text handed to the writer at once
constexpr size_t kAudioChunkPairs = kAudioRate;  // one second: the WAV header's step
constexpr uint64_t kTraceFlushBlanks = 60;        // about a second of console time
// What may wait for the writer: about sixteen frames. Beyond it the console waits for
// the writer, so a slow disk slows the run instead of filling the memory.
constexpr size_t kMaxQueuedBytes = 8u << 20;
constexpr size_t kWavHeaderBytes = 44;
// The outputs are written on a thread of their own, except in the browser, whose page
// has no threads: there each piece is written when it is handed over (into the page's
// memory, which never waits on a disk).
#ifdef __EMSCRIPTEN__
constexpr bool kWriterThread = false;
#else
constexpr bool kWriterThread = true;
#endif

// One piece of work for the writer.
struct Job {
    enum class Kind { Text, Picture, Sound };
    Kind kind = Kind::Text;
    std::string text;              // trace lines, each with its newline
    std::vector<uint32_t> pixels;  // a packed 480 x 272 frame
    uint64_t vblank = 0;
    std::vector<int16_t> samples;  // interleaved stereo
    size_t Bytes() const { return text.size() + pixels.size() * 4 + samples.size() * 2; }
};

// The jobs waiting for the writer, oldest first: a vector read from an index, so that
// a long run allocates nothing for the queue once it has held its most jobs.
struct JobQueue {
    std::vector<Job> jobs;
    size_t head = 0;  // the oldest job

    bool Empty() const { return head == jobs.size(); }
    void Clear() {
        jobs.clear();
        head = 0;
    }
    void Push(Job job) { jobs.push_back(std::move(job)); }
    Job Pop() {
        Job job = std::move(jobs[head++]);
        if (Empty()) {
            Clear();
        } else if (head >= 16 && head * 2 >= jobs.size()) {  // a writer that never catches up
            jobs.erase(jobs.begin(), jobs.begin() + std::ptrdiff_t(head));
            head = 0;
        }
        return job;
    }
};

// An output file. While the writer runs only the writer touches it.
struct File {
    std::string path;
    int fd = -1;
    uint64_t written = 0;  // bytes (trace) or whole stereo pairs (WAV) in the file
};

struct Capture {
    std::mutex mutex;
    std::condition_variable changed;  // the queue or the state changed
    JobQueue queue;
    size_t queuedBytes = 0;
    bool open = false;
    bool stopping = false;  // Close has begun: nothing more is taken
    std::thread writer;
    std::string pendingTrace;
    std::vector<int16_t> pendingAudio;
    // Buffers the writer is done with, for the next jobs: a long run allocates nothing
    // once the first have gone round.
    std::vector<std::string> spareText;
    std::vector<std::vector<uint32_t>> sparePixels;
    std::vector<std::vector<int16_t>> spareSamples;

    File trace;
    File wav;
    std::string framesDir;
    bool framesLost = false;  // writer only: a frame could not be written

    std::atomic<bool> tracing{false};
    std::atomic<bool> frames{false};
    std::atomic<bool> audio{false};
    std::atomic<bool> failed{false};
};

Capture gCap;
std::mutex gCloseMutex;  // the console's end and a forced end may both close

//----------------------------------------------------------------------------------
// Host files.

// Opens an output file for writing, created or emptied. Never blocks: a pipe with no
// reader is refused (ENXIO) instead of waiting for one.
int OpenOutput(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::string Reason(int err) {
    if (err == ENXIO) return "no program reads this pipe";
    return std::strerror(err);
}

// An output was lost: one line naming the file; the run will end with status 3.
void Lost(const char* subsystem, const std::string& path, const std::string& reason) {
    Report(subsystem, "cannot write %s: %s", path.c_str(), reason.c_str());
    gCap.failed = true;
}

void CloseFile(File& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
}

std::string FrameName(uint64_t vblank) {
    std::string digits = std::to_string(vblank);
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return digits + ".png";
}

//----------------------------------------------------------------------------------
// The WAV file: 16-bit stereo at 44100 Hz, its header rewritten after every stretch.

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

bool WriteWavHeader(File& wav) {
    uint8_t h[kWavHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                  16, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 16, 0,
                                  'd', 'a', 't', 'a', 0, 0, 0, 0};
    // Past 4 GiB of sound the sizes no longer fit; the header then claims the most it can.
    uint64_t bytes = std::min<uint64_t>(wav.written * 4, 0xFFFFFFFFu - 36);
    PutLe32(h + 4, uint32_t(36 + bytes));
    PutLe32(h + 24, kAudioRate);
    PutLe32(h + 28, kAudioRate * 4);
    PutLe32(h + 40, uint32_t(bytes));
    ssize_t n;
    do {
        n = ::pwrite(wav.fd, h, sizeof h, 0);
    } while (n < 0 && errno == EINTR);
    if (n >= 0 && size_t(n) != sizeof h) errno = ENOSPC;
    return n == ssize_t(sizeof h);
}

// Appends samples; on a write error keeps the whole pairs that reached the file, with
// a header that says so, and reports the loss.
void WriteSound(const std::vector<int16_t>& samples) {
    File& wav = gCap.wav;
    if (wav.fd < 0 || samples.empty()) return;
    size_t done = 0;
    // The file holds little-endian samples, as the host's memory does.
    bool whole = wholefile::WriteAll(wav.fd, samples.data(), samples.size() * sizeof(int16_t), &done);
    int err = errno;
    wav.written += done / 4;
    if (whole && WriteWavHeader(wav)) return;
    if (whole) err = errno;
    WriteWavHeader(wav);  // over bytes already there: needs no new room
    if (ftruncate(wav.fd, off_t(kWavHeaderBytes + wav.written * 4)) != 0) {
    }  // a device cannot be cut; the header still says how much is sound
    CloseFile(wav);
    gCap.audio = false;
    Lost("audio", wav.path, Reason(err));
}

// Appends trace text; on a write error cuts the file after its last whole line.
void WriteText(const std::string& text) {
    File& trace = gCap.trace;
    if (trace.fd < 0 || text.empty()) return;
    size_t done = 0;
    if (wholefile::WriteAll(trace.fd, text.data(), text.size(), &done)) {
        trace.written += done;
        return;
    }
    int err = errno;
    size_t whole = text.rfind('\n', done ? done - 1 : 0);
    uint64_t keep = trace.written + (whole == std::string::npos || done == 0 ? 0 : whole + 1);
    if (ftruncate(trace.fd, off_t(keep)) != 0) {
    }  // a pipe or a device cannot be cut
    CloseFile(trace);
    gCap.tracing = false;
    Lost("trace", trace.path, Reason(err));
}

void WritePicture(const Job& job) {
    if (gCap.framesLost) return;
    std::string path = gCap.framesDir + "/" + FrameName(job.vblank);
    std::vector<uint8_t> png;
    std::string error;
    if (EncodePng(job.pixels.data(), kFrameWidth, kFrameHeight, kFrameWidth, &png, &error) &&
        wholefile::WriteWhole(path, png, &error))
        return;
    gCap.framesLost = true;
    gCap.frames = false;
    Lost("frames", path, error);
}

// Keeps a job's buffers for later jobs (capture lock held); a few of each suffice.
void Recycle(Job& job) {
    constexpr size_t kSpares = 4;
    if (job.text.capacity() && gCap.spareText.size() < kSpares) {
        job.text.clear();
        gCap.spareText.push_back(std::move(job.text));
    }
    if (job.pixels.capacity() && gCap.sparePixels.size() < kSpares) {
        job.pixels.clear();
        gCap.sparePixels.push_back(std::move(job.pixels));
    }
    if (job.samples.capacity() && gCap.spareSamples.size() < kSpares) {
        job.samples.clear();
        gCap.spareSamples.push_back(std::move(job.samples));
    }
}

template <typename Buffer>
Buffer TakeSpare(std::vector<Buffer>& spares) {
    if (spares.empty()) return Buffer();
    Buffer buffer = std::move(spares.back());
    spares.pop_back();
    return buffer;
}

// Carries out one job (no lock held).
void Write(Job& job) {
    switch (job.kind) {
        case Job::Kind::Text: WriteText(job.text); break;
        case Job::Kind::Picture: WritePicture(job); break;
        case Job::Kind::Sound: WriteSound(job.samples); break;
    }
}

// The writer thread: takes the queue in order until Close has begun and it is empty.
void WriterMain() {
    std::unique_lock<std::mutex> lock(gCap.mutex);
    for (;;) {
        gCap.changed.wait(lock, [] { return !gCap.queue.Empty() || gCap.stopping; });
        if (gCap.queue.Empty()) return;
        Job job = gCap.queue.Pop();
        size_t bytes = job.Bytes();
        lock.unlock();
        Write(job);
        lock.lock();
        gCap.queuedBytes -= bytes;
        Recycle(job);
        gCap.changed.notify_all();
    }
}

//----------------------------------------------------------------------------------
// Handing over (capture lock held).

void Push(std::unique_lock<std::mutex>& lock, Job job, bool wait) {
    if (!kWriterThread) {  // written at once, by the caller
        lock.unlock();
        Write(job);
        lock.lock();
        Recycle(job);
        return;
    }
    if (wait) gCap.changed.wait(lock, [] { return gCap.queuedBytes < kMaxQueuedBytes || gCap.stopping; });
    if (gCap.stopping && wait) return;
    gCap.queuedBytes += job.Bytes();
    gCap.queue.Push(std::move(job));
    gCap.changed.notify_all();
}

void PushTrace(std::unique_lock<std::mutex>& lock, bool wait) {
    if (gCap.pendingTrace.empty()) return;
    Job job;
    job.kind = Job::Kind::Text;
    job.text.swap(gCap.pendingTrace);
    gCap.pendingTrace = TakeSpare(gCap.spareText);
    gCap.pendingTrace.reserve(kTraceChunk + 4096);  // none spare: the writer is behind
    Push(lock, std::move(job), wait);
}

void PushAudio(std::unique_lock<std::mutex>& lock, bool wait) {
    if (gCap.pendingAudio.empty()) return;
    Job job;
    job.kind = Job::Kind::Sound;
    job.samples.swap(gCap.pendingAudio);
    gCap.pendingAudio = TakeSpare(gCap.spareSamples);
    gCap.pendingAudio.reserve(kAudioChunkPairs * 2 + kPeriodPairs * 2);
    Push(lock, std::move(job), wait);
}

bool Taking() { return gCap.open && !gCap.stopping; }

bool OpenFrames(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        Report("frames", "cannot make the folder %s: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Report("frames", "cannot write frames into %s: not a folder", folder.c_str());
        return false;
    }
    // A scratch file with the longest name a frame's scratch has for a long run: the
    // folder must take files, and its path must leave room for their names.
    std::string error;
    std::string scratch = wholefile::WriteScratch(folder + "/" + FrameName(9999999), {}, &error);
    if (scratch.empty()) {
        Report("frames", "cannot write frames into %s: %s", folder.c_str(), error.c_str());
        return false;
    }
    ::unlink(scratch.c_str());
    return true;
}

bool OpenWav(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        Report("audio", "cannot write %s: a pipe cannot hold a WAV file (its header is rewritten as it grows)",
               path.c_str());
        return false;
    }
    File& wav = gCap.wav;
    wav = File{path, OpenOutput(path), 0};
    // The header first (it says no sound yet); the samples follow it.
    if (wav.fd < 0 || !WriteWavHeader(wav) || ::lseek(wav.fd, off_t(kWavHeaderBytes), SEEK_SET) < 0) {
        Report("audio", "cannot write %s: %s", path.c_str(), Reason(errno).c_str());
        CloseFile(wav);
        return false;
    }
    return true;
}

bool OpenTrace(const std::string& path) {
    File& trace = gCap.trace;
    trace = File{path, OpenOutput(path), 0};
    if (trace.fd < 0) {
        Report("trace", "cannot write %s: %s", path.c_str(), Reason(errno).c_str());
        return false;
    }
    return true;
}

}  // namespace

//----------------------------------------------------------------------------------
// The run's outputs.

bool Open(const Options& options) {
    Close();
    gCap.queue.Clear();
    gCap.queuedBytes = 0;
    gCap.stopping = false;
    gCap.pendingTrace.clear();
    gCap.pendingAudio.clear();
    gCap.pendingTrace.reserve(kTraceChunk + 4096);
    gCap.pendingAudio.reserve(kAudioChunkPairs * 2 + kPeriodPairs * 2);
    gCap.trace = File();
    gCap.wav = File();
    gCap.framesDir.clear();
    gCap.framesLost = false;
    gCap.failed = false;
    // The folder first: checking it leaves nothing behind, creating the files does.
    bool ok = true;
    if (!options.framesDir.empty()) ok = OpenFrames(options.framesDir);
    if (ok && !options.tracePath.empty()) ok = OpenTrace(options.tracePath);
    if (ok && !options.audioOutPath.empty()) ok = OpenWav(options.audioOutPath);
    if (!ok) {
        CloseFile(gCap.trace);
        CloseFile(gCap.wav);
        return false;
    }
    gCap.framesDir = options.framesDir;
    gCap.tracing = gCap.trace.fd >= 0;
    gCap.audio = gCap.wav.fd >= 0;
    gCap.frames = !gCap.framesDir.empty();
    {
        std::lock_guard<std::mutex> lock(gCap.mutex);
        gCap.open = true;
    }
    if (kWriterThread && (gCap.tracing || gCap.audio || gCap.frames)) gCap.writer = std::thread(WriterMain);
    return true;
}

void Close() {
    std::lock_guard<std::mutex> closing(gCloseMutex);
    {
        std::unique_lock<std::mutex> lock(gCap.mutex);
        if (!gCap.open) return;
        PushTrace(lock, false);
        PushAudio(lock, false);
        gCap.stopping = true;
        gCap.changed.notify_all();
    }
    if (gCap.writer.joinable()) gCap.writer.join();
    gCap.tracing = false;
    gCap.frames = false;
    gCap.audio = false;
    for (auto [file, subsystem] : {std::pair{&gCap.trace, "trace"}, std::pair{&gCap.wav, "audio"}}) {
        if (file->fd >= 0 && ::close(file->fd) != 0) Lost(subsystem, file->path, std::strerror(errno));
        file->fd = -1;
    }
    std::lock_guard<std::mutex> lock(gCap.mutex);
    gCap.open = false;
}

void Abandon(std::chrono::milliseconds limit) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> closed = done->get_future();
    std::thread([done] {
        Close();
        done->set_value();
    }).detach();
    closed.wait_for(limit);
}

bool Failed() { return gCap.failed.load(); }

bool Tracing() { return gCap.tracing.load(std::memory_order_relaxed); }

void TraceLine(const char* text, size_t length) {
    if (!Tracing()) return;
    std::unique_lock<std::mutex> lock(gCap.mutex);
    if (!Taking()) return;
    gCap.pendingTrace.append(text, length);
    gCap.pendingTrace += '\n';
    if (gCap.pendingTrace.size() >= kTraceChunk) PushTrace(lock, true);
}

void Audio(const int16_t* pairs, int count) {
    if (!gCap.audio.load(std::memory_order_relaxed) || count <= 0) return;
    std::unique_lock<std::mutex> lock(gCap.mutex);
    if (!Taking()) return;
    gCap.pendingAudio.insert(gCap.pendingAudio.end(), pairs, pairs + size_t(count) * 2);
    if (gCap.pendingAudio.size() >= kAudioChunkPairs * 2) PushAudio(lock, true);
}

namespace {

void KeepFrame(const uint32_t* picture, uint64_t vblank) {
    if (!gCap.frames.load(std::memory_order_relaxed)) return;
    Job job;
    job.kind = Job::Kind::Picture;
    job.vblank = vblank;
    std::unique_lock<std::mutex> lock(gCap.mutex);
    if (!Taking()) return;
    job.pixels = TakeSpare(gCap.sparePixels);
    job.pixels.assign(size_t(kFrameWidth) * kFrameHeight, 0);
    if (picture)
        for (int y = 0; y < kFrameHeight; y++)
            std::memcpy(&job.pixels[size_t(y) * kFrameWidth], picture + size_t(y) * kLineWidth, kFrameWidth * 4);
    Push(lock, std::move(job), true);
}

}  // namespace

void FlushTrace() {
    if (!Tracing()) return;
    std::unique_lock<std::mutex> lock(gCap.mutex);
    if (Taking()) PushTrace(lock, true);
}

bool OnVblank(uint64_t vblank, const uint32_t* picture) {
    if (vblank % kTraceFlushBlanks == 0) FlushTrace();
    KeepFrame(picture, vblank);
    return !Failed();
}

//----------------------------------------------------------------------------------
// Pictures and whole files.

bool EncodePng(const uint32_t* pixels, int width, int height, int stride, std::vector<uint8_t>* png,
               std::string* error) {
    if (width <= 0 || height <= 0 || stride < width) {
        *error = "no picture to write";
        return false;
    }
    // The file has no alpha: each pixel's bytes R, G, B.
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < height; y++) {
        const uint32_t* row = pixels + size_t(y) * size_t(stride);
        for (int x = 0; x < width; x++) {
            *out++ = uint8_t(row[x]);
            *out++ = uint8_t(row[x] >> 8);
            *out++ = uint8_t(row[x] >> 16);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // Speed over size: a run with --frames writes sixty of them a second.
    image.flags = PNG_IMAGE_FLAG_FAST;
    png->resize(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = png->size();
    if (!png_image_write_to_memory(&image, png->data(), &size, 0, rgb.data(), 0, nullptr)) {
        *error = std::string("libpng: ") + image.message;
        png_image_free(&image);
        return false;
    }
    png->resize(size);
    return true;
}

}  // namespace console::capture
