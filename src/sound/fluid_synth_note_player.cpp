#include "fluid_synth_note_player.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "sound/pulse_audio_output.h"

namespace sound {

namespace {

// Every channel, where the note player's notes go: one channel for each instrument.
constexpr int kAllChannels = -1;

// FluidSynth's default gain of 0.2 leaves a fortissimo note at a twenty-fifth of full scale.
// Three times that keeps ten fortissimo notes of the system's SoundFont, both hands full,
// below full scale (about 0.8), where the sound card would clip.
constexpr double kGain = 0.6;

// About 3 ms of sound per period of FluidSynth's ALSA driver: the note should follow the
// key, not the buffer.
constexpr int kPeriodSize = 128;
constexpr int kPeriods = 2;

// Sound queued ahead of the sink, the sink's own buffer included. A held chord broke up
// at 10 to 20 ms on a loaded machine and never at 30 ms (bench/sound_dropouts.sh).
constexpr int kServerLatencyMicroseconds = 30000;

// Below half the last bit of a 16-bit sink: what the server would play as exact silence.
constexpr float kInaudible = 1.0f / 65536;

// How long the sound stays below hearing, tail and reverb done, before the stream pauses.
constexpr double kIdleSeconds = 2.0;

// How often the worker looks whether the notes of an instrument chosen before have died
// away, while one still rings.
constexpr auto kReleaseInterval = std::chrono::milliseconds(500);

// How long after the last instrument was let go, no other chosen since, the memory goes
// back to the system.
constexpr auto kTrimDelay = std::chrono::seconds(2);

// FluidSynth reports through its own log straight onto stderr, several lines for one
// missing device. We say what went wrong in our own words instead.
void ignoreFluidLog(int, const char*, void*) {}

void silenceFluidLog() {
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
    fluid_set_log_function(level, ignoreFluidLog, nullptr);
  }
}

// ALSA's library prints its own lines for a missing card, past FluidSynth's log.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void complain(const std::string& line) {
  std::fprintf(stderr, "marivel: %s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

FluidSynthNotePlayer::FluidSynthNotePlayer()
    : FluidSynthNotePlayer(soundFontPlaces(), 44100,
                           [](int sampleRate, AudioOutput::Render render, AudioOutput::Lost lost) {
                             return PulseAudioOutput::open("Marivel", sampleRate, kServerLatencyMicroseconds,
                                                           std::move(render), std::move(lost));
                           }) {}

FluidSynthNotePlayer::FluidSynthNotePlayer(std::vector<std::string> soundFonts, int sampleRate,
                                           OutputOpener open)
    : FluidSynthNotePlayer(std::move(soundFonts), true, sampleRate, std::move(open)) {}

std::unique_ptr<FluidSynthNotePlayer> FluidSynthNotePlayer::offline(
    const std::vector<std::string>& soundFonts, int sampleRate) {
  return std::unique_ptr<FluidSynthNotePlayer>(
      new FluidSynthNotePlayer(soundFonts, false, sampleRate, nullptr));
}

FluidSynthNotePlayer::FluidSynthNotePlayer(std::vector<std::string> soundFonts, bool audioOutput,
                                           int sampleRate, OutputOpener open)
    : soundFonts_(std::move(soundFonts)),
      audioOutput_(audioOutput),
      sampleRate_(sampleRate),
      openOutput_(std::move(open)) {
  noteChannel_.fill(-1);
  silenceFluidLog();
  settings_ = new_fluid_settings();
  fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
  fluid_settings_setnum(settings_, "synth.gain", kGain);
  // An instrument's samples are read when it is chosen, by the sample reader (see the
  // class comment). Read up front with the SoundFont, the system's font took 125 MB more
  // and a second longer before the first note could sound.
  fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
  // One channel for each instrument (see newSynth).
  fluid_settings_setint(settings_, "synth.midi-channels", kPrograms);
  // The card itself when there is no sound server to play to. ALSA's "default" leads to the
  // sound server whenever one is running, and one that never answers would hold the card's
  // opening, and so the program's end, for libpulse's half minute.
  fluid_settings_setstr(settings_, "audio.alsa.device", "sysdefault");
  fluid_settings_setint(settings_, "audio.period-size", kPeriodSize);
  fluid_settings_setint(settings_, "audio.periods", kPeriods);
  worker_ = std::thread([this] { work(); });
}

FluidSynthNotePlayer::~FluidSynthNotePlayer() {
  {
    std::lock_guard lock(workMutex_);
    stopping_ = true;
  }
  workToDo_.notify_one();
  worker_.join();
  reader_.reset();
  // Whatever renders the synth stops before it goes: the card's thread first, then the
  // output's. The output is paused under its lock, so that its thread no longer calls back
  // into this player, before it is released.
  if (driver_) delete_fluid_audio_driver(driver_);
  if (output_) {
    {
      SoundLock lock(*this);
      output_->pause();
    }
    sharedOutput_ = nullptr;
    output_.reset();
  }
  if (synth_) delete_fluid_synth(synth_);
  delete_fluid_settings(settings_);
  if (fontFile_ >= 0) close(fontFile_);
}

FluidSynthNotePlayer::SoundLock::SoundLock(FluidSynthNotePlayer& player)
    : player_(player), output_(player.sharedOutput_.load()) {
  if (output_) output_->lock();
  player_.soundMutex_.lock();
}

FluidSynthNotePlayer::SoundLock::~SoundLock() {
  player_.soundMutex_.unlock();
  if (output_) output_->unlock();
}

std::vector<std::string> FluidSynthNotePlayer::soundFontPlaces() {
  return {
      "/usr/share/sounds/sf2/default-GM.sf2",  // Debian's alternatives link
      "/usr/share/sounds/sf3/default-GM.sf3",  // FluidSynth's own default on Debian
      "/usr/share/sounds/sf2/FluidR3_GM.sf2",
      "/usr/share/soundfonts/default.sf2",     // Fedora, Arch
      "/usr/share/soundfonts/FluidR3_GM.sf2",
      "/usr/share/sounds/sf2/TimGM6mb.sf2",
  };
}

// A synth with a channel for each instrument, none of them for drums: General MIDI's
// channel 10 plays the glockenspiel here, and no drum kit is ever read. The channel keeps
// the drums' bank when only its type changes.
_fluid_synth_t* FluidSynthNotePlayer::newSynth() {
  _fluid_synth_t* synth = new_fluid_synth(settings_);
  if (synth) {
    fluid_synth_set_channel_type(synth, 9, CHANNEL_TYPE_MELODIC);
    fluid_synth_bank_select(synth, 9, 0);
  }
  return synth;
}

void FluidSynthNotePlayer::work() {
  synth_ = newSynth();
  const bool sounding = synth_ != nullptr && loadSoundFont() && (!audioOutput_ || startAudio());
  {
    SoundLock lock(*this);
    started_ = true;
    sounding_ = sounding;
    if (!sounding) {
      waitingVelocity_.fill(0);
      waiting_ = 0;
    } else if (ready()) {
      startWaitingNotes();
    }
  }
  settle();
  if (sounding) reader_ = std::make_unique<SampleReader>([this] { return newSynth(); }, fontPath_, selected_);

  const auto workToDo = [this] { return stopping_ || retireAlsa_ || wanted_ != playing_; };
  std::unique_lock lock(workMutex_);
  for (;;) {
    if (workToDo()) {
      if (stopping_) return;
      const bool retire = std::exchange(retireAlsa_, false);
      lock.unlock();
      if (retire) {
        delete_fluid_audio_driver(driver_);
        driver_ = nullptr;
      } else {
        switchTo(wanted_);
      }
      lock.lock();
      continue;
    }
    lock.unlock();
    const bool ringing = releaseSilentInstruments();
    lock.lock();
    if (ringing) {
      workToDo_.wait_for(lock, kReleaseInterval, workToDo);
    } else if (trimDue_) {
      if (workToDo_.wait_for(lock, kTrimDelay, workToDo)) continue;
      lock.unlock();
      trimHeaps();
      lock.lock();
    } else {
      workToDo_.wait(lock, workToDo);
    }
  }
}

bool FluidSynthNotePlayer::loadSoundFont() {
  std::string unreadable;
  for (const auto& path : soundFonts_) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) continue;
    // Asked first because a file of another kind goes to a loader that prints its own
    // complaints on stderr.
    const int file = fluid_is_soundfont(path.c_str()) ? open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (file >= 0) {
      // Samples are read long after the load, whenever an instrument is chosen: read
      // through a descriptor held from now on, they come from this file even once it has
      // been replaced or removed (a package upgrade, another alternative chosen).
      // FluidSynth's own reader, given the file's other name, reads the wrong file or none.
      for (const std::string& name : {"/proc/self/fd/" + std::to_string(file), path}) {
        if (fluid_synth_sfload(synth_, name.c_str(), 1) != FLUID_FAILED) {
          fontFile_ = file;
          fontPath_ = name;
          // The font selected the piano on every channel; instruments have channels of their own.
          for (int channel = 1; channel < kPrograms; ++channel) fluid_synth_unset_program(synth_, channel);
          selected_.set(0);
          return true;
        }
      }
      close(file);
    }
    if (unreadable.empty()) unreadable = path;
  }
  if (unreadable.empty()) {
    complain("no General MIDI SoundFont found (looked for " +
             (soundFonts_.empty() ? std::string("none") : soundFonts_.front()) +
             " and other usual places); install the package fluid-soundfont-gm to hear notes."
             " Playing silently.");
  } else {
    complain("the SoundFont " + unreadable +
             " could not be read; reinstall the package fluid-soundfont-gm to hear notes."
             " Playing silently.");
  }
  return false;
}

bool FluidSynthNotePlayer::startAudio() {
  // The desktop's sound server first (PulseAudio, or PipeWire's PulseAudio service): it
  // mixes us with other programs, and our own stream can fall silent while nothing plays.
  if (openOutput_) {
    output_ = openOutput_(
        sampleRate_, [this](float* frames, int count) { renderForOutput(frames, count); },
        [this](bool wasHeard) { outputLost(wasHeard); });
  }
  bool connected = false;
  if (output_) {
    output_->lock();
    connected = output_->connected();
    output_->unlock();
    sharedOutput_ = output_.get();
  }
  // No server now: a machine without one plays straight to the sound card. The output stays
  // and each note looks for the server again, whether the card plays or not: the server may
  // just not be up yet (a session still starting), and a card held by us may be the one it
  // needs.
  if (connected || startFluidDriver()) return true;
  complain(
      "no audio output device could be opened (tried PulseAudio and ALSA); install and start a"
      " sound server such as pipewire-pulse or pulseaudio to hear notes. Playing silently until"
      " one answers.");
  return output_ != nullptr;
}

bool FluidSynthNotePlayer::startFluidDriver() {
  // Whatever the library prefers, then ALSA. Its PulseAudio driver would find no server
  // where ours found none.
  std::vector<std::string> drivers;
  char* preferred = nullptr;
  if (fluid_settings_dupstr(settings_, "audio.driver", &preferred) == FLUID_OK && preferred) {
    drivers.emplace_back(preferred);
    fluid_free(preferred);
  }
  drivers.emplace_back("alsa");
  drivers.erase(std::unique(drivers.begin(), drivers.end()), drivers.end());
  snd_lib_error_set_handler(ignoreAlsaError);
  {
    SoundLock lock(*this);
    alsaPlays_ = true;  // what the card's thread renders by
  }
  for (const auto& name : drivers) {
    if (name == "pulseaudio") continue;
    fluid_settings_setstr(settings_, "audio.driver", name.c_str());
    driver_ = new_fluid_audio_driver2(settings_, renderForAlsa, this);
    if (driver_) return true;
  }
  SoundLock lock(*this);
  alsaPlays_ = false;
  return false;
}

void FluidSynthNotePlayer::switchTo(int program) {
  const int channel = program - 1;
  if (sounding_ && !selected_[channel]) {
    // Read in the background; the playing synth then finds the samples read (or, where the
    // reader could not load the font, reads them itself).
    reader_->hold(channel);
    reader_->waitUntilDone();
    fluid_synth_program_change(synth_, channel, channel);
    selected_.set(channel);
  }
  {
    SoundLock lock(*this);
    // Chosen again meanwhile: the worker comes back for the newer choice.
    if (program != wanted_) return;
    playing_ = program;
    startWaitingNotes();
  }
  settle();
}

// Lets go of the instruments chosen before whose notes have all died away; true while one
// still rings. The playing synth lets go first: the reader still holds the samples, and
// frees them in the background.
bool FluidSynthNotePlayer::releaseSilentInstruments() {
  const int current = playing_ - 1;  // only this thread changes it
  std::bitset<kPrograms> old = selected_;
  old.reset(current);
  if (!sounding_ || old.none()) return false;
  std::bitset<kPrograms> ringing;
  voices_.resize(static_cast<size_t>(fluid_synth_get_polyphony(synth_)));
  {
    // The list is read while nothing renders: a voice that has finished drops its channel.
    SoundLock lock(*this);
    fluid_synth_get_voicelist(synth_, voices_.data(), static_cast<int>(voices_.size()), -1);
    for (_fluid_voice_t* voice : voices_) {
      if (!voice) break;
      const int channel = fluid_voice_get_channel(voice);
      if (channel >= 0 && channel < kPrograms) ringing.set(static_cast<size_t>(channel));
    }
  }
  const std::bitset<kPrograms> silent = old & ~ringing;
  if (silent.none()) return true;
  reader_->waitUntilDone();
  for (int channel = 0; channel < kPrograms; ++channel) {
    if (silent[channel]) fluid_synth_unset_program(synth_, channel);
  }
  // Only once the playing synth has let go of them all: it holds its lock, which keys
  // take too, while it lets go of one, and the reader frees them under the sample cache's.
  for (int channel = 0; channel < kPrograms; ++channel) {
    if (silent[channel]) reader_->release(channel);
  }
  selected_ &= ~silent;
  trimDue_ = true;
  return (old & ringing).any();
}

// The allocator keeps for itself the holes that freed samples leave in its heaps: over the
// first round of all the instruments the program grew by 10 to 15 MB. Handed back, the
// memory an instrument took is the system's again once it has been let go. Not while
// instruments are being chosen: the trim holds the allocator's locks for about a
// millisecond, and the window allocates as it fills its lists.
void FluidSynthNotePlayer::trimHeaps() {
  reader_->waitUntilDone();
  malloc_trim(0);
  trimDue_ = false;
}

void FluidSynthNotePlayer::settle() {
  {
    std::lock_guard lock(workMutex_);
    settledProgram_ = playing_;
  }
  settled_.notify_all();
}

bool FluidSynthNotePlayer::ready() const { return started_ && playing_ == wanted_; }

void FluidSynthNotePlayer::startNote(int note, int velocity) {
  const int channel = playing_ - 1;
  // Struck again while it still sounds in the instrument before: ended there, as a note
  // struck again on one channel is.
  if (noteChannel_[note] >= 0 && noteChannel_[note] != channel) endNote(note);
  fluid_synth_noteon(synth_, channel, note, velocity);
  noteChannel_[note] = static_cast<signed char>(channel);
  AudioOutput* output = sharedOutput_;
  if (output && output->paused()) {
    quietFrames_ = 0;
    output->resume();
    // Still paused: no server, and not looked for this time. Kept, the note would sound
    // late, once one is found; unless the sound card plays it meanwhile.
    if (output->paused() && !alsaPlays_) fluid_synth_all_sounds_off(synth_, kAllChannels);
  }
}

void FluidSynthNotePlayer::endNote(int note) {
  if (noteChannel_[note] < 0) return;
  fluid_synth_noteoff(synth_, noteChannel_[note], note);
  noteChannel_[note] = -1;
}

void FluidSynthNotePlayer::startWaitingNotes() {
  if (waiting_ == 0) return;
  for (int note = 0; note < kNotes; ++note) {
    if (waitingVelocity_[note] == 0) continue;
    startNote(note, waitingVelocity_[note]);
    if (waitingReleased_[note]) endNote(note);
  }
  waitingVelocity_.fill(0);
  waitingReleased_.reset();
  waiting_ = 0;
}

void FluidSynthNotePlayer::outputLost(bool wasHeard) {
  // The sound card plays on while the server is looked for.
  if (alsaPlays_) return;
  // Nothing rendered from here on is heard; a note left sounding would go on where it
  // stopped once a server is there again, long after its key.
  if (synth_) fluid_synth_all_sounds_off(synth_, kAllChannels);
  if (wasHeard) complain("the sound server went away; playing silently until it answers again.");
}

void FluidSynthNotePlayer::renderForOutput(float* frames, int count) {
  if (alsaPlays_) {
    // The server answered: it plays from now on, and the worker closes the card, which
    // the server may want for itself.
    alsaPlays_ = false;
    {
      std::lock_guard work(workMutex_);
      retireAlsa_ = true;
    }
    workToDo_.notify_one();
  }
  fluid_synth_write_float(synth_, count, frames, 0, 2, frames, 1, 2);
  const bool audible = fluid_synth_get_active_voice_count(synth_) > 0 ||
                       std::any_of(frames, frames + 2 * count,
                                   [](float s) { return std::abs(s) >= kInaudible; });
  quietFrames_ = audible ? 0 : quietFrames_ + count;
  // Decided here, under the lock that PlayNote takes: a note either came before this block
  // and keeps the stream going, or comes after the pause and resumes it.
  if (quietFrames_ >= static_cast<long>(kIdleSeconds * sampleRate_)) sharedOutput_.load()->pause();
}

int FluidSynthNotePlayer::renderForAlsa(void* self, int count, int, float*[], int outCount,
                                        float* out[]) {
  auto& player = *static_cast<FluidSynthNotePlayer*>(self);
  SoundLock lock(player);
  // Silence once the server has taken over, until the worker has closed the card.
  if (!player.alsaPlays_) return FLUID_OK;
  // The card's buffers come zeroed and have no room of their own for the effects.
  float* effects[] = {out[0], out[1], out[0], out[1]};
  return fluid_synth_process(player.synth_, count, 4, effects, outCount, out);
}

void FluidSynthNotePlayer::PlayNote(int note, int velocity) {
  if (note < 0 || note >= kNotes) return;
  SoundLock lock(*this);
  if (started_ && !sounding_) return;
  if (ready()) {
    startWaitingNotes();
    if (velocity > 0) {
      startNote(note, velocity);
    } else {
      endNote(note);
    }
    return;
  }
  // Not ready: the note waits, and sounds once the synth or the chosen instrument is.
  if (velocity > 0) {
    endNote(note);
    waiting_ += waitingVelocity_[note] == 0;
    waitingVelocity_[note] = static_cast<unsigned char>(velocity);
    waitingReleased_.reset(note);
  } else if (waitingVelocity_[note] > 0) {
    waitingReleased_.set(note);
  } else {
    endNote(note);
  }
}

void FluidSynthNotePlayer::setInstrument(int program) {
  if (program < 1 || program > kPrograms) return;
  // Never waits: the worker reads the instrument, and notes struck meanwhile wait for it.
  wanted_ = program;
  {
    // Chosen back before the worker had read the other: the notes waiting for that are
    // struck now, for no worker will come for them.
    SoundLock lock(*this);
    if (ready()) startWaitingNotes();
  }
  {
    std::lock_guard lock(workMutex_);
  }
  workToDo_.notify_one();
}

int FluidSynthNotePlayer::instrument() const { return wanted_; }

void FluidSynthNotePlayer::render(float* left, float* right, int frames) {
  {
    std::unique_lock lock(workMutex_);
    settled_.wait(lock, [this] { return settledProgram_ == wanted_; });
  }
  SoundLock lock(*this);
  if (sounding_) {
    fluid_synth_write_float(synth_, frames, left, 0, 1, right, 0, 1);
    return;
  }
  std::fill(left, left + frames, 0.0f);
  std::fill(right, right + frames, 0.0f);
}

}  // namespace sound
