// SPDX-License-Identifier: GPL-2.0-or-later
// The window's settings file: its text read back as written, what cannot be read
// refused with the line and what is wrong, and the file found, missing or broken
// (never waited on: a named pipe in its place is refused at once).
#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
