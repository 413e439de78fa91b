// SPDX-License-Identifier: GPL-2.0-or-later
// Opening a run (devices::Open, as RunConsole does it): the outputs open before the
// back-end, so an output that cannot be written stops the run before a window opens,
// and a back-end that cannot open leaves no output open behind it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "capture.h"
#include "console.h"
#include "host/backend.h"
#include "test_files.h"

namespace {

bool gBackendOpens = false;
bool gBackendAsked = false;

int NeverRuns(int, char**) {
    ADD_FAILURE() << "the game ran";
    return 0;
}

struct OpenCase {
    const char* name;
    const char* trace;  // --trace, in the scratch folder
    bool backendOpens;
    int status;         // RunConsole's
    bool backendAsked;  // the back-end's open was called
};

TEST(Opening, OutputsGoFirstAndARefusedRunLeavesNothingOpen) {
    const OpenCase cases[] = {
        {"an output that cannot be written", "no-such-folder/trace", true, 2, false},
        {"a back-end that cannot open", "trace", false, 1, true},
    };
    static console::Backend backend;
    backend = *console::HeadlessBackend();
    backend.open = [](const console::Options&) {
        gBackendAsked = true;
        return gBackendOpens;
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = support::ScratchDir();
        console::Options options;
        options.headless = true;
        options.tracePath = dir + "/" + c.trace;
        gBackendOpens = c.backendOpens;
        gBackendAsked = false;
        char name[] = "refused";
        char* argv[] = {name, nullptr};
        EXPECT_EQ(console::RunConsole(options, &backend, NeverRuns, 1, argv), c.status);
        EXPECT_EQ(gBackendAsked, c.backendAsked);
        EXPECT_FALSE(console::capture::Tracing()) << "the trace was left open";
        if (c.backendAsked) {
            EXPECT_EQ(support::FileSize(options.tracePath), 0) << "the trace is not whole";
        }
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
