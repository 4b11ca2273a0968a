// This library against earlier releases of it, in one process: every
// library is loaded side by side (each binding its own symbols first), the
// same stores are written into each, and each row's rounds alternate
// between them so that all see the same drift of the machine's speed.
//
//   release_matrix --library now=PATH --library 1.0=PATH [--library ...]
//                  [--rounds N] [--threads 1,2] [--quick]
//
// Rows: stores (random prototypes with narrow and with wide fields, a
// Fashion-MNIST chip, the 30-chip Fashion-MNIST cascade, the demonstration
// road's region store) x calls (NX_RecoVector, NX_RecoVectors,
// VX_RecoRegion) x modes (radial basis, nearest neighbour) x threads.
// Single calls never split over threads: they get one row, with one
// thread.  Each row prints every library's median time and the first
// library's speed against each other one (its time / the first's), marked
// "MISSED" where it is below 0.95 against any of them.  A library that
// lacks an entry point a row needs (chains before 1.1) shows "-".
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "oculon.h"
#include "testing/real_data.h"

namespace {

// The entry points a row calls, bound in one loaded library.
struct Library {
  std::string name;
  void* handle = nullptr;
  decltype(&NX_Init) init = nullptr;
  decltype(&NX_Read) read = nullptr;
  decltype(&NX_Write) write = nullptr;
  decltype(&NX_RecoVector) recoVector = nullptr;
  decltype(&NX_RecoVectors) recoVectors = nullptr;
  decltype(&NX_WriteNeuron) writeNeuron = nullptr;
  decltype(&VX_RecoRegion) recoRegion = nullptr;
  decltype(&VX_Close) close = nullptr;
  decltype(&NX_CreateEngine) createEngine = nullptr;  // 1.1 on
  decltype(&NX_SelectEngine) selectEngine = nullptr;
  decltype(&NX_DestroyEngine) destroyEngine = nullptr;
  OculonEngine* chain = nullptr;  // the engine of the stores of more than a chip

  template <typename F>
  void bind(F& f, const char* symbol) {
    f = reinterpret_cast<F>(dlsym(handle, symbol));
  }
  bool load(const std::string& path) {
    // Its own definitions first: this program also links a library of the
    // same name, whose symbols must not stand in for the loaded one's.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (handle == nullptr) {
      std::fprintf(stderr, "release_matrix: %s\n", dlerror());
      return false;
    }
    bind(init, "NX_Init");
    bind(read, "NX_Read");
    bind(write, "NX_Write");
    bind(recoVector, "NX_RecoVector");
    bind(recoVectors, "NX_RecoVectors");
    bind(writeNeuron, "NX_WriteNeuron");
    bind(recoRegion, "VX_RecoRegion");
    bind(close, "VX_Close");
    bind(createEngine, "NX_CreateEngine");
    bind(selectEngine, "NX_SelectEngine");
    bind(destroyEngine, "NX_DestroyEngine");
    return init && read && write && recoVector && recoVectors && writeNeuron && recoRegion && close;
  }
  bool chains() const { return createEngine && selectEngine && destroyEngine; }
};

// A store and what is recognised against it.
struct Store {
  std::string name;
  int chips = 1;
  std::vector<NeuronRecord> neurons;
  std::vector<uint16_t> views;  // 256 components a view
  VXImage picture{};
  VXRegion region{};
  int step = 4;
};

// The neurons the linked library's process engine holds.
std::vector<NeuronRecord> heldNeurons() {
  std::vector<NeuronRecord> out(NX_Read(REG_COMMITTED));
  for (size_t n = 0; n < out.size(); ++n) NX_ReadNeuron(static_cast<uint16_t>(n), &out[n].context);
  return out;
}

std::vector<uint16_t> randomVectors(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint16_t> v(count * 256);
  for (auto& c : v) c = static_cast<uint16_t>(rng() & 0xFF);
  return v;
}

// A grey picture of slow waves with a little noise, dark and bright in
// places: where the waves are near the middle every wide-field neuron of a
// random store fires, where they are dark or bright none does.
VXImage smoothPicture(int width, int height) {
  VXImage image{};
  image.width = static_cast<uint16_t>(width);
  image.height = static_cast<uint16_t>(height);
  image.bytesPerPixel = 3;
  VX_CreateImage(&image);
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0, 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double v = x * 255.0 / width + 20 * std::sin(y / 40.0) + noise(rng);
      const auto b = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
      for (int c = 0; c < 3; ++c) image.pixels[y * image.stride + 3 * x + c] = b;
    }
  return image;
}

std::vector<uint16_t> pictureViews(const VXImage& image, const VXRegion& shape, size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint16_t> out(count * 256);
  for (size_t i = 0; i < count; ++i) {
    VXRegion r = shape;
    r.left = static_cast<uint16_t>(rng() % (image.width - shape.width));
    r.top = static_cast<uint16_t>(rng() % (image.height - shape.height));
    VX_GreySubsample(&image, &r, out.data() + i * 256);
  }
  return out;
}

// Random prototypes learnt one lesson each with the given maximum field,
// so that each field is the distance to the nearest one before it.
std::vector<NeuronRecord> learntRandomStore(uint16_t maxField) {
  NX_Init();
  NX_Write(REG_MAX_INFLUENCE_FIELD, maxField);
  const auto prototypes = randomVectors(2048, 42);
  for (int n = 0; n < 2048; ++n) {
    NX_RecoVector(prototypes.data() + n * 256, 256);
    NX_Write(REG_CATEGORY, static_cast<uint16_t>(1 + n % 100));
  }
  return heldNeurons();
}

// Fashion-MNIST test pictures side by side, each centred in a 32 x 32 tile
// as the views are made: `across` x `across` tiles.
VXImage fashionMosaic(const oculon::testing::IdxData& pictures, int across) {
  VXImage image{};
  image.width = image.height = static_cast<uint16_t>(32 * across);
  VX_CreateImage(&image);
  for (int t = 0; t < across * across; ++t) {
    const uint8_t* p = pictures.bytes.data() + static_cast<size_t>(t) * 784;
    const int x0 = 32 * (t % across) + 2, y0 = 32 * (t / across) + 2;
    for (int y = 0; y < 28; ++y)
      for (int x = 0; x < 28; ++x) image.pixels[(y0 + y) * image.stride + x0 + x] = p[28 * y + x];
  }
  return image;
}

std::vector<Store> makeStores(bool quick) {
  std::vector<Store> stores;
  const size_t viewCount = quick ? 500 : 2000;
  {
    Store s;
    s.name = "random, narrow fields";
    s.neurons = learntRandomStore(0x4000);
    s.views = randomVectors(viewCount, 5);
    s.picture = smoothPicture(quick ? 400 : 800, quick ? 300 : 600);
    s.region = VXRegion{0, 0, 0, 48, 48, 3, 3};
    stores.push_back(std::move(s));
  }
  {
    Store s;
    s.name = "random, wide fields";
    s.neurons = learntRandomStore(0x8000);
    s.picture = smoothPicture(quick ? 400 : 800, quick ? 300 : 600);
    s.region = VXRegion{0, 0, 0, 48, 48, 3, 3};
    s.views = pictureViews(s.picture, s.region, viewCount, 6);
    stores.push_back(std::move(s));
  }
  const auto set = oculon::testing::loadFashionMnist();
  const auto testPictures =
      oculon::testing::readIdx(std::string(oculon::testing::kFashionMnistFolder) + "/t10k-images-idx3-ubyte.gz");
  if (set && testPictures) {
    Store chip;
    chip.name = "Fashion-MNIST, one chip";
    NX_Init();
    std::vector<VectorRecord> records(3 * 2048);
    for (size_t i = 0; i < records.size(); ++i) {
      std::copy_n(set->train.data() + i * 256, 256, records[i].components);
      records[i].teachCategory = static_cast<uint16_t>(set->trainLabels[i] + 1);
    }
    LearnSettings settings{0, 0, 0, STRATEGY_SUPERVISED, 0, 0};
    NX_LearnVectors(reinterpret_cast<uint16_t*>(records.data()), static_cast<uint16_t>(records.size()),
                    reinterpret_cast<uint16_t*>(&settings));
    chip.neurons = heldNeurons();
    chip.views.assign(set->test.begin(), set->test.begin() + static_cast<long>(viewCount * 256));
    chip.picture = fashionMosaic(*testPictures, quick ? 6 : 12);
    chip.region = VXRegion{0, 0, 0, 32, 32, 2, 2};
    stores.push_back(std::move(chip));

    Store cascade;
    cascade.name = "Fashion-MNIST, 30 chips";
    cascade.chips = 30;
    const size_t stored = quick ? 20000 : 60000;
    cascade.neurons.resize(stored);
    for (size_t n = 0; n < stored; ++n) {
      NeuronRecord& r = cascade.neurons[n];
      r.context = 1;
      std::copy_n(set->train.data() + n * 256, 256, r.components);
      r.influenceField = 0x4000;
      r.category = static_cast<uint16_t>(set->trainLabels[n] + 1);
    }
    cascade.views.assign(set->test.begin(), set->test.begin() + static_cast<long>(viewCount / 2 * 256));
    cascade.picture = fashionMosaic(*testPictures, quick ? 3 : 6);
    cascade.region = VXRegion{0, 0, 0, 32, 32, 2, 2};
    stores.push_back(std::move(cascade));
  } else {
    std::fprintf(stderr, "release_matrix: dataset-fashion-mnist is not installed; its rows are left out\n");
  }
  VXImage road{};
  // The decoder returns the file's colour space (3 for the road), 1 when it fails.
  if (JPEGFileToVX(OCULON_DEMO_ROAD, &road) != 1) {
    Store s;
    s.name = "road, its region store";
    NX_Init();
    oculon::testing::teachRoadHalves(road);
    s.neurons = heldNeurons();
    s.views = oculon::testing::roadViews(road, viewCount, 9);
    s.picture = road;
    s.region = VXRegion{0, 0, 0, 48, 48, 3, 3};
    stores.push_back(std::move(s));
  } else {
    std::fprintf(stderr, "release_matrix: %s is not there; the road's rows are left out\n", OCULON_DEMO_ROAD);
  }
  return stores;
}

// Makes the library's engine hold the store; false when it cannot (a
// chain in a library without engines).
bool holdStore(Library& lib, const Store& s) {
  if (lib.chain != nullptr) {
    lib.selectEngine(nullptr);
    lib.destroyEngine(lib.chain);
    lib.chain = nullptr;
  }
  if (s.chips > 1) {
    if (!lib.chains()) return false;
    lib.chain = lib.createEngine(static_cast<uint16_t>(s.chips));
    if (lib.chain == nullptr) return false;
    lib.selectEngine(lib.chain);
  }
  lib.init();
  for (size_t n = 0; n < s.neurons.size(); ++n) lib.writeNeuron(static_cast<uint16_t>(n), &s.neurons[n].context);
  return true;
}

enum class Call { Single, Batch, Scan };
const char* callName(Call c) {
  return c == Call::Single ? "NX_RecoVector" : c == Call::Batch ? "NX_RecoVectors" : "VX_RecoRegion";
}

// One measurement: the call over the store's views or picture; seconds.
double measure(Library& lib, Store& s, Call call, std::vector<VectorRecord>& records, std::vector<uint8_t>& summary) {
  const auto start = std::chrono::steady_clock::now();
  switch (call) {
    case Call::Single:
      for (size_t i = 0; i < s.views.size() / 256; ++i) lib.recoVector(s.views.data() + i * 256, 256);
      break;
    case Call::Batch:
      lib.recoVectors(reinterpret_cast<uint16_t*>(records.data()), static_cast<uint16_t>(records.size()),
                      summary.data());
      break;
    case Call::Scan:
      lib.recoRegion(&s.picture, &s.region, 0, 0, s.picture.width, s.picture.height, static_cast<uint16_t>(s.step),
                     static_cast<uint16_t>(s.step), summary.data());
      break;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string show(double seconds) {
  char text[32];
  if (seconds <= 0) return "-";
  if (seconds >= 1) std::snprintf(text, sizeof text, "%.2f s", seconds);
  else if (seconds >= 1e-3) std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  else std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Library> libraries;
  int rounds = 7;
  bool quick = false;
  std::string only;  // rows whose store, call and mode hold this text
  std::vector<int> threadCounts{1, 2};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--library" && i + 1 < argc) {
      const std::string named = argv[++i];  // NAME=PATH
      const size_t eq = named.find('=');
      Library lib;
      lib.name = named.substr(0, eq);
      if (eq == std::string::npos || !lib.load(named.substr(eq + 1))) return 2;
      libraries.push_back(std::move(lib));
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--threads" && i + 1 < argc) {
      threadCounts.clear();
      for (const char* p = argv[++i]; *p != '\0'; ++p)
        if (*p >= '1' && *p <= '9') threadCounts.push_back(*p - '0');
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--quick") {
      quick = true;
    } else {
      std::fprintf(
          stderr,
          "usage: release_matrix --library NAME=PATH... [--rounds N] [--threads 1,2] [--only TEXT] [--quick]\n");
      return 2;
    }
  }
  if (libraries.size() < 2) {
    std::fprintf(stderr, "release_matrix: give this library and at least one to compare with\n");
    return 2;
  }
  std::vector<Store> stores = makeStores(quick);

  std::printf("%-26s %-15s %-5s %3s", "store", "call", "mode", "thr");
  for (const Library& lib : libraries) std::printf(" %10s", lib.name.c_str());
  for (size_t l = 1; l < libraries.size(); ++l) std::printf(" %9s", ("vs " + libraries[l].name).c_str());
  std::printf("\n");
  int slower = 0;
  for (Store& s : stores) {
    std::vector<bool> holds;
    for (Library& lib : libraries) holds.push_back(holdStore(lib, s));
    std::vector<VectorRecord> records(s.views.size() / 256);
    std::vector<uint8_t> summary(RECO_SUMMARY_BYTES, 0);
    summary[RECO_SUMMARY_MATCHES] = 1;
    for (Call call : {Call::Single, Call::Batch, Call::Scan})
      for (bool knn : {false, true})
        for (int threads : threadCounts) {
          if (call == Call::Single && threads != 1) continue;
          const std::string row = s.name + " " + callName(call) + " " + (knn ? "knn" : "rbf");
          if (row.find(only) == std::string::npos) continue;
          setenv("OCULON_THREADS", std::to_string(threads).c_str(), 1);
          std::vector<std::vector<double>> times(libraries.size());
          for (int r = 0; r < rounds; ++r)
            for (size_t k = 0; k < libraries.size(); ++k) {
              // Every other round in the other order.
              const size_t l = r % 2 == 0 ? k : libraries.size() - 1 - k;
              if (!holds[l]) continue;
              Library& lib = libraries[l];
              if (lib.chain != nullptr) lib.selectEngine(lib.chain);
              lib.write(REG_STATUS, knn ? STATUS_KNN : 0);
              for (size_t i = 0; i < records.size(); ++i)
                std::copy_n(s.views.data() + i * 256, 256, records[i].components);
              times[l].push_back(measure(lib, s, call, records, summary));
            }
          std::printf("%-26s %-15s %-5s %3d", s.name.c_str(), callName(call), knn ? "knn" : "rbf",
                      call == Call::Single ? 1 : threads);
          std::vector<double> medians;
          for (size_t l = 0; l < libraries.size(); ++l) {
            medians.push_back(median(times[l]));
            std::printf(" %10s", show(medians[l]).c_str());
          }
          std::string missed;
          for (size_t l = 1; l < libraries.size(); ++l) {
            if (medians[l] <= 0 || medians[0] <= 0) {
              std::printf(" %9s", "-");
              continue;
            }
            const double speed = medians[l] / medians[0];
            std::printf(" %8.2fx", speed);
            if (speed < 0.95) missed += (missed.empty() ? "" : ", ") + libraries[l].name;
          }
          slower += !missed.empty();
          std::printf("%s\n", missed.empty() ? "" : ("  MISSED (below 0.95 x " + missed + ")").c_str());
          std::fflush(stdout);
        }
  }
  unsetenv("OCULON_THREADS");
  std::printf("%d row%s slower than 0.95 x the library it is compared with\n", slower, slower == 1 ? "" : "s");
  return 0;
}
