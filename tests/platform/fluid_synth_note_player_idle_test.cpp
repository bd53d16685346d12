// The note player's stream to the sound server falls silent while nothing sounds: through a
// fake output whose clock is the frames it pulls, as a sound server's is.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/audio_output.h"
#include "platform/fluid_synth_note_player.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 441;  // what a 10 ms stream asks for at a time
const char* const kSmallFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Pulls sound as the server does, one block at a time under the output's lock, and keeps
// what the sink hears: silence while paused, and no frames of a block that paused it.
class FakeOutput : public platform::AudioOutput {
 public:
  explicit FakeOutput(Render render) : render_(std::move(render)) {}

  void lock() override { mutex_.lock(); }
  void unlock() override { mutex_.unlock(); }
  void pause() override { paused_ = true; }
  void resume() override { paused_ = false; }
  bool paused() const override { return paused_; }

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

  std::vector<float> left, right;  // what the sink heard
  int blocks = 0;
  int resumes = 0;

 private:
  Render render_;
  std::mutex mutex_;
  bool paused_ = true;  // streams open paused
};

// The player opens its output on its loading thread; it is there once PlayNote returns.
struct Player {
  std::shared_ptr<FakeOutput*> opened = std::make_shared<FakeOutput*>(nullptr);
  std::unique_ptr<platform::FluidSynthNotePlayer> player;
  FakeOutput* output() const { return *opened; }
};

Player playerWithFakeOutput() {
  Player p;
  p.player = std::make_unique<platform::FluidSynthNotePlayer>(
      std::vector<std::string>{kSmallFont}, kRate,
      [opened = p.opened](int, platform::AudioOutput::Render render) {
        auto output = std::make_unique<FakeOutput>(std::move(render));
        *opened = output.get();
        return output;
      });
  return p;
}

// Where the sound sent to a fresh offline player would come out, frame by frame.
std::vector<float> reference(int program, int note, int frames) {
  auto player = platform::FluidSynthNotePlayer::offline({kSmallFont}, kRate);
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

class FluidSynthNotePlayerIdleTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kSmallFont)) GTEST_SKIP() << "needs timgm6mb-soundfont";
  }
};

TEST_F(FluidSynthNotePlayerIdleTest, PausesOnlyAfterTheTailAndReverbHaveDiedAway) {
  Player p = playerWithFakeOutput();
  p.player->PlayNote(47, 127);
  ASSERT_TRUE(p.output());
  EXPECT_FALSE(p.output()->paused());
  p.output()->pull(0.5);
  p.player->PlayNote(47, 0);
  int pausedAt = -1;
  while (pausedAt < 0 && p.output()->blocks < 20 * kRate / kBlock) {
    if (p.output()->pullBlock()) pausedAt = (p.output()->blocks - 1) * kBlock;
  }
  ASSERT_GE(pausedAt, 0) << "never paused";

  // Nothing of the note was cut: up to the pause the sink heard what an uninterrupted
  // synth plays, and the last audible sample lies a whole idle time before the pause.
  const std::vector<float> whole = [] {
    auto offline = platform::FluidSynthNotePlayer::offline({kSmallFont}, kRate);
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
  EXPECT_GE(pausedAt - lastAudible, platform::FluidSynthNotePlayer::kIdleSeconds * kRate - kBlock);
  EXPECT_LT(pausedAt - lastAudible, (platform::FluidSynthNotePlayer::kIdleSeconds + 1) * kRate);
}

TEST_F(FluidSynthNotePlayerIdleTest, AHeldOrganChordNeverPauses) {
  Player p = playerWithFakeOutput();
  p.player->setInstrument(17);
  for (int note : {48, 52, 55}) p.player->PlayNote(note, 127);
  p.output()->pull(4 * platform::FluidSynthNotePlayer::kIdleSeconds);
  EXPECT_FALSE(p.output()->paused());
  const size_t n = p.output()->left.size();
  EXPECT_GT(peak(p.output()->left, n - kRate / 10, n), 0.01);
}

// A note struck just before the block that pauses the stream, just after it, and long after:
// each time the sink hears the note once, from its first frame, as a fresh synth plays it.
TEST_F(FluidSynthNotePlayerIdleTest, ANoteStruckAtTheSwitchIsHeardOnceFromItsStart) {
  // The synth is deterministic: a first run finds the block that pauses.
  int pausingBlock = -1;
  {
    Player dry = playerWithFakeOutput();
    dry.player->PlayNote(60, 127);
    dry.player->PlayNote(60, 0);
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
    while (p.output()->blocks < strikeBlock) p.output()->pullBlock();
    p.player->PlayNote(47, 127);
    p.output()->pull(1.0);
    EXPECT_FALSE(p.output()->paused());
    const size_t start = static_cast<size_t>(strikeBlock) * kBlock;
    ASSERT_GE(p.output()->left.size(), start + kRate);
    // The synth starts notes on its 64-frame blocks, and its chorus sweeps on with its own
    // time, a small difference; a note lost, late or doubled differs by its whole size.
    float best = 1;
    for (int lag = 0; lag < 64; ++lag) {
      float worst = 0;
      for (int i = 0; i < kRate - 64; ++i) {
        worst = std::max(worst, std::abs(p.output()->left[start + lag + i] - heardAlone[i]));
      }
      best = std::min(best, worst);
    }
    EXPECT_LT(best, 0.01) << "the note was lost, cut, late or doubled";
  }
}

}  // namespace
