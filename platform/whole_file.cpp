// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-file writing (see whole_file.h).
#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace console::wholefile {
namespace {

// "a.png" gives ".", "/a.png" gives "/" and "d/a.png" gives "d", so the result can be used as a
// folder even when the path names none.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool WriteAll(int fd, const void* data, size_t size, size_t* done) {
    *done = 0;
    // A write may take only part of the data, so each round goes on from *done. With size 0
    // nothing is written and the result is true.
    while (*done < size) {
        ssize_t n = ::write(fd, static_cast<const char*>(data) + *done, size - *done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;  // a write that takes nothing: no room
            return false;
        }
        *done += size_t(n);
    }
    return true;
}

std::string WriteScratch(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    // Shared by all threads, so two of them writing the same path at once get different scratch
    // names; the process number in the name keeps processes apart.
    static std::atomic<unsigned> counter{0};
    std::string folder = FolderOf(path);
    std::string scratch;
    int fd = -1;
    // O_EXCL refuses a name that already exists, and the next attempt takes the next number. Any
    // other error would only repeat, so it ends the loop.
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        // For "/tmp/a.png" in process 7 with the counter at 0 this is "/tmp/.a.png.7-0". The root
        // folder is left out so that the name does not begin with two slashes.
        scratch = (folder == "/" ? "" : folder) + "/." + NameOf(path) + "." + std::to_string(getpid()) + "-" +
                  std::to_string(counter++);
        fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *error = std::strerror(errno);
        return "";
    }
    size_t done = 0;
    bool whole = WriteAll(fd, bytes.data(), bytes.size(), &done);
    // Saved at once, because close and unlink below may overwrite errno.
    int err = errno;
    // Some file systems report a failed write only at close, so the file counts as whole only
    // after this. An earlier write error keeps its own reason.
    if (::close(fd) != 0 && whole) {
        whole = false;
        err = errno;
    }
    if (!whole) {
        ::unlink(scratch.c_str());
        *error = std::strerror(err);
        return "";
    }
    return scratch;
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::string scratch = WriteScratch(path, bytes, error);
    if (scratch.empty()) return false;
    // Both names are in one folder, so the rename replaces any old file in a single step: a reader
    // opens either the old file or the whole new one.
    if (::rename(scratch.c_str(), path.c_str()) != 0) {
        *error = std::strerror(errno);
        ::unlink(scratch.c_str());
        return false;
    }
    return true;
}

// Tries three ways, from the strictest down. On success the scratch name is gone; on failure the
// scratch file stays, and the caller must remove it or try another name.
int ClaimName(const std::string& scratch, const std::string& path) {
#ifdef RENAME_NOREPLACE  // Linux's C library; the browser's has no such rename
    if (renameat2(AT_FDCWD, scratch.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two mean that the file system or the kernel lacks this kind of rename. Anything else,
    // EEXIST included, is the final answer.
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // The file system cannot refuse to replace in a rename: a hard link can.
    if (::link(scratch.c_str(), path.c_str()) == 0) {
        ::unlink(scratch.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP) return errno;
    // Nor that (FAT): take the name when none is there.
    struct stat st {};
    // lstat does not follow links, so a symbolic link pointing nowhere still counts as a taken
    // name.
    if (::lstat(path.c_str(), &st) == 0) return EEXIST;
    return ::rename(scratch.c_str(), path.c_str()) == 0 ? 0 : errno;
}

}  // namespace console::wholefile
