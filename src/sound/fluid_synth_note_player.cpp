#include "fluid_synth_note_player.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "sound/pulse_audio_output.h"

namespace sound {

namespace {

constexpr int kChannel = 0;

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
  silenceFluidLog();
  settings_ = new_fluid_settings();
  fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
  fluid_settings_setnum(settings_, "synth.gain", kGain);
  // Every instrument's samples are read with the SoundFont, on the loading thread. Read
  // only when chosen, an instrument took up to 45 ms of the window's thread, under the
  // synth's lock that every note start takes too. Read up front, the system's font costs
  // about 125 MB more (bench/startup.sh), and a key struck at start-up waits 0.3 s longer.
  fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 0);
  fluid_settings_setint(settings_, "audio.period-size", kPeriodSize);
  fluid_settings_setint(settings_, "audio.periods", kPeriods);
  fluid_settings_setint(settings_, "audio.pulseaudio.adjust-latency", 0);
  loader_ = std::thread([this] { load(); });
}

FluidSynthNotePlayer::~FluidSynthNotePlayer() {
  loader_.join();
  // The outputs pull sound from the synth: stop them first.
  output_.reset();
  if (driver_) delete_fluid_audio_driver(driver_);
  if (synth_) delete_fluid_synth(synth_);
  delete_fluid_settings(settings_);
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

void FluidSynthNotePlayer::load() {
  synth_ = new_fluid_synth(settings_);
  const bool sounding = synth_ != nullptr && loadSoundFont() && (!audioOutput_ || startAudio());
  std::lock_guard lock(mutex_);
  sounding_ = sounding;
  if (sounding_) fluid_synth_program_change(synth_, kChannel, program_ - 1);
  loaded_ = true;
  loadedChanged_.notify_all();
}

bool FluidSynthNotePlayer::loadSoundFont() {
  std::string unreadable;
  for (const auto& path : soundFonts_) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) continue;
    // Asked first because a file of another kind goes to a loader that prints its own
    // complaints on stderr.
    if (fluid_is_soundfont(path.c_str()) && fluid_synth_sfload(synth_, path.c_str(), 1) != FLUID_FAILED) {
      return true;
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
  if (output_) {
    output_->lock();
    const bool connected = output_->connected();
    output_->unlock();
    if (connected) return true;
  }
  // No server now: a machine without one plays straight to the sound card. Where that
  // fails too, the server may just not be up yet (a session still starting): the stream
  // stays, and each note looks for the server again.
  if (startFluidDriver()) {
    output_.reset();
    return true;
  }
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
  for (const auto& name : drivers) {
    if (name == "pulseaudio") continue;
    fluid_settings_setstr(settings_, "audio.driver", name.c_str());
    driver_ = new_fluid_audio_driver(settings_, synth_);
    if (driver_) return true;
  }
  return false;
}

void FluidSynthNotePlayer::outputLost(bool wasHeard) {
  // Nothing rendered from here on is heard; a note left sounding would go on where it
  // stopped once a server is there again, long after its key.
  fluid_synth_all_sounds_off(synth_, kChannel);
  if (wasHeard) complain("the sound server went away; playing silently until it answers again.");
}

void FluidSynthNotePlayer::renderForOutput(float* frames, int count) {
  fluid_synth_write_float(synth_, count, frames, 0, 2, frames, 1, 2);
  const bool audible = fluid_synth_get_active_voice_count(synth_) > 0 ||
                       std::any_of(frames, frames + 2 * count,
                                   [](float s) { return std::abs(s) >= kInaudible; });
  quietFrames_ = audible ? 0 : quietFrames_ + count;
  // Decided here, under the lock that PlayNote takes: a note either came before this block
  // and keeps the stream going, or comes after the pause and resumes it.
  if (quietFrames_ >= static_cast<long>(kIdleSeconds * sampleRate_)) output_->pause();
}

void FluidSynthNotePlayer::waitLoaded() {
  if (loaded_) return;
  std::unique_lock lock(mutex_);
  loadedChanged_.wait(lock, [this] { return loaded_.load(); });
}

void FluidSynthNotePlayer::PlayNote(int note, int velocity) {
  waitLoaded();
  if (!sounding_) return;
  if (output_) output_->lock();
  if (velocity > 0) {
    fluid_synth_noteon(synth_, kChannel, note, velocity);
  } else {
    fluid_synth_noteoff(synth_, kChannel, note);
  }
  if (output_) {
    if (velocity > 0 && output_->paused()) {
      quietFrames_ = 0;
      output_->resume();
      // Still paused: no server, and not looked for this time. Kept, the note would
      // sound late, once one is found.
      if (output_->paused()) fluid_synth_all_sounds_off(synth_, kChannel);
    }
    output_->unlock();
  }
}

void FluidSynthNotePlayer::setInstrument(int program) {
  // Never waits for the SoundFont: the instrument lists choose the first instrument while
  // the window is being built. The worker applies the latest choice when it is done.
  std::lock_guard lock(mutex_);
  program_ = program;
  if (loaded_ && sounding_) fluid_synth_program_change(synth_, kChannel, program_ - 1);
}

int FluidSynthNotePlayer::instrument() const {
  std::lock_guard lock(mutex_);
  return program_;
}

void FluidSynthNotePlayer::render(float* left, float* right, int frames) {
  waitLoaded();
  if (sounding_) {
    fluid_synth_write_float(synth_, frames, left, 0, 1, right, 0, 1);
    return;
  }
  std::fill(left, left + frames, 0.0f);
  std::fill(right, right + frames, 0.0f);
}

}  // namespace sound
