// One driving step of Roadmind without the event processing: extraction,
// recognition against 2048 neurons, and the move with the region view.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "app/headless_view.h"
#include "app/trainer.h"

namespace {

void BM_NextMove(benchmark::State& state) {
  roadmind::OculonBinding oculon;
  std::string error;
  const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  if (!oculon.open(folder, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  roadmind::HeadlessView view;
  // A grey ring road on the green picture.
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const int d = (x - 400) * (x - 400) + (y - 300) * (y - 300);
      if (d > 190 * 190 && d < 250 * 250) {
        uint8_t* p = view.roadPixel(x, y);
        p[0] = p[1] = p[2] = 192;
      }
    }
  roadmind::Trainer trainer(oculon, view);
  trainer.start(nullptr);
  // 2048 lessons' worth of neurons: random views, all committed.
  std::mt19937 rng(3);
  auto& s = trainer.state();
  while (oculon.NX_Read(REG_COMMITTED) < 2048) {
    for (auto& c : s.featureVector) c = static_cast<uint16_t>(rng() & 0xFF);
    trainer.learn(static_cast<uint16_t>(1 + rng() % 360));
  }
  view.expert = true;  // every step is recognised
  for (auto _ : state) {
    s.carX = 400;
    s.carY = 80;
    trainer.nextMove();
  }
}
BENCHMARK(BM_NextMove)->Unit(benchmark::kMicrosecond);

}  // namespace
