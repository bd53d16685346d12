#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sound/audio_output.h"
#include "sound/note_player.h"
#include "sound/sample_reader.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;
struct _fluid_voice_t;

namespace sound {

// The General MIDI note player on FluidSynth.
//
// The window never waits for the synth. The SoundFont loads on a worker thread started by
// the constructor; a note struck before it is ready, or before a newly chosen instrument is,
// sounds as soon as it is: still held then, it sounds on; already let go, it sounds once,
// briefly. Without a SoundFont or an audio device it says so in one line on stderr and goes
// on silent.
//
// Only the chosen instruments' samples are in memory. Each is read from the file in the
// background by a SampleReader while the playing synth goes on, which then takes the new
// instrument in a fraction of a millisecond. Each instrument has a channel of its own, so
// that the notes of the one before ring on unchanged; once they have died away, the playing
// synth lets go of its samples and the reader frees them, so that nothing is ever read or
// freed where a note or the sound waits.
//
// It plays through a stream of its own on the sound server, which it pauses once nothing
// has sounded for a while, so that an idle piano costs neither process anything; the next
// note resumes it. When the server goes away it says so, ends its notes and goes on silent;
// the next note looks for the server again. Without a sound server at start-up it plays
// through FluidSynth's ALSA driver if it can, and moves to the server once one answers.
class FluidSynthNotePlayer : public NotePlayer {
 public:
  // Opens the stream to the sound server, connected or not, or null.
  using OutputOpener = std::function<std::unique_ptr<AudioOutput>(int sampleRate, AudioOutput::Render,
                                                                  AudioOutput::Lost)>;

  // Plays through the desktop's audio output with the system's General MIDI SoundFont.
  FluidSynthNotePlayer();

  // Plays through the output that open gives, or ALSA until that output reaches a server.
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

  // Fills both channels with the next frames of sound (silence without a SoundFont), once
  // the chosen instrument is ready: the caller stands for a sound card that waits for it.
  // Only for a player made by offline().
  void render(float* left, float* right, int frames);

  // Where Linux distributions install a General MIDI SoundFont, most wanted first.
  static std::vector<std::string> soundFontPlaces();

 private:
  static constexpr int kPrograms = SampleReader::kChannels;  // a channel for each
  static constexpr int kNotes = 128;

  // Holds the output's lock, where there is an output, and then the player's own: whatever
  // renders the synth or changes what it plays holds both. The output's own callbacks come
  // with its lock held, which keeps out every other holder: they take nothing more (but
  // workMutex_, under which no other lock is ever taken), for they may come from inside
  // resume(), the sound lock already held.
  class SoundLock {
   public:
    explicit SoundLock(FluidSynthNotePlayer& player);
    ~SoundLock();
    SoundLock(const SoundLock&) = delete;
    SoundLock& operator=(const SoundLock&) = delete;

   private:
    FluidSynthNotePlayer& player_;
    AudioOutput* const output_;
  };

  FluidSynthNotePlayer(std::vector<std::string> soundFonts, bool audioOutput, int sampleRate,
                       OutputOpener open);

  // The worker's jobs.
  _fluid_synth_t* newSynth();
  void work();
  bool loadSoundFont();
  bool startAudio();
  bool startFluidDriver();
  void switchTo(int program);
  bool releaseSilentInstruments();
  void trimHeaps();
  void settle();

  // With the sound lock held.
  void startNote(int note, int velocity);
  void endNote(int note);
  void startWaitingNotes();
  bool ready() const;

  // On the output's thread, or inside its resume(); its lock held.
  void renderForOutput(float* frames, int count);
  // On the output's thread, its lock held; also on the worker's, from inside the opener.
  void outputLost(bool wasHeard);
  // On FluidSynth's ALSA driver thread.
  static int renderForAlsa(void* self, int count, int effectCount, float* effects[], int outCount,
                           float* out[]);

  const std::vector<std::string> soundFonts_;
  const bool audioOutput_;
  const int sampleRate_;
  const OutputOpener openOutput_;

  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  std::unique_ptr<SampleReader> reader_;  // the worker's, once the font is loaded
  _fluid_audio_driver_t* driver_ = nullptr;
  std::unique_ptr<AudioOutput> output_;           // the worker's, until the destructor's
  std::atomic<AudioOutput*> sharedOutput_ = nullptr;  // output_ as the other threads see it
  int fontFile_ = -1;
  std::string fontPath_;  // where both synths read the font, even once the file is replaced
  std::bitset<kPrograms> selected_;  // instruments on their channels; the worker's
  bool trimDue_ = false;             // the worker's
  std::vector<_fluid_voice_t*> voices_;  // the worker's

  // Guarded by the sound lock (the output's callbacks: by the output's lock alone).
  std::mutex soundMutex_;
  bool started_ = false;   // the worker has loaded, with or without sound
  bool sounding_ = false;  // a SoundFont is loaded and there is somewhere to play it
  bool alsaPlays_ = false;
  int playing_ = 1;        // the program of the channel that new notes start on
  long quietFrames_ = 0;   // frames rendered since the last audible one
  std::array<signed char, kNotes> noteChannel_;          // where each sounding note started, or -1
  std::array<unsigned char, kNotes> waitingVelocity_{};  // notes struck before they could sound
  std::bitset<kNotes> waitingReleased_;
  int waiting_ = 0;

  // Guarded by workMutex_, which is never held while another lock is taken.
  std::mutex workMutex_;
  std::condition_variable workToDo_;
  std::condition_variable settled_;
  bool stopping_ = false;
  bool retireAlsa_ = false;
  int settledProgram_ = 0;  // what render() may play: the program sounding, once started

  std::atomic<int> wanted_ = 1;  // the program chosen last
  std::thread worker_;
};

}  // namespace sound
