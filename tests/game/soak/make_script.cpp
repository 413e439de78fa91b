// SPDX-License-Identifier: GPL-2.0-or-later
// Writes a random but seeded controller script for a soak run: START, then presses of
// the game's buttons at random moments for the given number of vertical blanks.
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_script SEED BLANKS\n");
        return 2;
    }
    std::mt19937 random(unsigned(std::strtoul(argv[1], nullptr, 10)));
    long long blanks = std::strtoll(argv[2], nullptr, 10);
    const char* buttons[] = {"RIGHT", "LEFT", "UP", "UP", "CROSS", "RIGHT UP", "LEFT RIGHT", "UP CROSS"};
    std::printf("0 START\n");
    long long at = 30;
    while (at < blanks) {
        long long hold = 1 + long(random() % 6);
        std::printf("%lld %s\n%lld -\n", at, buttons[random() % 8], at + hold);
        at += hold + 1 + long(random() % 90);
    }
    return 0;
}
