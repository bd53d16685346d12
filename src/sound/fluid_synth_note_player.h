#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sound/audio_output.h"
#include "sound/note_player.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;

namespace sound {

// The General MIDI note player on FluidSynth, playing on channel 0.
//
// The SoundFont loads on a worker thread started by the constructor, so that the window
// opens without waiting for it; PlayNote waits for the load if it has not finished, so
// the first key press still sounds. Without a SoundFont or an audio device it says so in
// one line on stderr and goes on silent.
//
// It plays through a stream of its own on the sound server, which it pauses once nothing
// has sounded for a while, so that an idle piano costs neither process anything; the next
// note resumes it. When the server goes away it says so, ends its notes and goes on
// silent; the next note looks for the server again. Without a sound server at start-up it
// plays through FluidSynth's ALSA driver if it can.
//
// Every instrument's samples are read with the SoundFont, so that choosing one never reads
// a file while a key waits for its note.
class FluidSynthNotePlayer : public NotePlayer {
 public:
  // Opens the stream to the sound server, connected or not, or null.
  using OutputOpener = std::function<std::unique_ptr<AudioOutput>(int sampleRate, AudioOutput::Render,
                                                                  AudioOutput::Lost)>;

  // Plays through the desktop's audio output with the system's General MIDI SoundFont.
  FluidSynthNotePlayer();

  // Plays through the output that open gives, or ALSA when it gives none.
  FluidSynthNotePlayer(std::vector<std::string> soundFonts, int sampleRate, OutputOpener open);

  // Opens no audio device: the caller pulls the sound with render(). Uses the first of the
  // SoundFonts that loads.
  static std::unique_ptr<FluidSynthNotePlayer> offline(const std::vector<std::string>& soundFonts,
                                                       int sampleRate);

  ~FluidSynthNotePlayer() override;
  FluidSynthNotePlayer(const FluidSynthNotePlayer&) = delete;
  FluidSynthNotePlayer& operator=(const FluidSynthNotePlayer&) = delete;

  void PlayNote(int note, int velocity) override;
  void setInstrument(int program) override;
  int instrument() const override;

  // Fills both channels with the next frames of sound (silence without a SoundFont).
  // Only for a player made by offline().
  void render(float* left, float* right, int frames);

  // Where Linux distributions install a General MIDI SoundFont, most wanted first.
  static std::vector<std::string> soundFontPlaces();

 private:
  FluidSynthNotePlayer(std::vector<std::string> soundFonts, bool audioOutput, int sampleRate,
                       OutputOpener open);

  void load();  // the worker's whole job
  bool loadSoundFont();
  bool startAudio();
  bool startFluidDriver();
  void waitLoaded();
  // On the output's thread, its lock held.
  void renderForOutput(float* frames, int count);
  void outputLost(bool wasHeard);

  const std::vector<std::string> soundFonts_;
  const bool audioOutput_;
  const int sampleRate_;
  const OutputOpener openOutput_;

  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  _fluid_audio_driver_t* driver_ = nullptr;
  std::unique_ptr<AudioOutput> output_;
  long quietFrames_ = 0;  // frames rendered since the last audible one; under the output's lock

  std::thread loader_;
  mutable std::mutex mutex_;
  std::condition_variable loadedChanged_;
  std::atomic<bool> loaded_ = false;  // the worker is done, with or without sound
  bool sounding_ = false;             // a SoundFont is loaded; fixed once loaded_
  int program_ = 1;                   // guarded by mutex_
};

}  // namespace sound
