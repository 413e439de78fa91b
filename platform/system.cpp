// Files, clock rates: the console's small services over the host's.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "kernel.h"
#include "pspiofilemgr.h"
#include "psppower.h"

namespace {
// Descriptors opened through sceIoOpen: no other host descriptor can be reached.
std::set<int> gOpenFiles;
// The PLL, CPU and bus rates, in that order. They change only as a set, once
// scePowerSetClockFrequency has accepted all three.
int gClock[3] = {222, 222, 111};

// Puts a host error number in the low 16 bits under 0x80010000, which makes the int negative:
// EBADF (9) becomes 0x80010009. Callers can thus tell an error from a descriptor or a byte count
// by its sign.
int IoError(int err) { return int(0x80010000u | unsigned(err & 0xFFFF)); }
}  // namespace

SceUID sceIoOpen(const char* file, int flags, SceMode mode) {
    console::kernel::Lock lock = console::kernel::Enter();
    if (!file) return IoError(EINVAL);
    int hostFlags = O_CLOEXEC;
    switch (flags & PSP_O_RDWR) {
        case PSP_O_RDONLY: hostFlags |= O_RDONLY; break;
        case PSP_O_WRONLY: hostFlags |= O_WRONLY; break;
        case PSP_O_RDWR: hostFlags |= O_RDWR; break;
        default: return IoError(EINVAL);
    }
    if (flags & PSP_O_APPEND) hostFlags |= O_APPEND;
    if (flags & PSP_O_CREAT) hostFlags |= O_CREAT;
    if (flags & PSP_O_TRUNC) hostFlags |= O_TRUNC;
    // Only the nine permission bits reach the host, and they matter only when the file is created.
    int fd = open(file, hostFlags, mode & 0777);
    if (fd < 0) return IoError(errno);
    gOpenFiles.insert(fd);
    return fd;
}

int sceIoClose(SceUID fd) {
    console::kernel::Lock lock = console::kernel::Enter();
    // The number is forgotten before the host closes it, so a second close gets EBADF even if the
    // host's close failed.
    if (!gOpenFiles.erase(fd)) return IoError(EBADF);
    return close(fd) == 0 ? 0 : IoError(errno);
}

int sceIoRead(SceUID fd, void* data, SceSize size) {
    console::kernel::Lock lock = console::kernel::Enter();
    if (!gOpenFiles.count(fd)) return IoError(EBADF);
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, static_cast<char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // An error after some bytes have arrived is returned as a short count; the error code
        // itself is returned only when nothing was read.
        if (n < 0) return done ? int(done) : IoError(errno);
        if (n == 0) break;
        done += size_t(n);
    }
    // A read straight into video memory changes what may be shown.
    auto* first = static_cast<const uint8_t*>(data);
    // Two half-open ranges overlap when each begins before the other ends. A buffer that starts
    // below video memory and runs into it counts; one that ends exactly where it begins does not.
    if (first < console::Vram() + console::kVramBytes && first + done > console::Vram()) console::NoteVramWrite();
    return int(done);
}

SceOff sceIoLseek(SceUID fd, SceOff offset, int whence) {
    console::kernel::Lock lock = console::kernel::Enter();
    if (!gOpenFiles.count(fd)) return IoError(EBADF);
    // The value goes on to lseek unchanged, so this check keeps out the host's additional seek
    // modes.
    if (whence != PSP_SEEK_SET && whence != PSP_SEEK_CUR && whence != PSP_SEEK_END) return IoError(EINVAL);
    off_t r = lseek(fd, off_t(offset), whence);
    return r < 0 ? IoError(errno) : SceOff(r);
}

int scePowerSetClockFrequency(int pllfreq, int cpufreq, int busfreq) {
    console::kernel::Lock lock = console::kernel::Enter();
    // The limits are inclusive and checked before anything is stored: 333, 333, 167 is taken,
    // while a bus rate of 168 returns -1 and leaves the old rates.
    if (pllfreq < 19 || pllfreq > 333 || cpufreq < 1 || cpufreq > 333 || busfreq < 1 || busfreq > 167) return -1;
    gClock[0] = pllfreq;
    gClock[1] = cpufreq;
    gClock[2] = busfreq;
    return 0;
}
