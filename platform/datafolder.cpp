// SPDX-License-Identifier: GPL-2.0-or-later
// Finding the game's data folder: beside the executable first, then each installed data
// folder relative to it, so an installed tree can be moved as a whole.
#include "datafolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <vector>

namespace console {
namespace {

// Empty entries are dropped, so ":a::b" gives "a" and "b", and an empty list gives none.
// FindDataFolder relies on this when it reads the first character of each folder.
std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) names.push_back(list.substr(start, end - start));
        // At the last entry end is the list's size, so start passes it and the loop ends.
        start = end + 1;
    }
    return names;
}

bool HoldsAny(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        struct stat info {};
        // stat follows symbolic links, so a link to a regular file counts, while a directory of
        // that name does not.
        if (::stat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) return true;
    }
    return false;
}

}  // namespace

std::string ExecutableFolder(const char* argv0) {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink writes no terminating zero, so its returned length bounds the string.
    std::string path = n > 0 ? std::string(self, size_t(n)) : std::string(argv0 ? argv0 : "").substr(0, 1024);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    // For a file directly under the root, cutting at the slash would leave an empty string, which
    // means no folder.
    return slash == 0 ? "/" : path.substr(0, slash);
}

DataFolder FindDataFolder(const std::string& exeFolder, const std::string& installed, const std::string& files) {
    std::vector<std::string> names = Split(files);
    DataFolder result;
    result.path = exeFolder;
    if (names.empty()) return result;
    std::string beside = exeFolder.empty() ? "." : exeFolder;
    result.searched = beside;
    if (HoldsAny(beside, names)) {
        result.found = true;
        return result;
    }
    std::vector<std::string> folders = Split(installed);
    for (size_t i = 0; i < folders.size(); i++) {
        std::string other = folders[i][0] == '/' ? folders[i] : beside + "/" + folders[i];
        // Resolved by text alone: "/opt/bin" with "../share/x/" becomes "/opt/share/x/", and the
        // next line drops the final slash but keeps a bare "/".
        other = std::filesystem::path(other).lexically_normal().string();
        if (other.size() > 1 && other.back() == '/') other.pop_back();
        // Builds a phrase such as "/opt/bin, /opt/a and /opt/b".
        result.searched += (i + 1 == folders.size() ? " and " : ", ") + other;
        if (HoldsAny(other, names)) {
            result.path = other;
            result.found = true;
            return result;
        }
    }
    return result;
}

}  // namespace console
