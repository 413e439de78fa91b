// SPDX-License-Identifier: GPL-2.0-or-later
// Put at the top of the browser edition's module, inside its own scope (emcc --pre-js,
// the root CMakeLists.txt): names that emscripten's library code assigns without
// declaring them, declared here so that they stay the module's. The module is an ES
// module, so strict: assigning an undeclared name there throws, where a classic script
// would have made it a global of the page.
//   setImmediate   the main loop's stand-in for it (with EM_TIMING_SETIMMEDIATE: a
//                  headless page's bursts, browser_main.cpp)
var setImmediate;
