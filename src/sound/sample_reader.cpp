#include "sound/sample_reader.h"

#include <fluidsynth.h>

namespace sound {

SampleReader::SampleReader(Synth newSynth, std::string fontPath, std::bitset<kChannels> held)
    : wanted_(held) {
  thread_ = std::thread([this, newSynth = std::move(newSynth), fontPath = std::move(fontPath)] {
    run(newSynth, fontPath);
  });
}

SampleReader::~SampleReader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  toDo_.notify_one();
  thread_.join();
  // Deleted only after join, because until then the thread may still be using it.
  if (synth_) delete_fluid_synth(synth_);
}

void SampleReader::hold(int channel) {
  {
    std::lock_guard lock(mutex_);
    wanted_.set(static_cast<size_t>(channel));
  }
  toDo_.notify_one();
}

void SampleReader::release(int channel) {
  {
    std::lock_guard lock(mutex_);
    wanted_.reset(static_cast<size_t>(channel));
  }
  toDo_.notify_one();
}

void SampleReader::waitUntilDone() {
  std::unique_lock lock(mutex_);
  // open_ is first set after the font load, so this also waits for the load.
  done_.wait(lock, [this] { return open_ && held_ == wanted_; });
}

void SampleReader::run(const Synth& newSynth, const std::string& fontPath) {
  synth_ = newSynth();
  if (synth_ && fluid_synth_sfload(synth_, fontPath.c_str(), 1) == FLUID_FAILED) {
    delete_fluid_synth(synth_);
    synth_ = nullptr;
  }
  // The font selected the piano on every channel; from here on held_ is what is selected.
  std::bitset<kChannels> held;
  held.set();
  std::unique_lock lock(mutex_);
  for (;;) {
    const std::bitset<kChannels> wanted = wanted_;
    if (!synth_) held = wanted;  // nothing to read with: asked, done
    if (held != wanted) {
      // Unlocked while FluidSynth works, so callers never wait on it. Changes made meanwhile leave
      // wanted_ unlike held_, and the wait below lets the loop run again.
      lock.unlock();
      for (int channel = 0; channel < kChannels; ++channel) {
        if (held[channel] == wanted[channel]) continue;
        if (wanted[channel]) {
          fluid_synth_program_change(synth_, channel, channel);
        } else {
          fluid_synth_unset_program(synth_, channel);
        }
      }
      held = wanted;
      lock.lock();
    }
    held_ = held;
    open_ = true;
    done_.notify_all();
    toDo_.wait(lock, [&] { return stopping_ || wanted_ != held_; });
    if (stopping_) return;
  }
}

}  // namespace sound
