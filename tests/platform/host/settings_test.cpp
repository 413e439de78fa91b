// SPDX-License-Identifier: GPL-2.0-or-later
// The window's settings file: its text read back as written, what cannot be read
// refused with the line and what is wrong, and the file found, missing or broken
// (never waited on: a named pipe in its place is refused at once); on exit, written
// only when something changed or there was no file, never over a broken one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/settings.h"
#include "test_files.h"

namespace {

using console::settings::Settings;

TEST(SettingsText, ReadsWhatItWritesAndRefusesWhatItCannotRead) {
    Settings changed;
    changed.scale = 3;
    changed.fullscreen = true;
    changed.volume = 70;
    changed.mute = true;
    changed.pauseOnFocusLoss = false;
    changed.hintShown = true;
    changed.messageSeconds = 9;
    changed.speed = 50;
    changed.hapticCue = changed.visibleCue = true;
    changed.wholeScale = false;
    changed.keys = {{"CROSS", "Z, Space"}, {"START", "Return"}};
    for (const Settings& s : {Settings(), changed}) {
        Settings read;
        std::string error;
        ASSERT_TRUE(console::settings::Parse(console::settings::Format(s), &read, &error)) << error;
        EXPECT_EQ(read, s);
    }
    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"volume = 101\n", "line 1: bad value \"101\" for volume"},
        {"# a comment\nscale = -1\n", "line 2: bad value \"-1\" for scale"},
        {"fullscreen = maybe\n", "line 1: bad value \"maybe\" for fullscreen"},
        {"colour = blue\n", "line 1: unknown setting \"colour\""},
        {"just words\n", "line 1: expected \"name = value\", not \"just words\""},
        {"message_seconds = 0\n", "line 1: bad value \"0\" for message_seconds"},
        {"speed = 60\n", "line 1: bad value \"60\" for speed"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        Settings read = changed;
        std::string error;
        EXPECT_FALSE(console::settings::Parse(b.text, &read, &error));
        EXPECT_EQ(error, b.error);
        EXPECT_EQ(read, changed) << "left as it was";
    }
    Settings read;
    std::string error;
    ASSERT_TRUE(console::settings::Parse("; comment\n\n  volume=30  \r\nmute = yes\n", &read, &error)) << error;
    EXPECT_EQ(read.volume, 30);
    EXPECT_TRUE(read.mute);
}

struct FileCase {
    const char* name;
    void (*make)(const std::string& path);
    console::settings::Found found;
};

TEST(SettingsFile, IsReadOnlyWhenItIsARegularFile) {
    const FileCase cases[] = {
        {"missing", [](const std::string&) {}, console::settings::Found::Missing},
        {"a file", [](const std::string& path) { std::ofstream(path) << "volume = 30\n"; },
         console::settings::Found::Read},
        {"a broken file", [](const std::string& path) { std::ofstream(path) << "volume = loud\n"; },
         console::settings::Found::Broken},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         console::settings::Found::Broken},
        // Opened as a file would be, this waits for a writer for ever.
        {"a named pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         console::settings::Found::Broken},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = support::ScratchDir();
        std::string path = dir + "/settings.ini";
        c.make(path);
        Settings read;
        read.volume = 1;
        EXPECT_EQ(console::settings::Load(path, &read), c.found);
        EXPECT_EQ(read.volume, c.found == console::settings::Found::Read ? 30 : Settings().volume);
        std::filesystem::remove_all(dir);
    }
}

struct SaveCase {
    const char* name;
    const char* before;  // the file before the run; null: none
    bool changed;        // the player changed a setting during the run
    bool written;        // the file holds the settings of the run after it
};

TEST(SettingsFile, IsSavedOnlyWhenChangedOrMissingAndNeverOverABrokenOne) {
    const SaveCase cases[] = {
        {"missing", nullptr, false, true},
        {"read, unchanged", "volume = 30\n", false, false},
        {"read, changed", "volume = 30\n", true, true},
        {"broken, changed", "volume = loud\n", true, false},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = support::ScratchDir();
        std::string path = dir + "/tumblerwerk/settings.ini";
        if (c.before) {
            std::filesystem::create_directory(dir + "/tumblerwerk");
            std::ofstream(path) << c.before;
        }
        const char* home = std::getenv("XDG_CONFIG_HOME");
        const std::string kept = home ? home : "";
        ASSERT_EQ(setenv("XDG_CONFIG_HOME", dir.c_str(), 1), 0);
        console::settings::PlayerFile file = console::settings::LoadPlayerFile();
        home ? setenv("XDG_CONFIG_HOME", kept.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(file.path, path);
        if (c.changed) file.now.volume = 60;
        console::settings::SaveIfChanged(file);
        EXPECT_EQ(support::ReadFile(path), c.written ? console::settings::Format(file.now) : c.before);
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
