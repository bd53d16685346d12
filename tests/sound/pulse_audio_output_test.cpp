// The stream to the sound server where no server answers: it stays paused and silent, and
// looks for one again only when resumed, at most once a second, so that keys played
// without a server cost nothing; a server that takes the connection and never answers is
// given up instead of holding up the first note; and no server of its own is ever started.

#include "sound/pulse_audio_output.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Points libpulse at the socket path given, and nowhere else, for one test; whatever the
// test changes of libpulse's environment is put back after it.
class PulseAudioOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kEnvironment) {
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
    }
    socketPath_ = std::string(testing::TempDir()) + "/pulse-output-test-" + std::to_string(getpid());
    setenv("PULSE_SERVER", ("unix:" + socketPath_).c_str(), 1);
    setenv("PULSE_CLIENTCONFIG", "/dev/null", 1);
  }
  void TearDown() override {
    for (const char* name : kEnvironment) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    if (listener_ >= 0) close(listener_);
    unlink(socketPath_.c_str());
  }

  // A server that takes connections and never says a word.
  void listenAndNeverAnswer() {
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener_, 4), 0);
  }

  std::unique_ptr<sound::PulseAudioOutput> open() {
    return sound::PulseAudioOutput::open(
        "test", 44100, 30000, [this](float*, int) { ++rendered; },
        [this](bool wasHeard) { ++(wasHeard ? losses : failedLooks); });
  }

  // Resumes the output and tells whether it is still paused.
  static bool resumeLeavesPaused(sound::AudioOutput& output) {
    output.lock();
    output.resume();
    const bool paused = output.paused();
    output.unlock();
    return paused;
  }

  std::atomic<int> rendered = 0, losses = 0, failedLooks = 0;

 private:
  static constexpr const char* kEnvironment[] = {"PULSE_SERVER", "PULSE_CLIENTCONFIG", "XDG_RUNTIME_DIR",
                                                 "HOME", "DISPLAY"};
  std::vector<std::pair<std::string, std::string>> saved_;
  std::string socketPath_;
  int listener_ = -1;
};

TEST_F(PulseAudioOutputTest, WithoutAServerLooksAgainOnlyWhenResumedAndAtMostOnceASecond) {
  const auto opened = Clock::now();
  auto output = open();
  ASSERT_TRUE(output);
  output->lock();
  EXPECT_FALSE(output->connected());
  EXPECT_TRUE(output->paused());
  output->unlock();
  EXPECT_EQ(failedLooks, 1);

  // Keys played fast, within a second of that look: none looks again, and each finds the
  // output paused, so that the player drops its note rather than play it late.
  int resumes = 0;
  while (Clock::now() - opened < std::chrono::milliseconds(700)) {
    EXPECT_TRUE(resumeLeavesPaused(*output));
    ++resumes;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_GT(resumes, 10);
  EXPECT_EQ(failedLooks, 1);

  // A key a second later looks again, on the output's own thread, and finds nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100) - (Clock::now() - opened));
  EXPECT_FALSE(resumeLeavesPaused(*output)) << "did not look again";
  for (int i = 0; i < 200 && failedLooks < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(failedLooks, 2);
  EXPECT_TRUE(resumeLeavesPaused(*output));
  EXPECT_EQ(losses, 0);
  EXPECT_EQ(rendered, 0);
}

TEST_F(PulseAudioOutputTest, AServerThatNeverAnswersHoldsUpOnlyTheOpeningAndForAboutTwoSeconds) {
  listenAndNeverAnswer();
  const auto opened = Clock::now();
  auto output = open();
  ASSERT_TRUE(output);
  // libpulse alone would wait half a minute, and the first note with it; a key struck at
  // start-up waits as long as this. A busy server still gets a second or so to answer.
  const auto waited = Clock::now() - opened;
  EXPECT_GT(waited, std::chrono::milliseconds(1500));
  EXPECT_LT(waited, std::chrono::seconds(4));
  output->lock();
  EXPECT_FALSE(output->connected());
  output->unlock();
  EXPECT_EQ(failedLooks, 1);
  EXPECT_EQ(losses, 0);

  // A key a second later looks for it again, on the output's thread: neither the key nor
  // the end of the program waits for the answer.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const auto resumed = Clock::now();
  EXPECT_FALSE(resumeLeavesPaused(*output)) << "did not look again";
  output.reset();
  EXPECT_LT(Clock::now() - resumed, std::chrono::milliseconds(500));
}

// libpulse starts a server of its own where none runs, unless told not to; that daemon
// would outlive the program. It never does so for root, so the output is opened by a
// child running as nobody, with a "server" that only leaves a mark when started. The child
// is a new process (libpulse refuses to run in a mere fork of one that has used it), which
// runs this test again from the top up to the death test: the folder's name reaches it
// through the environment.
TEST_F(PulseAudioOutputTest, NeverStartsAServerOfItsOwn) {
  setenv("PULSE_SPAWN_TEST_DIR",
         (std::string(testing::TempDir()) + "/pulse-spawn-test-" + std::to_string(getpid())).c_str(), 0);
  const std::string dir = std::getenv("PULSE_SPAWN_TEST_DIR");
  const std::string mark = dir + "/started", daemon = dir + "/daemon", runtime = dir + "/runtime";
  std::filesystem::create_directories(runtime);
  ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
  std::ofstream(daemon) << "#!/bin/sh\ntouch " << mark << "\n";
  ASSERT_EQ(chmod(daemon.c_str(), 0755), 0);
  std::ofstream(dir + "/client.conf") << "autospawn = yes\ndaemon-binary = " << daemon << "\n";
  constexpr uid_t kNobody = 65534;
  if (getuid() == 0) {
    ASSERT_EQ(chown(dir.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(runtime.c_str(), kNobody, kNobody), 0);
  }
  // The usual places of a server, which then holds nothing, and nothing named instead.
  unsetenv("PULSE_SERVER");
  unsetenv("DISPLAY");
  setenv("PULSE_CLIENTCONFIG", (dir + "/client.conf").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("HOME", dir.c_str(), 1);

  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (getuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) std::exit(2);
        auto output = open();
        std::exit(output && !output->connected() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(mark)) << "a sound server was started";
  std::filesystem::remove_all(dir);
  unsetenv("PULSE_SPAWN_TEST_DIR");
}

}  // namespace
