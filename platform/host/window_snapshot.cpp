// F12's snapshots: finds the folder, claims the next free number with an exclusive
// create, and writes the PNG through the graphics module's saveImage.
#include "window_snapshot.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "graphics.h"
#include "window_overlay.h"

namespace console::window {
namespace {
// Four digits at most, matching the %04d in the name, so names keep one width and sort by number.
constexpr int kMaxSnapshots = 9999;
}

std::string SnapshotFolder() {
    for (const char* name : {"XDG_PICTURES_DIR", "HOME"}) {
        const char* value = std::getenv(name);
        // A variable set to an empty string counts as unset, and the next one is tried.
        if (value && *value) return value;
    }
    const passwd* user = getpwuid(getuid());
    // Either pointer may be null or the path empty; the caller then gets an empty string, which
    // SaveSnapshot reports.
    return user && user->pw_dir && *user->pw_dir ? user->pw_dir : "";
}

std::string ClaimSnapshotName(const std::string& folder, std::string* error) {
    // The count starts at 1 on every call, so gaps are refilled: with 0001 and 0003 present, 0002
    // is claimed.
    for (int number = 1; number <= kMaxSnapshots; number++) {
        char name[32];
        std::snprintf(name, sizeof name, "tumblerwerk-%04d.png", number);
        std::string path = folder + "/" + name;
        // O_EXCL makes the test for an existing name and its creation one step; a separate check
        // would let two processes pick the same number.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name moves on to the next number; a missing folder or refused permission
        // would fail the same way for each.
        if (errno != EEXIST) {
            *error = path + ": " + std::strerror(errno);
            return "";
        }
    }
    *error = folder + " already holds " + std::to_string(kMaxSnapshots) + " snapshots";
    return "";
}

void SaveSnapshot(const uint32_t* picture) {
    std::string folder = SnapshotFolder();
    if (folder.empty()) {
        Report("snapshot", "cannot save: no home folder (set HOME or XDG_PICTURES_DIR)");
        return;
    }
    std::string error;
    std::string path = ClaimSnapshotName(folder, &error);
    if (path.empty()) {
        Report("snapshot", "cannot save: %s", error.c_str());
        return;
    }
    // saveImage reports nothing: an empty file afterwards means it could not write.
    saveImage(path.c_str(), const_cast<Color*>(picture), kPictureWidth, kPictureHeight, kPictureWidth, 0);
    struct stat written {};
    // The claim left an empty file, so existence alone proves nothing; on failure it is removed,
    // which frees its number.
    if (::stat(path.c_str(), &written) != 0 || written.st_size == 0) {
        ::unlink(path.c_str());
        Report("snapshot", "cannot write %s", path.c_str());
        return;
    }
    Report("snapshot", "saved %s", path.c_str());
}

}  // namespace console::window
