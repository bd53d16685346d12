/*
 * Checks that platform::RealServices, while alive, replaces the installed doubles with real
 * services and restores them when destroyed. The real note player's calls go to the file named by
 * MARIVEL_NOTE_TRACE, so the test sets that variable before construction and reads the file
 * afterwards.
 */
#include "platform/real_services.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/event_table_key_state.h"
#include "sound/note_player.h"
#include "test_doubles.h"

namespace {

TEST(RealServices, InstallsTheRealServicesWithTheNoteTraceAndPutsBackThePreviousOnes) {
  QTemporaryDir dir;
  const std::string tracePath = dir.filePath("notes").toStdString();
  setenv("MARIVEL_NOTE_TRACE", tracePath.c_str(), 1);
  InstalledDoubles doubles;
  {
    platform::RealServices real;
    const auto& installed = platform::services();
    // The offscreen platform has no X server to ask.
    EXPECT_NE(dynamic_cast<platform::EventTableKeyState*>(installed.keyState), nullptr);
    ASSERT_NE(installed.notePlayer, nullptr);
    EXPECT_NE(installed.notePlayer, &doubles.notes);
    EXPECT_NE(installed.urlOpener, nullptr);
    EXPECT_NE(installed.messageBox, nullptr);
    installed.notePlayer->setInstrument(3);
    installed.notePlayer->PlayNote(47, 100);
    installed.notePlayer->PlayNote(47, 0);
  }
  unsetenv("MARIVEL_NOTE_TRACE");

  std::ifstream trace(tracePath);
  std::string words[3];
  for (auto& line : words) {
    std::getline(trace, line);
    // Drops each trace line's text up to its first space, leaving for example "note 47 100". With
    // no space, find gives npos, npos + 1 is 0, and the whole line is kept.
    line = line.substr(line.find(' ') + 1);
  }
  EXPECT_EQ(words[0], "program 3");
  EXPECT_EQ(words[1], "note 47 100");
  EXPECT_EQ(words[2], "note 47 0");

  const auto& restored = platform::services();
  EXPECT_EQ(restored.keyState, &doubles.keys);
  EXPECT_EQ(restored.notePlayer, &doubles.notes);
  EXPECT_EQ(restored.urlOpener, &doubles.urls);
  EXPECT_EQ(restored.messageBox, &doubles.messages);
}

}  // namespace
