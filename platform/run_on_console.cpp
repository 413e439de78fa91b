// SPDX-License-Identifier: GPL-2.0-or-later
// A headless console around a piece of code, for the tests, the benchmarks and the
// fuzzers (see console.h): the outputs the options name, the headless back-end, and the
// body on the thread "user_main".
#include "console.h"
#include "host/backend.h"

namespace console {

int RunOnConsole(const std::function<void()>& body, const Options& options) {
    static const std::function<void()>* sBody;
    sBody = &body;
    auto entry = [](int, char**) -> int {
        (*sBody)();
        return 0;
    };
    char name[] = "test";
    char* argv[] = {name, nullptr};
    return RunConsole(options, HeadlessBackend(), entry, 1, argv);
}

}  // namespace console
