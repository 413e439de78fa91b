// SPDX-License-Identifier: GPL-2.0-or-later
// The window's settings file: its text read back as written, what cannot be read
// refused with the line and what is wrong, and the file found, missing or broken
// (never waited on: a named pipe in its place is refused at once); on exit, the
// settings changed in play made in the file as the player left it by then (what they
// wrote meanwhile kept, their value kept where both changed a setting, said in one
// line), written whole when there is no file, never over a broken one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// A run against its settings file: the file at the start (null: none), the file when
// the game saves (null: deleted meanwhile; else what the player left there), what was
// changed in play, and then the file and what the game said on saving (after the
// file's path; "": nothing).
struct SaveCase {
    const char* name;
    const char* atStart;
    const char* atSave;
    void (*play)(Settings& now);
    const char* saved;  // null: Format of the settings as they stand at the end
    const char* said;
};

void Nothing(Settings&) {}
void Louder(Settings& now) { now.volume = 60; }
void Slower(Settings& now) { now.speed = 75; }
void LouderAndSlower(Settings& now) {
    Louder(now);
    Slower(now);
}
void Muted(Settings& now) { now.mute = true; }

TEST(SettingsFile, IsSavedWithThePlayersEditsKeptAndOnlyWhatChangedInPlayWritten) {
    const SaveCase cases[] = {
        {"none yet: written whole", nullptr, nullptr, Nothing, nullptr, ""},
        {"none yet, changed: written whole", nullptr, nullptr, Louder, nullptr, ""},
        {"read, nothing changed in play", "volume = 30\n", "volume = 30\n# mine\n", Nothing, "volume = 30\n# mine\n",
         ""},
        {"broken at the start", "volume = loud\n", "volume = loud\n", Louder, "volume = loud\n", ""},
        {"a line added meanwhile survives", "volume = 50\n", "volume = 50\nkey.CIRCLE = C\n", Louder,
         "volume = 60\nkey.CIRCLE = C\n", ""},
        {"comments and blank lines survive, in place", "# mine\nvolume = 50\n\nspeed = 100\n",
         "# mine\nvolume = 50\n# loud at night\n\n  speed=100 \n; the end\n", Slower,
         "# mine\nvolume = 50\n# loud at night\n\nspeed = 75\n; the end\n", ""},
        {"a key the player edited survives", "key.CROSS = Z\nvolume = 50\n", "key.CROSS = C, Space\nvolume = 50\n",
         Louder, "key.CROSS = C, Space\nvolume = 60\n", ""},
        {"a setting the file lacks is added at the end", "# mine\nhint_shown = true",
         "# mine\nhint_shown = true\nkey.CIRCLE = C", Muted, "# mine\nhint_shown = true\nkey.CIRCLE = C\nmute = true\n",
         ""},
        {"the last line of a setting is the one set", "volume = 40\nvolume = 50\n", "volume = 40\n# mine\nvolume = 50\n",
         Louder, "volume = 40\n# mine\nvolume = 60\n", ""},
        {"the line ends stay", "volume = 50\r\nmute = false\r\n", "# mine\r\nvolume = 50\r\nmute = false\r\n",
         LouderAndSlower, "# mine\r\nvolume = 60\r\nmute = false\r\nspeed = 75\r\n", ""},
        {"both changed it: the file wins", "volume = 50\nspeed = 100\n", "volume = 30\nspeed = 100\n", LouderAndSlower,
         "volume = 30\nspeed = 75\n",
         " was changed while the game ran: volume kept as the file has it (the game's 60 not saved)"},
        {"both changed two: one line names both", "volume = 50\nspeed = 100\n", "volume = 30\nspeed = 50\n",
         LouderAndSlower, "volume = 30\nspeed = 50\n",
         " was changed while the game ran: volume kept as the file has it (the game's 60 not saved); "
         "speed kept as the file has it (the game's 75 not saved)"},
        {"the line dropped from the file: the file wins", "volume = 50\n", "# mine\n", Louder, "# mine\n",
         " was changed while the game ran: volume kept as the file has it (the game's 60 not saved)"},
        {"both changed it the same way", "volume = 50\n", "volume=60\n", Louder, "volume=60\n", ""},
        {"made meanwhile", nullptr, "key.CIRCLE = C\n", Louder, "key.CIRCLE = C\nvolume = 60\n", ""},
        {"deleted meanwhile: written whole", "volume = 50\n# mine\n", nullptr, Louder, nullptr, ""},
        {"broken meanwhile: left as it is", "volume = 50\n", "volume = 50\ncolour = blue\n", Louder,
         "volume = 50\ncolour = blue\n",
         " line 2: unknown setting \"colour\"; the settings changed in play were not saved (the file is left as it "
         "is)"},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = support::ScratchDir();
        std::string folder = dir + "/tumblerwerk", path = folder + "/settings.ini";
        std::filesystem::create_directory(folder);
        if (c.atStart) std::ofstream(path, std::ios::binary) << c.atStart;
        const char* home = std::getenv("XDG_CONFIG_HOME");
        const std::string kept = home ? home : "";
        ASSERT_EQ(setenv("XDG_CONFIG_HOME", dir.c_str(), 1), 0);
        console::settings::PlayerFile file = console::settings::LoadPlayerFile();
        home ? setenv("XDG_CONFIG_HOME", kept.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(file.path, path);
        std::filesystem::remove(path);
        if (c.atSave) std::ofstream(path, std::ios::binary) << c.atSave;
        c.play(file.now);
        testing::internal::CaptureStderr();
        console::settings::SaveIfChanged(file);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(support::ReadFile(path), c.saved ? c.saved : console::settings::Format(file.now));
        EXPECT_EQ(said, *c.said ? "settings: " + path + c.said + "\n" : "");
        EXPECT_EQ(support::FilesIn(folder), std::vector<std::string>{"settings.ini"}) << "a scratch file left behind";
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
