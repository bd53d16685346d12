// The stream to the sound server where no server answers: it stays paused and silent, and
// looks for one again only when resumed, at most once a second, so that keys played
// without a server cost nothing; a server that takes the connection and never answers is
// given up instead of holding up the first note.

#include "sound/pulse_audio_output.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Points libpulse at the socket path given, and nowhere else, for one test.
class PulseAudioOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    socketPath_ = std::string(testing::TempDir()) + "/pulse-output-test-" + std::to_string(getpid());
    setenv("PULSE_SERVER", ("unix:" + socketPath_).c_str(), 1);
    setenv("PULSE_CLIENTCONFIG", "/dev/null", 1);
  }
  void TearDown() override {
    unsetenv("PULSE_SERVER");
    unsetenv("PULSE_CLIENTCONFIG");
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

TEST_F(PulseAudioOutputTest, AServerThatNeverAnswersIsGivenUp) {
  listenAndNeverAnswer();
  const auto opened = Clock::now();
  auto output = open();
  ASSERT_TRUE(output);
  // libpulse alone would wait half a minute, and the first note with it.
  EXPECT_LT(Clock::now() - opened, std::chrono::seconds(10));
  output->lock();
  EXPECT_FALSE(output->connected());
  output->unlock();
  EXPECT_EQ(failedLooks, 1);
  EXPECT_EQ(losses, 0);
}

}  // namespace
