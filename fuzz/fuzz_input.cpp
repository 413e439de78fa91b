// SPDX-License-Identifier: GPL-2.0-or-later
// In-memory files for the fuzz targets: a memfd per purpose, made on first use and
// rewritten for every input, so that a crashing run leaves nothing on disk.
// Rests on Linux's memfd_create and /proc/self/fd.
#include "fuzz_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fuzz {
namespace {

struct MemoryFile {
    int fd = -1;
    char path[32] = {};
};

// Makes the file on first use; a system without memfd cannot run the targets at all.
MemoryFile& Open(MemoryFile& file, const char* name) {
    if (file.fd >= 0) return file;
    file.fd = memfd_create(name, MFD_CLOEXEC);
    if (file.fd < 0) Fail("cannot make an in-memory file (memfd_create)");
    std::snprintf(file.path, sizeof file.path, "/proc/self/fd/%d", file.fd);
    return file;
}

MemoryFile input;
MemoryFile scratch;

}  // namespace

const char* StoreInput(const uint8_t* data, size_t size) {
    MemoryFile& file = Open(input, "fuzz-input");
    if (ftruncate(file.fd, 0) != 0) Fail("cannot empty the input file");
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(file.fd, data + done, size - done, off_t(done));
        if (n <= 0) Fail("cannot write the input file");
        done += size_t(n);
    }
    return file.path;
}

const char* ScratchPath() { return Open(scratch, "fuzz-scratch").path; }

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz
