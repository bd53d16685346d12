// The cost of painting the whole on-screen piano: all 88 keys, outlines, fills and letters,
// rendered into an image as a full repaint of the window would.
#include <QApplication>
#include <QHash>
#include <QPixmap>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "keyboard/keyboard.h"

namespace {

void PaintAllKeys(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  Keyboard keyboard;
  keyboard.resize(width, 140);
  keyboard.Open();
  // Letters on the keys of the middle range, as after start-up.
  const QStringList keys = {"1", "q", "w", "3", "e", "4", "r", "t", "6", "y", "7", "u", "8",
                            "i", "o", "0", "p", "-", "[", "]", "a", "z", "s", "x", "d", "c",
                            "v", "g", "b", "h", "n", "m", "k", ",", "l", ".", ";", "/"};
  QHash<QString, int> map;
  for (int i = 0; i < keys.size(); ++i) map.insert(keys[i], 46 + i);
  keyboard.PaintAllKeys(map, keys, "Mid");
  keyboard.KeyPressed(40);

  for (auto _ : state) {
    QPixmap picture = keyboard.grab();
    benchmark::DoNotOptimize(picture);
  }
  state.SetLabel(std::to_string(width) + "x140");
}
BENCHMARK(PaintAllKeys)->Arg(1040)->Arg(2080)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
