// One driving step of Roadmind without the event processing: extraction,
// recognition against 2048 neurons, and the move with the region view;
// and the same step with the network panel's update (its reading of the
// engine and the panel's pictures, texts and bars set from it).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <random>

#include "app/headless_view.h"
#include "app/network_panel.h"
#include "app/network_panel_model.h"
#include "app/trainer.h"

namespace {

// A view that hands every step to the panel, as the window does.
class PanelView : public roadmind::HeadlessView {
 public:
  roadmind::Trainer* trainer = nullptr;
  roadmind::NetworkPanelModel* model = nullptr;
  roadmind::NetworkPanel* panel = nullptr;
  void stepTaken() override {
    if (model == nullptr) return;
    model->readStep(trainer->state().featureVector);
    panel->showReading(model->reading());
  }
};

QApplication& application() {
  static int argc = 1;
  static char name[] = "roadmind_bench";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *app;
}

void drive(benchmark::State& state, bool withPanel) {
  roadmind::OculonBinding oculon;
  std::string error;
  const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  if (!oculon.open(folder, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  PanelView view;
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
  view.expert = true;  // every step is recognised, and eight neurons listed
  roadmind::NetworkPanelModel model(oculon);
  std::unique_ptr<roadmind::NetworkPanel> panel;
  if (withPanel) {
    application();
    panel = std::make_unique<roadmind::NetworkPanel>(nullptr);
    model.readNetwork(s.featureVector, true);
    panel->showHoldings(model.holdings());
    view.trainer = &trainer;
    view.model = &model;
    view.panel = panel.get();
  }
  for (auto _ : state) {
    s.carX = 400;
    s.carY = 80;
    trainer.nextMove();
  }
}

void BM_NextMove(benchmark::State& state) { drive(state, false); }
void BM_NextMoveWithPanel(benchmark::State& state) { drive(state, true); }
BENCHMARK(BM_NextMove)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_NextMoveWithPanel)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
