// The cost of choosing an instrument on the note player with the system's SoundFont, each
// iteration choosing the next of the 128 instruments:
//   ChooseInstrument   what the window's thread spends in setInstrument for each click in
//                      the instrument lists, while a key press waits behind it;
//   InstrumentReady    from the choice until the instrument can sound: how long a note
//                      struck at once after the click waits for it (its samples read);
//   AllInstrumentsTwice  every instrument in turn, a note struck and let go on each, then
//                      all again: the resident memory once the font is loaded, after each
//                      round, and at rest once the last notes have died away (counters,
//                      in MB).
//                      Run it alone (--benchmark_filter): the players of the others leave
//                      their freed memory with the allocator.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sound/fluid_synth_note_player.h"

namespace {

constexpr int kRate = 44100;

std::unique_ptr<sound::FluidSynthNotePlayer> loadedPlayer(benchmark::State& state) {
  const auto places = sound::FluidSynthNotePlayer::soundFontPlaces();
  const auto font = std::find_if(places.begin(), places.end(),
                                 [](const std::string& p) { return std::filesystem::exists(p); });
  if (font == places.end()) {
    state.SkipWithError("no General MIDI SoundFont installed");
    return nullptr;
  }
  state.SetLabel(*font);
  auto player = sound::FluidSynthNotePlayer::offline({*font}, kRate);
  std::vector<float> left(64), right(64);
  player->render(left.data(), right.data(), 64);  // waits for the load
  return player;
}

// Renders seconds of sound, waiting first for the chosen instrument.
void play(sound::FluidSynthNotePlayer& player, double seconds) {
  static std::vector<float> left(4096), right(4096);
  int frames = static_cast<int>(seconds * kRate);
  do {
    const int block = std::min(frames, 4096);
    player.render(left.data(), right.data(), block);
    frames -= block;
  } while (frames > 0);
}

double residentMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return -1;
}

void ChooseInstrument(benchmark::State& state) {
  auto player = loadedPlayer(state);
  if (!player) return;
  int program = 0;
  for (auto _ : state) {
    player->setInstrument(program % 128 + 1);
    ++program;
  }
}
BENCHMARK(ChooseInstrument)->Unit(benchmark::kMicrosecond);

void InstrumentReady(benchmark::State& state) {
  auto player = loadedPlayer(state);
  if (!player) return;
  std::vector<double> waits;
  int program = 0;
  for (auto _ : state) {
    const auto chosen = std::chrono::steady_clock::now();
    player->setInstrument(program % 128 + 1);
    play(*player, 0);
    waits.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - chosen).count());
    ++program;
  }
  std::sort(waits.begin(), waits.end());
  const auto at = [&](double q) { return waits[static_cast<size_t>(q * static_cast<double>(waits.size() - 1))]; };
  state.counters["median_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = waits.back();
}
// Every instrument twice: the first time after the other 127, the second likewise.
BENCHMARK(InstrumentReady)->Iterations(256)->Unit(benchmark::kMillisecond);

void AllInstrumentsTwice(benchmark::State& state) {
  auto player = loadedPlayer(state);
  if (!player) return;
  state.counters["loaded_MB"] = residentMb();
  for (auto _ : state) {
    for (const char* round : {"first_round_MB", "second_round_MB"}) {
      for (int program = 1; program <= 128; ++program) {
        player->setInstrument(program);
        player->PlayNote(60, 100);
        play(*player, 0.2);
        player->PlayNote(60, 0);
        play(*player, 0.3);
      }
      state.counters[round] = residentMb();
    }
    // The last notes die away; the player lets go of their instruments within a second, and
    // two seconds later hands the memory back.
    play(*player, 5);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    state.counters["at_rest_MB"] = residentMb();
  }
}
BENCHMARK(AllInstrumentsTwice)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
