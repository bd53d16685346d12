#pragma once

#include <bitset>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct _fluid_synth_t;

namespace sound {

// Reads instruments' samples from a SoundFont ahead of a synth that plays, and holds them.
//
// It has a synth of its own that never plays, with the same font; FluidSynth shares the
// samples that synths have read from one file, so an instrument this one has selected on a
// channel is found read by the playing synth, and a sample stays in memory while either
// holds it. The reading is done on a thread of its own, at the program's own priority: on
// a busy machine the notes that wait for a chosen instrument wait a little longer, never
// minutes behind every other program. That thread takes no lock that the playing side
// takes, save FluidSynth's own sample cache: the playing synth selects or lets go of
// instruments only once everything asked of the reader is done (waitUntilDone), never
// while it reads or frees.
class SampleReader {
 public:
  static constexpr int kChannels = 128;
  using Synth = std::function<_fluid_synth_t*()>;

  // Loads the font at fontPath into a synth that newSynth makes, on the reading thread,
  // holding the instruments of the channels in held (program = channel number), as the
  // playing synth does. If it cannot, it holds nothing and reads nothing.
  SampleReader(Synth newSynth, std::string fontPath, std::bitset<kChannels> held);
  ~SampleReader();
  SampleReader(const SampleReader&) = delete;
  SampleReader& operator=(const SampleReader&) = delete;

  // Reads the instrument of the channel and holds it, or lets it go; returns at once.
  void hold(int channel);
  void release(int channel);

  // Waits until the font is loaded and all that hold and release asked is done.
  void waitUntilDone();

 private:
  void run(const Synth& newSynth, const std::string& fontPath);

  _fluid_synth_t* synth_ = nullptr;  // the reading thread's
  std::mutex mutex_;
  std::condition_variable toDo_, done_;
  std::bitset<kChannels> wanted_;  // guarded by mutex_, as are the three below
  std::bitset<kChannels> held_;
  bool open_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace sound
