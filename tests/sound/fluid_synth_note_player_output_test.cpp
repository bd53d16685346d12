// The note player's stream to the sound server, through a fake output whose clock is the
// frames it pulls, as a sound server's is: it falls silent while nothing sounds, and a
// server that goes away and comes back leaves no note sounding late.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sound/audio_output.h"
#include "sound/fluid_synth_note_player.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 441;  // what a 10 ms stream asks for at a time
const char* const kSmallFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// After this long below hearing the stream pauses: long enough that a player resting a
// moment does not wait for the stream to start again, short enough that an idle piano soon
// costs nothing.
constexpr double kIdleSeconds = 2.0;

// Pulls sound as the server does, one block at a time under the output's lock, and keeps
// what the sink hears: silence while paused, and no frames of a block that paused it.
// Resumed, it asks for the first block at once, inside resume(), as a real output answers
// the server's request for its emptied buffer. The server can go away and come back.
class FakeOutput : public sound::AudioOutput {
 public:
  FakeOutput(Render render, Lost lost) : render_(std::move(render)), lost_(std::move(lost)) {}
  ~FakeOutput() override {
    stopPulling_ = true;
    if (puller_.joinable()) puller_.join();
  }

  void lock() override { mutex_.lock(); }
  void unlock() override { mutex_.unlock(); }
  void pause() override { paused_ = true; }
  // Without a server the output stays paused, as a real one does between its tries.
  void resume() override {
    if (!paused_ || !serverThere) return;
    paused_ = false;
    pullBlock();
  }
  bool paused() const override { return paused_; }
  bool connected() const override { return serverThere; }

  // The server goes away, as the output's thread finds out.
  void loseServer() {
    std::lock_guard lock(mutex_);
    serverThere = false;
    paused_ = true;
    lost_(true);
  }

  // A try to reach the server, begun by the last resume, failed.
  void failToReach() {
    std::lock_guard lock(mutex_);
    serverThere = false;
    paused_ = true;
    lost_(false);
  }

  // One block of the server's clock; true if it paused the stream.
  bool pullBlock() {
    std::lock_guard lock(mutex_);
    std::vector<float> frames(2 * kBlock, 0.0f);
    const bool wasPaused = paused_;
    if (!paused_) render_(frames.data(), kBlock);
    if (paused_) std::fill(frames.begin(), frames.end(), 0.0f);
    for (int i = 0; i < kBlock; ++i) {
      left.push_back(frames[2 * i]);
      right.push_back(frames[2 * i + 1]);
    }
    ++blocks;
    return paused_ && !wasPaused;
  }

  void pull(double seconds) {
    for (int n = static_cast<int>(std::lround(seconds * kRate / kBlock)); n > 0; --n) pullBlock();
  }

  // Pulls until the sink has heard this long in all.
  void pullTo(double seconds) {
    while (blocks < std::lround(seconds * kRate / kBlock)) pullBlock();
  }

  // From now on a thread of the output's own pulls, ten times as fast as a sink, until the
  // output is destroyed; the test no longer pulls.
  void pullOnItsOwn() {
    puller_ = std::thread([this] {
      while (!stopPulling_) {
        pullBlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  int blocksPulled() {
    std::lock_guard lock(mutex_);
    return blocks;
  }

  std::vector<float> left, right;  // what the sink heard
  int blocks = 0;
  bool serverThere = true;  // the test changes it only between the player's calls

 private:
  Render render_;
  Lost lost_;
  std::recursive_mutex mutex_;  // as libpulse's: resume() pulls a block under it
  bool paused_ = true;  // streams open paused
  std::thread puller_;
  std::atomic<bool> stopPulling_ = false;
};

// The player opens its output on its loading thread, and starts the notes struck so far
// once the SoundFont and the output are ready.
struct Player {
  std::shared_ptr<std::atomic<FakeOutput*>> opened = std::make_shared<std::atomic<FakeOutput*>>(nullptr);
  std::unique_ptr<sound::FluidSynthNotePlayer> player;
  FakeOutput* output() const { return *opened; }

  // Waits until the notes struck so far have resumed the output.
  void waitUntilPlaying() const {
    for (int tries = 0; tries < 10000; ++tries) {
      if (FakeOutput* o = output()) {
        o->lock();
        const bool playing = !o->paused();
        o->unlock();
        if (playing) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "the notes never started";
  }
};

Player playerWithFakeOutput() {
  Player p;
  p.player = std::make_unique<sound::FluidSynthNotePlayer>(
      std::vector<std::string>{kSmallFont}, kRate,
      [opened = p.opened](int, sound::AudioOutput::Render render, sound::AudioOutput::Lost lost) {
        auto output = std::make_unique<FakeOutput>(std::move(render), std::move(lost));
        *opened = output.get();
        return output;
      });
  return p;
}

// Where the sound sent to a fresh offline player would come out, frame by frame.
std::vector<float> reference(int program, int note, int frames) {
  auto player = sound::FluidSynthNotePlayer::offline({kSmallFont}, kRate);
  player->setInstrument(program);
  player->PlayNote(note, 127);
  std::vector<float> left(frames), right(frames);
  player->render(left.data(), right.data(), frames);
  return left;
}

float peak(const std::vector<float>& s, size_t from, size_t to) {
  float most = 0;
  for (size_t i = from; i < std::min(to, s.size()); ++i) most = std::max(most, std::abs(s[i]));
  return most;
}

// How far what the sink heard from frame start on lies from the note heard alone, at best.
// The synth starts notes on its 64-frame blocks, and its chorus sweeps on with its own time,
// a small difference; a note lost, late, doubled or sounding with another differs by its
// whole size.
float distanceFromAlone(const std::vector<float>& heard, size_t start, const std::vector<float>& alone) {
  float best = 1;
  for (int lag = 0; lag < 64; ++lag) {
    float worst = 0;
    for (size_t i = 0; i + 64 < alone.size(); ++i) {
      worst = std::max(worst, std::abs(heard[start + lag + i] - alone[i]));
    }
    best = std::min(best, worst);
  }
  return best;
}

class FluidSynthNotePlayerOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kSmallFont)) GTEST_SKIP() << "needs timgm6mb-soundfont";
  }
};

// Pulls blocks until the stream pauses, at most 20 s of them; the frame it paused at, or -1.
int pullUntilPaused(FakeOutput& output) {
  while (output.blocks < 20 * kRate / kBlock) {
    if (output.pullBlock()) return (output.blocks - 1) * kBlock;
  }
  return -1;
}

// The piano's reverb has died away by the end of its release; the organ's voices end while
// its reverb still sounds, above the last bit of the sink but below its last eight.
TEST_F(FluidSynthNotePlayerOutputTest, PausesOnlyAfterTheTailAndReverbHaveDiedAway) {
  for (const int program : {1, 17}) {
    SCOPED_TRACE(testing::Message() << "program " << program);
    Player p = playerWithFakeOutput();
    p.player->setInstrument(program);
    p.player->PlayNote(47, 127);
    p.waitUntilPlaying();
    p.output()->pullTo(0.5);
    p.player->PlayNote(47, 0);
    const int pausedAt = pullUntilPaused(*p.output());
    ASSERT_GE(pausedAt, 0) << "never paused";

    // Nothing of the note was cut: up to the pause the sink heard what an uninterrupted
    // synth plays, and the last audible sample lies a whole idle time before the pause.
    const std::vector<float> whole = [program] {
      auto offline = sound::FluidSynthNotePlayer::offline({kSmallFont}, kRate);
      offline->setInstrument(program);
      offline->PlayNote(47, 127);
      std::vector<float> l(20 * kRate), r(20 * kRate);
      offline->render(l.data(), r.data(), kRate / 2);
      offline->PlayNote(47, 0);
      offline->render(l.data() + kRate / 2, r.data() + kRate / 2, 20 * kRate - kRate / 2);
      return l;
    }();
    for (int i = 0; i < pausedAt; ++i) ASSERT_EQ(p.output()->left[i], whole[i]) << "frame " << i;
    EXPECT_LT(peak(whole, pausedAt, whole.size()), 1.0f / 65536);
    int lastAudible = pausedAt;
    while (lastAudible > 0 && std::abs(whole[lastAudible - 1]) < 1.0f / 65536) --lastAudible;
    // A voice may stay on a while below hearing at the end of its release.
    EXPECT_GE(pausedAt - lastAudible, kIdleSeconds * kRate - kBlock);
    EXPECT_LT(pausedAt - lastAudible, (kIdleSeconds + 1) * kRate);
  }
}

// A woodblock's sound is over long before its key comes up: the stream pauses under the
// held key, and the key's release, which has nothing to play, leaves it paused.
TEST_F(FluidSynthNotePlayerOutputTest, AKeyLetGoAfterItsSoundHasDiedAwayLeavesTheStreamPaused) {
  Player p = playerWithFakeOutput();
  p.player->setInstrument(116);
  p.player->PlayNote(60, 127);
  p.waitUntilPlaying();
  ASSERT_GE(pullUntilPaused(*p.output()), 0) << "never paused under the held woodblock";
  const int blocks = p.output()->blocks;
  p.player->PlayNote(60, 0);
  EXPECT_TRUE(p.output()->paused());
  EXPECT_EQ(p.output()->blocks, blocks) << "the release woke the stream";
}

TEST_F(FluidSynthNotePlayerOutputTest, AHeldOrganChordNeverPauses) {
  Player p = playerWithFakeOutput();
  p.player->setInstrument(17);
  for (int note : {48, 52, 55}) p.player->PlayNote(note, 127);
  p.waitUntilPlaying();
  p.output()->pull(4 * kIdleSeconds);
  EXPECT_FALSE(p.output()->paused());
  const size_t n = p.output()->left.size();
  EXPECT_GT(peak(p.output()->left, n - kRate / 10, n), 0.01);
}

// A note struck just before the block that pauses the stream, just after it, and long after:
// each time the sink hears the note once, from its first frame, as a fresh synth plays it.
TEST_F(FluidSynthNotePlayerOutputTest, ANoteStruckAtTheSwitchIsHeardOnceFromItsStart) {
  // The synth is deterministic: a first run finds the block that pauses.
  int pausingBlock = -1;
  {
    Player dry = playerWithFakeOutput();
    dry.player->PlayNote(60, 127);
    dry.player->PlayNote(60, 0);
    dry.waitUntilPlaying();
    while (pausingBlock < 0 && dry.output()->blocks < 20 * kRate / kBlock) {
      if (dry.output()->pullBlock()) pausingBlock = dry.output()->blocks - 1;
    }
    ASSERT_GE(pausingBlock, 0);
  }
  const std::vector<float> heardAlone = reference(1, 47, kRate);
  for (int strikeBlock : {pausingBlock, pausingBlock + 1, pausingBlock + 20 * kRate / kBlock}) {
    SCOPED_TRACE(testing::Message() << "struck before block " << strikeBlock << ", pause at " << pausingBlock);
    Player p = playerWithFakeOutput();
    p.player->PlayNote(60, 127);
    p.player->PlayNote(60, 0);
    p.waitUntilPlaying();
    while (p.output()->blocks < strikeBlock) p.output()->pullBlock();
    p.player->PlayNote(47, 127);
    p.output()->pull(1.0);
    EXPECT_FALSE(p.output()->paused());
    const size_t start = static_cast<size_t>(strikeBlock) * kBlock;
    ASSERT_GE(p.output()->left.size(), start + kRate);
    EXPECT_LT(distanceFromAlone(p.output()->left, start, heardAlone), 0.01)
        << "the note was lost, cut, late or doubled";
  }
}

// The server goes away under a held note and is there again for the next one: the player
// says so once, and the held note is over, though no note end came for it.
TEST_F(FluidSynthNotePlayerOutputTest, AServerGoneUnderAHeldNoteEndsItAndSaysSoOnce) {
  Player p = playerWithFakeOutput();
  p.player->PlayNote(47, 127);
  p.waitUntilPlaying();
  p.output()->pull(0.5);
  testing::internal::CaptureStderr();
  p.output()->loseServer();
  p.output()->pull(0.5);
  p.output()->serverThere = true;
  const size_t start = p.output()->left.size();
  p.player->PlayNote(50, 127);
  EXPECT_FALSE(p.output()->paused());
  p.output()->pull(1.0);
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("sound server"), std::string::npos) << err;
  EXPECT_LT(distanceFromAlone(p.output()->left, start, reference(1, 50, kRate)), 0.01)
      << "the held note sounds on beside the new one";
}

// Notes struck while no server is reached, whether the output did not look for one or looked
// in vain, are never heard late, once a server is found; and the player says nothing more.
TEST_F(FluidSynthNotePlayerOutputTest, NotesStruckWhileNoServerIsReachedAreNeverHeardLate) {
  for (const bool looked : {false, true}) {
    SCOPED_TRACE(looked ? "looked for in vain" : "not looked for");
    Player p = playerWithFakeOutput();
    p.player->PlayNote(60, 127);
    p.player->PlayNote(60, 0);
    p.waitUntilPlaying();
    p.output()->pull(0.1);
    testing::internal::CaptureStderr();
    p.output()->loseServer();
    p.output()->serverThere = looked;
    p.player->PlayNote(47, 127);
    p.player->PlayNote(43, 127);
    if (looked) p.output()->failToReach();
    EXPECT_TRUE(p.output()->paused());
    p.player->PlayNote(43, 0);
    p.output()->pull(0.5);  // silence: paused

    p.output()->serverThere = true;
    const size_t start = p.output()->left.size();
    p.player->PlayNote(50, 127);
    p.output()->pull(1.0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line for the loss alone: " << err;
    EXPECT_LT(distanceFromAlone(p.output()->left, start, reference(1, 50, kRate)), 0.01)
        << "a note struck without a server sounds late";
  }
}

// Quitting while the stream plays, its thread pulling sound as the player goes, once with a
// note still sounding and once after the stream has paused: the player stops the output
// before it lets go of it and of the synth. A ThreadSanitizer build shows an order that
// lets the output's thread reach either after it is gone.
TEST_F(FluidSynthNotePlayerOutputTest, APlayerDestroyedWhileItsOutputPullsOnItsOwnStopsItFirst) {
  for (const double seconds : {0.5, 5.0}) {
    SCOPED_TRACE(testing::Message() << seconds << " s of sound");
    Player p = playerWithFakeOutput();
    p.player->PlayNote(47, 127);
    p.waitUntilPlaying();
    if (seconds > 1) p.player->PlayNote(47, 0);
    p.output()->pullOnItsOwn();
    while (p.output()->blocksPulled() < seconds * kRate / kBlock) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    p.player.reset();
  }
}

}  // namespace
