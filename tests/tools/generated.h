// SPDX-License-Identifier: GPL-2.0-or-later
// What the asset tests share: running a generator of tools/ into a fresh folder and
// reading back what it wrote.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace assets_test {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command; its exit status, with what it wrote to both streams in *out.
inline int RunShell(const std::string& command, std::string* out) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) *out += buffer;
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string NewFolder(const std::string& tag) {
    std::string pattern = testing::TempDir() + "tw_" + tag + "_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    return made ? made : "";
}

// One run of a generator into a fresh folder of its own.
struct Generated {
    std::string folder, output;
    int status = -1;
};
inline Generated Generate(const std::string& program, const std::string& tag) {
    Generated run;
    run.folder = NewFolder(tag);
    run.status = RunShell(program + " '" + run.folder + "'", &run.output);
    return run;
}
inline void Remove(const Generated& run) {
    std::string ignored;
    RunShell("rm -rf '" + run.folder + "'", &ignored);
}

}  // namespace assets_test
