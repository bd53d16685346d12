/*
 * Checks that TracingNotePlayer hands each call on to an inner RecordingNotePlayer and writes one
 * line per call to its trace file, a three-decimal millisecond time and then the event's words.
 * The tests read the file while the tracer is alive, so each line must already be written. Lines
 * already in the file must stay. The file must not be open in a child process, and an unwritable
 * path must give one line on stderr while notes still reach the inner player.
 */
#include "sound/tracing_note_player.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "test_doubles.h"

namespace {

// Milliseconds on the monotonic clock as a double: 2 s and 500000 ns give 2000 + 0.5 = 2000.5, so
// the trace's times can be bracketed by the calls made before and after.
double nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TracingNotePlayer, PassesEveryCallOnAndTracesItAtOnceOnTheMonotonicClock) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("trace").toStdString();
  // This line comes first in the file, so the tracer has to append rather than truncate.
  std::ofstream(path) << "1.000 note 1 1\n";  // an earlier run's line stays
  RecordingNotePlayer inner;
  sound::TracingNotePlayer trace(inner, path);

  const double before = nowMs();
  trace.setInstrument(41);
  trace.PlayNote(47, 127);
  trace.PlayNote(47, 0);
  const double after = nowMs();

  // Read while the player is alive: each line must be on disk without waiting for a close.
  const auto lines = linesOf(path);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "1.000 note 1 1");
  // Group 1 is the time with exactly three decimals and group 2 the event's words.
  const std::regex form(R"((\d+\.\d{3}) (note 47 127|note 47 0|program 41))");
  const char* words[] = {"program 41", "note 47 127", "note 47 0"};
  double previous = before;
  for (int i = 0; i < 3; ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i + 1], match, form)) << lines[i + 1];
    EXPECT_EQ(match[2], words[i]);
    const double ms = std::stod(match[1]);
    // Each time must not come before the one before it; the 0.001 slack allows for a time cut to
    // three decimals.
    EXPECT_GE(ms, previous - 0.001);
    EXPECT_LE(ms, after + 0.001);
    previous = ms;
  }
  EXPECT_EQ(inner.events, (std::vector<std::string>{"program 41", "note 47 127", "note 47 0"}));
  EXPECT_EQ(trace.instrument(), 41);
}

TEST(TracingNotePlayer, AProgramItStartsDoesNotInheritTheTrace) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("trace").toStdString();
  RecordingNotePlayer inner;
  sound::TracingNotePlayer trace(inner, path);
  trace.PlayNote(60, 100);

  // ls lists the files open in its own process, the ones it inherited among them.
  std::FILE* child = popen("ls -l /proc/self/fd/", "r");
  ASSERT_TRUE(child);
  std::string listing;
  char buffer[4096];
  // Reads the child's output until fread returns 0, at end of file or on error.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;) listing.append(buffer, n);
  ASSERT_EQ(pclose(child), 0);
  // The listing must name /proc/ before the missing trace path can show that nothing was
  // inherited.
  EXPECT_NE(listing.find("/proc/"), std::string::npos) << listing;  // it did list its files
  EXPECT_EQ(listing.find(path), std::string::npos) << listing;
}

TEST(TracingNotePlayer, AnUnwritableTraceIsReportedAndTheNotesStillPlay) {
  RecordingNotePlayer inner;
  testing::internal::CaptureStderr();
  {
    sound::TracingNotePlayer trace(inner, "/nonexistent-folder/trace");
    trace.PlayNote(60, 100);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("/nonexistent-folder/trace"), std::string::npos) << err;
  // Exactly one line: the failure is reported once, not again for the note played.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(inner.events, (std::vector<std::string>{"note 60 100"}));
}

}  // namespace
