#include "sound/fluid_synth_note_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace {

constexpr int kRate = 44100;
const char* const kSmallFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct Sound {
  std::vector<float> left, right;
};

Sound render(sound::FluidSynthNotePlayer& player, double seconds) {
  const int frames = static_cast<int>(seconds * kRate);
  Sound sound{std::vector<float>(frames), std::vector<float>(frames)};
  player.render(sound.left.data(), sound.right.data(), frames);
  return sound;
}

float peak(const std::vector<float>& samples) {
  float most = 0;
  for (float s : samples) most = std::max(most, std::abs(s));
  return most;
}

// The frequency whose period best matches the signal with itself, searched between low and
// high, which must span less than an octave so that no multiple of the period competes.
double periodicFrequency(const std::vector<float>& x, double low, double high) {
  const int minLag = static_cast<int>(kRate / high);
  const int maxLag = static_cast<int>(kRate / low) + 1;
  const int n = static_cast<int>(x.size()) - maxLag - 1;
  std::vector<double> r(maxLag + 2);
  for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += static_cast<double>(x[i]) * x[i + lag];
    r[lag] = sum;
  }
  const int best = static_cast<int>(
      std::max_element(r.begin() + minLag, r.begin() + maxLag + 1) - r.begin());
  // A parabola through the peak and its neighbours places it between whole samples.
  const double shift = 0.5 * (r[best - 1] - r[best + 1]) / (r[best - 1] - 2 * r[best] + r[best + 1]);
  return kRate / (best + shift);
}

class FluidSynthNotePlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kSmallFont)) GTEST_SKIP() << "needs timgm6mb-soundfont";
  }
};

TEST_F(FluidSynthNotePlayerTest, B2SoundsAtItsPitchAndFallsSilentAfterItsEnd) {
  auto player = sound::FluidSynthNotePlayer::offline({kSmallFont}, kRate);
  player->PlayNote(47, 127);
  const Sound held = render(*player, 1.0);
  player->PlayNote(47, 0);
  render(*player, 2.5);  // the release and the reverb's tail
  const Sound after = render(*player, 0.5);

  // FluidSynth's own gain would leave this fortissimo note at about 0.04.
  EXPECT_GT(peak(held.left), 0.1);
  const std::vector<float> steady(held.left.begin() + kRate / 5, held.left.begin() + kRate * 7 / 10);
  EXPECT_NEAR(periodicFrequency(steady, 90, 170), 123.47, 2.0);
  EXPECT_LT(peak(after.left), 1e-3);
  EXPECT_LT(peak(after.right), 1e-3);
}

// Middle C struck once everything asked for is ready: what a player of the program sounds like.
Sound settledC(int program) {
  auto player = sound::FluidSynthNotePlayer::offline({kSmallFont}, kRate);
  render(*player, 0);  // waits for the load
  player->setInstrument(program);
  render(*player, 0);  // waits for the instrument
  player->PlayNote(60, 100);
  return render(*player, 0.3);
}

// A note struck at once after choices, made while the SoundFont loads or after, sounds in
// the instrument chosen last, from its first frame: it waits for the instrument if need be.
TEST_F(FluidSynthNotePlayerTest, ANoteStruckAtOnceSoundsInTheInstrumentChosenLast) {
  struct Case {
    std::vector<int> whileLoading, afterLoad;
    int heard;
  };
  const Case cases[] = {
      {{41}, {}, 41},      // violin, chosen while the window is being built
      {{}, {41}, 41},      // violin
      {{}, {41, 17}, 17},  // a category's last instrument, then its first: the organ
      {{}, {41, 1}, 1},    // back to the piano before the violin is read
      {{41}, {1}, 1},
  };
  const Sound violin = settledC(41), organ = settledC(17), piano = settledC(1);
  ASSERT_NE(violin.left, piano.left);
  ASSERT_NE(organ.left, piano.left);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "heard " << c.heard);
    auto player = sound::FluidSynthNotePlayer::offline({kSmallFont}, kRate);
    for (int program : c.whileLoading) player->setInstrument(program);
    if (!c.afterLoad.empty()) render(*player, 0);
    for (int program : c.afterLoad) player->setInstrument(program);
    player->PlayNote(60, 100);
    EXPECT_EQ(player->instrument(), c.heard);
    EXPECT_EQ(render(*player, 0.3).left, (c.heard == 41 ? violin : c.heard == 17 ? organ : piano).left);
  }
}

// The glockenspiel has the channel that General MIDI gives the drums: it still rings on as
// a glockenspiel, where a drum kit's key there, a bongo, is over within half a second. The
// small font has no kit at the glockenspiel's number; the system's font has one.
TEST_F(FluidSynthNotePlayerTest, TheGlockenspielRingsOnThoughItsChannelIsTheDrums) {
  for (const char* font : {kSmallFont, "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
    SCOPED_TRACE(font);
    if (!std::filesystem::exists(font)) continue;
    auto player = sound::FluidSynthNotePlayer::offline({font}, kRate);
    player->setInstrument(10);
    player->PlayNote(60, 127);
    render(*player, 0.5);
    EXPECT_GT(peak(render(*player, 0.5).left), 0.01);
  }
}

// A note struck while another instrument is being read, which is then taken back for the
// one that plays, sounds at once: nothing is left to wait for.
TEST_F(FluidSynthNotePlayerTest, ANoteStruckWhileAChoiceIsTakenBackSounds) {
  auto player = sound::FluidSynthNotePlayer::offline({kSmallFont}, kRate);
  render(*player, 0);  // waits for the load
  player->setInstrument(41);
  player->PlayNote(60, 100);
  player->setInstrument(1);
  EXPECT_GT(peak(render(*player, 0.3).left), 0.01);
}

// A key tapped before the synth could sound: the note is heard once, as a tap struck on a
// ready synth before a single frame passed.
TEST_F(FluidSynthNotePlayerTest, ATapStruckBeforeTheSoundFontHasLoadedIsHeardOnce) {
  auto early = sound::FluidSynthNotePlayer::offline({kSmallFont}, kRate);
  early->PlayNote(60, 127);
  early->PlayNote(60, 0);
  const Sound earlySound = render(*early, 1.0);

  auto ready = sound::FluidSynthNotePlayer::offline({kSmallFont}, kRate);
  render(*ready, 0);
  ready->PlayNote(60, 127);
  ready->PlayNote(60, 0);
  EXPECT_GT(peak(earlySound.left), 0.01);
  EXPECT_EQ(earlySound.left, render(*ready, 1.0).left);
}

// The organ held while the violin is chosen sounds on as if nothing had been chosen, and
// its key's release ends it, though new notes go to the violin now.
TEST_F(FluidSynthNotePlayerTest, ANoteHeldAcrossAChoiceSoundsOnUnchangedAndEndsWithItsKey) {
  auto player = sound::FluidSynthNotePlayer::offline({kSmallFont}, kRate);
  player->setInstrument(17);
  player->PlayNote(60, 100);
  const Sound before = render(*player, 0.3);
  player->setInstrument(41);
  const Sound after = render(*player, 0.3);  // waits for the violin
  player->PlayNote(60, 0);
  render(*player, 3.0);  // the release and the reverb's tail
  const Sound end = render(*player, 0.5);

  auto organ = sound::FluidSynthNotePlayer::offline({kSmallFont}, kRate);
  organ->setInstrument(17);
  organ->PlayNote(60, 100);
  std::vector<float> heard = before.left;
  heard.insert(heard.end(), after.left.begin(), after.left.end());
  EXPECT_EQ(heard, render(*organ, 0.6).left);
  EXPECT_LT(peak(end.left), 1e-3) << "the organ sounds on after its key came up";
}

// A chosen instrument sounds even when the SoundFont is gone by the time it is chosen (a
// package upgrade, another alternative chosen): its samples come from the file that was
// loaded, not from whatever now stands at its place.
TEST_F(FluidSynthNotePlayerTest, AnInstrumentChosenAfterTheFontIsGoneStillSounds) {
  const std::string copy = std::string(testing::TempDir()) + "/gone-after-load.sf2";
  std::filesystem::copy_file(kSmallFont, copy, std::filesystem::copy_options::overwrite_existing);
  auto player = sound::FluidSynthNotePlayer::offline({copy}, kRate);
  render(*player, 0);  // waits for the load
  std::filesystem::remove(copy);
  player->setInstrument(41);
  player->PlayNote(60, 100);
  EXPECT_EQ(render(*player, 0.3).left, settledC(41).left);
}

TEST(FluidSynthNotePlayer, TwoHandedFortissimoChordOnTheSystemSoundFontDoesNotClip) {
  // The volume slider starts at 127, so every note is fortissimo; the system's font is the
  // loud one, and past full scale the sound card clips.
  const auto places = sound::FluidSynthNotePlayer::soundFontPlaces();
  const auto font = std::find_if(places.begin(), places.end(),
                                 [](const std::string& p) { return std::filesystem::exists(p); });
  if (font == places.end()) GTEST_SKIP() << "needs fluid-soundfont-gm";
  auto player = sound::FluidSynthNotePlayer::offline({*font}, kRate);
  for (int note : {36, 43, 48, 52, 55, 60, 64, 67, 72, 76}) player->PlayNote(note, 127);
  const Sound chord = render(*player, 1.0);
  EXPECT_LT(std::max(peak(chord.left), peak(chord.right)), 1.0f) << *font;
}

TEST(FluidSynthNotePlayer, WithoutASoundFontSaysSoOnceAndPlaysSilently) {
  testing::internal::CaptureStderr();
  {
    auto player = sound::FluidSynthNotePlayer::offline({"/nonexistent/a.sf2", "/nonexistent/b.sf3"}, kRate);
    player->setInstrument(5);
    player->PlayNote(60, 100);
    const Sound sound = render(*player, 0.2);
    EXPECT_EQ(peak(sound.left), 0.0f);
    EXPECT_EQ(player->instrument(), 5);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("fluid-soundfont-gm"), std::string::npos) << err;
}

TEST(FluidSynthNotePlayer, AFileThatIsNoSoundFontIsPassedOverForTheNext) {
  if (!std::filesystem::exists(kSmallFont)) GTEST_SKIP() << "needs timgm6mb-soundfont";
  const std::string notAFont = std::string(testing::TempDir()) + "/not-a-font.sf2";
  std::FILE* file = std::fopen(notAFont.c_str(), "w");
  std::fputs("RIFF nonsense", file);
  std::fclose(file);

  testing::internal::CaptureStderr();
  auto player = sound::FluidSynthNotePlayer::offline({notAFont, kSmallFont}, kRate);
  player->PlayNote(60, 100);
  const Sound sound = render(*player, 0.2);
  player.reset();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_GT(peak(sound.left), 0.01);
}

}  // namespace
