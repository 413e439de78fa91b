// SPDX-License-Identifier: GPL-2.0-or-later
// What the asset tests share: running a generator of tools/ into a fresh folder of its
// own, with what it printed, and removing the folder.
#pragma once
#include <string>

#include "process.h"
#include "test_files.h"

namespace assets_test {

// One run of a generator into a fresh folder of its own.
struct Generated {
    std::string folder, output;
    int status = -1;
};
inline Generated Generate(const std::string& program) {
    Generated run;
    run.folder = support::ScratchDir();
    run.status = support::Shell(program + " '" + run.folder + "' 2>&1", &run.output);
    return run;
}
inline void Remove(const Generated& run) { support::Shell("rm -rf '" + run.folder + "'"); }

}  // namespace assets_test
