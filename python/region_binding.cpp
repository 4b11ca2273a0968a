// Region scans over an image: learning, recognition and the maps of the
// last scan.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arguments.h"
#include "arrays.h"
#include "batch_settings.h"
#include "bindings.h"
#include "engine_lock.h"
#include "image.h"
#include "region.h"

namespace py = pybind11;

namespace oculon::python {

namespace {

// Holds what is copied out of a recognition scan. The grid comes from the image record's aux1 and
// aux2 after the scan, and counters from the summary the library filled.
struct RegionScan {
  int result;
  int columns, rows;
  py::array_t<int32_t> counters;
};

// x0, y0, width, height of the scanned area: the whole image when None.
std::array<uint16_t, 4> areaFrom(py::handle area, const VXImage& image) {
  // None covers the image from its corner (0, 0). Otherwise there must be exactly four values,
  // each passed through word with its name for the error message.
  if (area.is_none()) return {0, 0, image.width, image.height};
  const auto values = area.cast<std::vector<long long>>();
  if (values.size() != 4)
    throw py::value_error("area must be (x0, y0, width, height), not " + std::to_string(values.size()) + " values");
  return {word(values[0], "area x0"), word(values[1], "area y0"), word(values[2], "area width"),
          word(values[3], "area height")};
}

std::array<uint16_t, 2> stepFrom(py::handle step) {
  const auto values = step.cast<std::vector<long long>>();
  if (values.size() != 2) throw py::value_error("step must be (x_step, y_step)");
  const uint16_t x = word(values[0], "x step"), y = word(values[1], "y step");
  // A step of 0 would leave the region in place, so both steps must be at least 1.
  if (x == 0 || y == 0) throw py::value_error("steps must be 1 or more");
  return {x, y};
}

Image& scannable(Image& image) {
  // An image with no pixel buffer is refused before the library is called.
  if (image.record().pixels == nullptr) throw py::value_error("the image holds no pixels");
  return image;
}

uint16_t learnRegion(Engine& engine, Image& image, py::handle regionGiven, py::handle stepGiven, py::handle areaGiven,
                     const BatchSettings& given) {
  // Every Python argument is converted and checked here, with the GIL held; nothing below touches
  // a Python object.
  VXRegion region = regionFrom(regionGiven);
  VXImage& record = scannable(image).record();
  const auto [x0, y0, w, h] = areaFrom(areaGiven, record);
  const auto [sx, sy] = stepFrom(stepGiven);
  // This is a copy because the library gets a writable pointer to the settings, and `given` is
  // const.
  LearnSettings settings = given.settings;
  // The GIL goes before the engine is taken, so a thread waiting for the engine blocks no other
  // Python thread.
  py::gil_scoped_release released;
  EngineHeld held(engine);
  // The value VX_LearnRegion returns is passed back unchanged as the committed count.
  const uint16_t committed = VX_LearnRegion(&record, &region, x0, y0, w, h, sx, sy, &settings.norm);
  // The scan's grid, positions a row in aux1 and rows in aux2, stays on the engine so result_map
  // and code_map can size their maps.
  engine.lastGrid = {record.aux1, record.aux2};
  return committed;
}

RegionScan recogniseRegion(Engine& engine, Image& image, py::handle regionGiven, py::handle stepGiven,
                           py::handle areaGiven, int matches) {
  // This is checked first, since the count goes into one byte of the summary.
  if (matches < 1 || matches > 5) throw py::value_error("matches must be 1 to 5, not " + std::to_string(matches));
  VXRegion region = regionFrom(regionGiven);
  VXImage& record = scannable(image).record();
  const auto [x0, y0, w, h] = areaFrom(areaGiven, record);
  const auto [sx, sy] = stepFrom(stepGiven);
  std::vector<int32_t> counters(256);
  uint16_t result;
  {
    py::gil_scoped_release released;
    // The summary is zeroed except for the number of matches. After the scan, 256 int32 counters
    // start at RECO_SUMMARY_COUNTERS and are copied out before the engine is let go.
    uint8_t summary[RECO_SUMMARY_BYTES] = {};
    summary[RECO_SUMMARY_MATCHES] = static_cast<uint8_t>(matches);
    EngineHeld held(engine);
    result = VX_RecoRegion(&record, &region, x0, y0, w, h, sx, sy, summary);
    engine.lastGrid = {record.aux1, record.aux2};
    std::memcpy(counters.data(), summary + RECO_SUMMARY_COUNTERS, 256 * sizeof(int32_t));
  }
  // The counters vector moves into a numpy array once the GIL is held again.
  return RegionScan{result, record.aux1, record.aux2, arrayOwning(std::move(counters), {256})};
}

// A new map image of the given size, or of the last scan's grid times
// `scale`; then `build` fills it.
template <typename Build>
std::unique_ptr<Image> buildMap(Engine& engine, py::handle width, py::handle height, int xScale, int yScale,
                                Build build) {
  ScanGrid grid;
  {
    // lastGrid is engine state that scans write, so it is read under the engine's call lock.
    EngineCall call(engine);
    grid = engine.lastGrid;
  }
  auto map = std::make_unique<Image>();
  VXImage& r = map->record();
  // Without a size, the map is grid times scale: a 40 x 30 grid with 4 x 4 blocks gives a 160 x
  // 120 map.
  const long long w = width.is_none() ? grid.columns * xScale : width.cast<long long>();
  const long long h = height.is_none() ? grid.rows * yScale : height.cast<long long>();
  // A zeroed grid, as release_scan leaves it, gives a size of 0 and is refused here unless a size
  // is given. Width is at most 65532 and height at most 65535.
  if (w < 1 || h < 1 || w > 0xFFFF - 3 || h > 0xFFFF)
    throw py::value_error("no map of " + std::to_string(w) + " x " + std::to_string(h) +
                          " pixels: give its size, or scan first");
  r.width = static_cast<uint16_t>(w);
  r.height = static_cast<uint16_t>(h);
  // build runs with the GIL released and the engine held, so it must touch only the record and
  // plain values.
  py::gil_scoped_release released;
  EngineHeld held(engine);
  build(r);
  // It is returned as a unique_ptr, so pybind11 takes ownership of the new Image.
  return map;
}

uint16_t mapType(const std::string& kind) {
  // Only these four names are accepted; anything else is a ValueError that lists them.
  if (kind == "status") return MAP_STATUS;
  if (kind == "distance") return MAP_DISTANCE;
  if (kind == "category") return MAP_CATEGORY;
  if (kind == "identifier") return MAP_IDENTIFIER;
  throw py::value_error("kind must be \"status\", \"distance\", \"category\" or \"identifier\", not \"" + kind + "\"");
}

}  // namespace

VXRegion regionFrom(py::handle region) {
  std::vector<long long> v;
  try {
    // Any element that is not an integer, or an object that is not a sequence, becomes a TypeError
    // naming the six fields.
    v = region.cast<std::vector<long long>>();
  } catch (const py::cast_error&) {
    throw py::type_error("region must be six integers: left, top, width, height, block_width, block_height");
  }
  if (v.size() != 6)
    throw py::value_error("region must be (left, top, width, height, block_width, block_height), not " +
                          std::to_string(v.size()) + " values");
  // Left and top alone take -32768 to 65535.
  for (int i : {0, 1})
    if (v[i] < -32768 || v[i] > 0xFFFF)
      throw py::value_error(std::string(i == 0 ? "left" : "top") + " must be -32768 to 65535, not " +
                            std::to_string(v[i]));
  VXRegion r{};
  // Masking keeps the low 16 bits, so negatives are stored in two's complement: -1 becomes 0xFFFF
  // and -32768 becomes 0x8000, and -1 and 65535 are stored alike.
  r.left = static_cast<uint16_t>(v[0] & 0xFFFF);
  r.top = static_cast<uint16_t>(v[1] & 0xFFFF);
  // The other four pass through word, which names the field in its error.
  r.width = word(v[2], "width");
  r.height = word(v[3], "height");
  r.blockWidth = word(v[4], "block_width");
  r.blockHeight = word(v[5], "block_height");
  return r;
}

void defineRegions(py::module_& m, EngineClass& engine) {
  // RegionScan is a plain value, with read-only attributes and pickling and no tie to the engine
  // that made it.
  py::class_<RegionScan>(m, "RegionScan",
                         "What a region scan's recognition found.\n\n"
                         "Attributes\n----------\n"
                         "result : int\n    The category (0 to 255) that was the best match at "
                         "most positions; 0 when positions without a match were the most.\n"
                         "columns : int\n    Positions a row.\n"
                         "rows : int\n    Rows of positions.\n"
                         "counters : numpy.ndarray\n    (256,) best matches counted per category.")
      .def_readonly("result", &RegionScan::result, "int: The category that was the best match at most positions.")
      .def_readonly("columns", &RegionScan::columns, "int: Positions a row.")
      .def_readonly("rows", &RegionScan::rows, "int: Rows of positions.")
      .def_readonly("counters", &RegionScan::counters, "numpy.ndarray: (256,) best matches counted per category.")
      .def("__repr__",
           [](const RegionScan& s) {
             return "<RegionScan: " + std::to_string(s.columns) + " x " + std::to_string(s.rows) +
                    " positions, result " + std::to_string(s.result) + ">";
           })
      .def(py::pickle(
          [](const RegionScan& s) { return py::make_tuple(s.result, s.columns, s.rows, s.counters); },
          [](const py::tuple& t) {
            if (t.size() != 4) throw py::value_error("not the state of a pickled RegionScan");
            return RegionScan{t[0].cast<int>(), t[1].cast<int>(), t[2].cast<int>(), t[3].cast<py::array_t<int32_t>>()};
          }));

  engine
      .def(
          "learn_region",
          [](Engine& self, Image& image, const RegionArgument& region, const StepArgument& step,
             const AreaArgument& area, const StrategyArgument& strategy, const std::string& norm, long long minField,
             long long maxField, long long a, long long b) {
            // batchSettings checks the strategy, norm, limits, a and b, and builds the settings
            // passed down.
            return learnRegion(self, image, region.object, step.object, area.object,
                               batchSettings(strategy.object, norm, minField, maxField, a, b));
          },
          py::arg("image"), py::arg("region"), py::arg("step"), py::arg("area") = py::none(), py::kw_only(),
          py::arg("strategy") = "supervised", py::arg("norm") = "l1", py::arg("min_field") = 0,
          py::arg("max_field") = 0, py::arg("a") = 0, py::arg("b") = 0,
          "Slides a region over an area of the image and teaches every position.\n\n"
          "Each position's grey feature vector is taught as :meth:`learn_vectors` teaches it; "
          "the supervised strategy needs a fixed category `a`.\n\n"
          "Parameters\n----------\n"
          "image : Image\n"
          "region : Region\n    Its size and blocks; its left and top are not used.\n"
          "step : tuple of int\n    (x_step, y_step), each at least 1.\n"
          "area : tuple of int, optional\n    (x0, y0, width, height); the whole image when "
          "None.\n"
          "strategy, norm, min_field, max_field, a, b\n    As for :meth:`learn_vectors`.\n\n"
          "Returns\n-------\nint\n    The committed count afterwards.")
      .def(
          "recognise_region",
          [](Engine& self, Image& image, const RegionArgument& region, const StepArgument& step,
             const AreaArgument& area,
             int matches) { return recogniseRegion(self, image, region.object, step.object, area.object, matches); },
          py::arg("image"), py::arg("region"), py::arg("step"), py::arg("area") = py::none(), py::arg("matches") = 5,
          "Slides a region over an area of the image and recognises every position.\n\n"
          ":meth:`result_map` and :meth:`code_map` then draw the scan.\n\n"
          "Parameters\n----------\n"
          "image : Image\n"
          "region : Region\n    Its size and blocks.\n"
          "step : tuple of int\n    (x_step, y_step), each at least 1.\n"
          "area : tuple of int, optional\n    (x0, y0, width, height); the whole image when "
          "None.\n"
          "matches : int\n    Best matches kept for each position, 1 to 5.\n\n"
          "Returns\n-------\nRegionScan")
      .def(
          "result_map",
          [](Engine& self, const std::string& kind, const OptionalSizeArgument& width,
             const OptionalSizeArgument& height, long long scale) {
            // Both the kind and the scale are checked before the map is built.
            const uint16_t type = mapType(kind);
            const uint16_t s = word(scale, "scale");
            // A scale of 1 x 1 gives one pixel a position when the size is taken from the grid.
            return buildMap(self, width.object, height.object, 1, 1, [&](VXImage& r) {
              // The distance scale reaches VX_BuildTransform through the new map record's aux1; 0
              // gives the unscaled mapping the docstring describes.
              r.aux1 = s;
              VX_BuildTransform(type, &r);
            });
          },
          py::arg("kind"), py::arg("width") = py::none(), py::arg("height") = py::none(), py::arg("scale") = 0,
          "A grey map of the last scan, one pixel a position.\n\n"
          "Parameters\n----------\n"
          "kind : {\"status\", \"distance\", \"category\", \"identifier\"}\n    \"status\": 0, 1 "
          "or 2.  \"distance\": scaled by `scale`, 255 at or beyond it and without a match; "
          "without a scale d/16 up to 255, d/64 + 16 above.  \"category\", \"identifier\": the "
          "low 8 bits, 0 without a match.\n"
          "width, height : int, optional\n    The map's size; the scan's grid when None.\n"
          "scale : int\n    The distance that maps to 255.\n\n"
          "Returns\n-------\nImage")
      .def(
          "code_map",
          [](Engine& self, long long blockWidth, long long blockHeight, const OptionalSizeArgument& width,
             const OptionalSizeArgument& height) {
            const uint16_t bw = word(blockWidth, "block_width"), bh = word(blockHeight, "block_height");
            // Both block sides must be at least 1, since they also multiply the grid when the size
            // is left to default.
            if (bw == 0 || bh == 0) throw py::value_error("blocks must be at least 1 x 1");
            // The block size scales the default map size, one block a position.
            return buildMap(self, width.object, height.object, bw, bh,
                            [&](VXImage& r) { VX_BuildCodeTransform(&r, bw, bh); });
          },
          py::arg("block_width"), py::arg("block_height"), py::arg("width") = py::none(),
          py::arg("height") = py::none(),
          "Paints the prototype that best matched each position of the last scan.\n\n"
          "Block by block, the components of the best-matching neuron.\n\n"
          "Parameters\n----------\n"
          "block_width, block_height : int\n    The block painted for one component.\n"
          "width, height : int, optional\n    The map's size; the scan's grid times the block "
          "when None.\n\n"
          "Returns\n-------\nImage")
      .def(
          "release_scan",
          [](Engine& self) {
            // Under the engine's call lock, the library's scan buffer is freed and lastGrid is
            // cleared. So a later map without a size is refused instead of using a grid that no
            // longer exists.
            EngineCall call(self);
            VX_Close();
            self.lastGrid = {};
          },
          "Frees the last scan's buffer.");
}

}  // namespace oculon::python
