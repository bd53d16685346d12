// The cost of choosing an instrument on the note player with the system's SoundFont: what
// the window's thread spends in setInstrument for each click in the instrument lists, while
// a key press waits behind it. Each iteration chooses the next of the 128 instruments.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "sound/fluid_synth_note_player.h"

namespace {

void ChooseInstrument(benchmark::State& state) {
  const auto places = sound::FluidSynthNotePlayer::soundFontPlaces();
  const auto font = std::find_if(places.begin(), places.end(),
                                 [](const std::string& p) { return std::filesystem::exists(p); });
  if (font == places.end()) {
    state.SkipWithError("no General MIDI SoundFont installed");
    return;
  }
  auto player = sound::FluidSynthNotePlayer::offline({*font}, 44100);
  std::vector<float> left(64), right(64);
  player->render(left.data(), right.data(), 64);  // waits for the load
  int program = 0;
  for (auto _ : state) {
    player->setInstrument(program % 128 + 1);
    ++program;
  }
  state.SetLabel(*font);
}
BENCHMARK(ChooseInstrument)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
