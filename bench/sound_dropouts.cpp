// Plays a held drawbar-organ chord (C3 E3 G3, instrument 17) through the note player and its
// own stream to the sound server, with the stream latency given, for the measurement script
// bench/sound_dropouts.sh, which records the sink's monitor meanwhile.
//
//   sound_dropouts <latency ms> <seconds held> [SoundFont]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "sound/fluid_synth_note_player.h"
#include "sound/pulse_audio_output.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <latency ms> <seconds held> [SoundFont]\n", argv[0]);
    return 2;
  }
  const int latencyUs = static_cast<int>(std::atof(argv[1]) * 1000);
  const double seconds = std::atof(argv[2]);
  std::vector<std::string> fonts = argc > 3 ? std::vector<std::string>{argv[3]}
                                            : sound::FluidSynthNotePlayer::soundFontPlaces();
  bool opened = false;
  sound::FluidSynthNotePlayer player(
      fonts, 44100, [&](int rate, sound::AudioOutput::Render render, sound::AudioOutput::Lost lost) {
        auto output = sound::PulseAudioOutput::open("sound_dropouts", rate, latencyUs, std::move(render),
                                                       std::move(lost));
        if (output) {
          output->lock();
          opened = output->connected();
          output->unlock();
        }
        return std::unique_ptr<sound::AudioOutput>(std::move(output));
      });
  player.setInstrument(17);
  player.PlayNote(48, 127);
  if (!opened) {
    std::fprintf(stderr, "no sound server\n");
    return 1;
  }
  player.PlayNote(52, 127);
  player.PlayNote(55, 127);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  for (int note : {48, 52, 55}) player.PlayNote(note, 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  return 0;
}
