// SPDX-License-Identifier: GPL-2.0-or-later
// Files: the console's file calls over the host's. Files open at once
// and only when regular (see assetfile.h); no host I/O is done under the kernel lock:
// a call passes through the kernel as every platform call does, then lets go of the
// lock for the host's part.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "assetfile.h"
#include "console.h"
#include "files.h"
#include "kernel.h"
#include "pspiofilemgr.h"

namespace console::files {

int OpenRegular(const char* path, int hostFlags, mode_t mode) {
    int fd = open(path, hostFlags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = ENODEV;
    int flags = err ? -1 : fcntl(fd, F_GETFL);
    if (!err && (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) err = errno;
    if (err) {
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

}  // namespace console::files

namespace {
// Descriptors opened through sceIoOpen: no other host descriptor can be reached.
std::mutex gFilesMutex;
std::set<int> gOpenFiles;

int IoError(int err) { return int(0x80010000u | unsigned(err & 0xFFFF)); }

// Enters a platform call (a more urgent thread may take the processor first) and lets
// go of the kernel lock again: what follows is host I/O, which may take long.
void PassThroughKernel() { console::kernel::Lock lock = console::kernel::Enter(); }

bool Known(int fd) {
    std::lock_guard<std::mutex> guard(gFilesMutex);
    return gOpenFiles.count(fd) != 0;
}

// A file the game reads that is not there: the player learns which, and in which folder
// it was looked for (the game's data folder, unless the path is absolute). What is there
// but not a file the game's loaders report themselves.
void ReportUnreadable(const char* path, int err) {
    if (err != ENOENT) return;
    char cwd[4096];
    const char* folder = path[0] == '/' ? nullptr : getcwd(cwd, sizeof cwd);
    console::Report("files", "%s not found%s%s", path, folder ? " in " : "", folder ? folder : "");
    errno = err;
}

}  // namespace

FILE* OpenAssetFile(const char* path) {
    int fd = console::files::OpenRegular(path, O_RDONLY, 0);
    if (fd < 0) {
        ReportUnreadable(path, errno);
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        int err = errno;
        close(fd);
        errno = err;
    }
    return file;
}

SceUID sceIoOpen(const char* file, int flags, SceMode mode) {
    PassThroughKernel();
    if (!file) return IoError(EINVAL);
    int hostFlags = 0;
    switch (flags & PSP_O_RDWR) {
        case PSP_O_RDONLY: hostFlags |= O_RDONLY; break;
        case PSP_O_WRONLY: hostFlags |= O_WRONLY; break;
        case PSP_O_RDWR: hostFlags |= O_RDWR; break;
        default: return IoError(EINVAL);
    }
    if (flags & PSP_O_APPEND) hostFlags |= O_APPEND;
    if (flags & PSP_O_CREAT) hostFlags |= O_CREAT;
    if (flags & PSP_O_TRUNC) hostFlags |= O_TRUNC;
    int fd = console::files::OpenRegular(file, hostFlags, mode & 0777);
    if (fd < 0 && hostFlags == O_RDONLY) ReportUnreadable(file, errno);
    if (fd < 0) return IoError(errno);
    std::lock_guard<std::mutex> guard(gFilesMutex);
    gOpenFiles.insert(fd);
    return fd;
}

int sceIoClose(SceUID fd) {
    PassThroughKernel();
    {
        std::lock_guard<std::mutex> guard(gFilesMutex);
        if (!gOpenFiles.erase(fd)) return IoError(EBADF);
    }
    return close(fd) == 0 ? 0 : IoError(errno);
}

int sceIoRead(SceUID fd, void* data, SceSize size) {
    PassThroughKernel();
    if (!Known(fd)) return IoError(EBADF);
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, static_cast<char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done ? int(done) : IoError(errno);
        if (n == 0) break;
        done += size_t(n);
    }
    // A read straight into video memory changes what may be shown.
    auto* first = static_cast<const uint8_t*>(data);
    if (first < console::Vram() + console::kVramBytes && first + done > console::Vram()) console::NoteVramWrite();
    return int(done);
}

SceOff sceIoLseek(SceUID fd, SceOff offset, int whence) {
    PassThroughKernel();
    if (!Known(fd)) return IoError(EBADF);
    if (whence != PSP_SEEK_SET && whence != PSP_SEEK_CUR && whence != PSP_SEEK_END) return IoError(EINVAL);
    off_t r = lseek(fd, off_t(offset), whence);
    return r < 0 ? IoError(errno) : SceOff(r);
}
