// SPDX-License-Identifier: GPL-2.0-or-later
// The console's facts that the page works with, said once on the page's side: the
// picture's size (the console's is in platform/include/pspdisplay.h), the rate of its
// sound, and the paths of the module's file system that its start-up reads
// (platform/host/browser_main.cpp).
export const WIDTH = 480;
export const HEIGHT = 272;
export const RATE = 44100;  // sample pairs a second
export const GAME_FOLDER = '/game';  // the asset files, where the game looks for them
export const INPUT_FOLDER = '/input';  // a headless run's script
export const TRACE_PATH = '/trace.txt';  // the trace of a ?trace or headless run
