// Both sides of a differential run, step by step: each operation executed
// through the library and the reference, and their answers compared.
#include "sequence_runner.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "chain_file.h"
#include "comparison.h"
#include "coverage_tally.h"
#include "engine_scope.h"
#include "oculon.h"
#include "reference/reference_library.h"
#include "scratch_files.h"

namespace oculon::differential {

namespace layout = reference::layout;
using reference::ReferenceChip;
using reference::ReferenceLibrary;

namespace {

// Registers read after every operation.  Register 4 (takes a best match in
// normal mode, steps the pointer in save-and-restore mode) and, in
// save-and-restore mode, register 1 (steps the component index) are read
// only as operations.
const uint16_t kSweptRegisters[] = {0,  1,  2,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,  16,     17,    18,
                                    19, 20, 21, 22, 23, 27, 28, 29, 30, 31, 32, 63, 64, 65, 255, 0x7FFF, 0xFFFF};

class Run {
 public:
  // `ref` is put back into its load state, with the engine's chip count:
  // all zero, engine not present.
  Run(const std::string& scratchFile, CoverageTally& tally, ReferenceLibrary& ref, const EngineSetup& engine)
      : scratchFile_(scratchFile), tally_(tally), ref_(&ref), engine_(engine) {
    std::destroy_at(ref_);
    std::construct_at(ref_, engine.chips);
  }

  std::optional<Mismatch> prelude();
  std::optional<Mismatch> step(const Operation& op, size_t index);
  std::optional<Mismatch> closingCheck(size_t index);

 private:
  void execute(const Operation& op, Comparison& check);
  void sweep(Comparison& check);
  void readNeuron(uint16_t index, Comparison& check, const std::string& what);
  void load(const Operation& op, Comparison& check);
  void recogniseVectors(const Operation& op, Comparison& check);
  bool servedInBlocks(const Operation& op);
  bool boundsMayServe(const Operation& op);
  void scanRegion(const Operation& op, Comparison& check);
  void compareScanViews(const Operation& op, Comparison& check);
  void reached(const std::string& corner) { tally_.reached(corner); }
  int neurons() const { return ref_->chip().neuronCount(); }

  const std::string& scratchFile_;
  CoverageTally& tally_;
  ReferenceLibrary* ref_;
  EngineSetup engine_;
  std::vector<uint8_t> lastSaved_;
  // What the last load did, for the corners.
  size_t lastLoadLength_ = 0;
  uint16_t lastLoaded_ = 0;
  bool lastLoadRefused_ = false;
  uint16_t committedBefore_ = 0;
  bool boundsBefore_ = false;
  bool presentBefore_ = false;
  // The library's scan buffer as the scan rules make it: the records of the
  // last scan, recognised or taught by the reference, and its grid.
  std::vector<uint16_t> scanRecords_;
  uint16_t gridWidth_ = 0, gridHeight_ = 0;
};

std::optional<Mismatch> Run::prelude() {
  Comparison check(Mismatch::kPrelude);
  check.value("NX_EngineChips", engine_.chips, ::NX_EngineChips());
  if (engine_.fromLoadState) {
    // Nothing to pin: a made engine starts as the reference does.
    std::vector<uint8_t> r(layout::kProjectRecordBytes, 0xAA), l(layout::kProjectRecordBytes, 0x55);
    ref_->NX_ReadProject(r.data());
    ::NX_ReadProject(l.data());
    check.values("project byte", r, l);
    sweep(check);
    return check.take();
  }
  check.value("NX_Init", ref_->NX_Init(), ::NX_Init());
  check.value("NX_Write(28, 0)", static_cast<uint32_t>(ref_->NX_Write(28, 0)),
              static_cast<uint32_t>(::NX_Write(28, 0)));
  check.value("NX_Write(31, 0)", static_cast<uint32_t>(ref_->NX_Write(31, 0)),
              static_cast<uint32_t>(::NX_Write(31, 0)));
  const std::vector<uint8_t> zeros(layout::kProjectRecordBytes, 0);
  ref_->NX_WriteProject(zeros.data());
  ::NX_WriteProject(zeros.data());
  ::VX_Close();  // the scan buffer, empty on the model's side
  // A vector on the empty store empties the firing list and leaves the last
  // distance, category and identifier at 0xFFFF.
  const uint16_t vector[2] = {0, 0};
  check.value("NX_RecoVector", ref_->NX_RecoVector(vector, 2), ::NX_RecoVector(vector, 2));
  sweep(check);
  return check.take();
}

std::optional<Mismatch> Run::step(const Operation& op, size_t index) {
  Comparison check(index);
  committedBefore_ = ref_->chip().read(REG_COMMITTED);
  presentBefore_ = ref_->chip().present();
  boundsBefore_ = boundsMayServe(op);
  execute(op, check);
  sweep(check);
  if (!check.failed())
    tally_.step(op, *ref_, engine_,
                StepFacts{committedBefore_, presentBefore_, boundsBefore_, lastLoadLength_, lastLoaded_,
                          lastLoadRefused_, scanRecords_});
  return check.take();
}

void Run::sweep(Comparison& check) {
  const bool saveRestore = ref_->chip().saveRestoreMode();
  for (uint16_t reg : kSweptRegisters) {
    if (reg == REG_COMPONENT && saveRestore) continue;
    check.value("register " + std::to_string(reg) + (saveRestore ? " (save-and-restore mode)" : ""), ref_->NX_Read(reg),
                ::NX_Read(reg));
    // A different status would make the next reads mean different things.
    if (check.failed()) return;
  }
}

void Run::readNeuron(uint16_t index, Comparison& check, const std::string& what) {
  std::vector<uint16_t> r(layout::kNeuronRecordWords, 0xAAAA), l(layout::kNeuronRecordWords, 0x5555);
  check.value(what + " result", static_cast<uint32_t>(ref_->NX_ReadNeuron(index, r.data())),
              static_cast<uint32_t>(::NX_ReadNeuron(index, l.data())));
  check.values(what + " record word", r, l);
}

void Run::execute(const Operation& op, Comparison& check) {
  switch (op.kind) {
    case Kind::Write:
      check.value("result", static_cast<uint32_t>(ref_->NX_Write(op.reg, op.value)),
                  static_cast<uint32_t>(::NX_Write(op.reg, op.value)));
      return;

    case Kind::Read: {
      std::vector<uint16_t> r, l;
      for (uint32_t i = 0; i < op.repeat; ++i) {
        r.push_back(ref_->NX_Read(op.reg));
        l.push_back(::NX_Read(op.reg));
      }
      check.values("read", r, l);
      return;
    }

    case Kind::ComponentBurst:
      for (uint16_t i = 0; i < op.count; ++i) {
        const uint16_t v = op.words[i % op.words.size()];
        check.value("result of write " + std::to_string(i), static_cast<uint32_t>(ref_->NX_Write(REG_COMPONENT, v)),
                    static_cast<uint32_t>(::NX_Write(REG_COMPONENT, v)));
      }
      return;

    case Kind::RecoVector:
      check.value("result", ref_->NX_RecoVector(op.words.data(), op.count), ::NX_RecoVector(op.words.data(), op.count));
      return;

    case Kind::Lesson:
      check.value("NX_RecoVector result", ref_->NX_RecoVector(op.words.data(), 256),
                  ::NX_RecoVector(op.words.data(), 256));
      check.value("NX_Write(4) result", static_cast<uint32_t>(ref_->NX_Write(REG_CATEGORY, op.value)),
                  static_cast<uint32_t>(::NX_Write(REG_CATEGORY, op.value)));
      check.value("NX_Read(15)", ref_->NX_Read(REG_COMMITTED), ::NX_Read(REG_COMMITTED));
      return;

    case Kind::Init: check.value("result", ref_->NX_Init(), ::NX_Init()); return;

    case Kind::ReadNeuron: readNeuron(op.reg, check, "NX_ReadNeuron"); return;

    case Kind::WriteNeuron:
      check.value("result", static_cast<uint32_t>(ref_->NX_WriteNeuron(op.reg, op.words.data())),
                  static_cast<uint32_t>(::NX_WriteNeuron(op.reg, op.words.data())));
      return;

    case Kind::ReadNeurons:
      for (uint32_t i = 0; i < op.repeat && !check.failed(); ++i)
        readNeuron(static_cast<uint16_t>(i), check, "NX_ReadNeuron(" + std::to_string(i) + ")");
      return;

    case Kind::InitProject:
      ref_->NX_InitProject();
      ::NX_InitProject();
      return;

    case Kind::ReadProject: {
      std::vector<uint8_t> r(layout::kProjectRecordBytes, 0xAA), l(layout::kProjectRecordBytes, 0x55);
      ref_->NX_ReadProject(r.data());
      ::NX_ReadProject(l.data());
      check.values("project byte", r, l);
      return;
    }

    case Kind::WriteProject:
      ref_->NX_WriteProject(op.bytes.data());
      ::NX_WriteProject(op.bytes.data());
      return;

    case Kind::Save: {
      const uint16_t library = ::NX_SaveBRN(scratchFile_.c_str());
      const std::vector<uint8_t> written = oculon::testing::readBytes(scratchFile_);
      reference::SavedKnowledge saved = ref_->NX_SaveBRN();
      check.value("result", saved.result, library);
      check.file(saved.bytes, written);
      lastSaved_ = std::move(saved.bytes);
      return;
    }

    case Kind::SaveUncreatable: {
      const std::string path = scratchFile_ + ".missing-folder/knowledge.brn";
      check.value("result", 0, ::NX_SaveBRN(path.c_str()));
      const char* reason = ::NX_LastFileError();
      check.fact("NX_LastFileError", *reason != '\0', "the reason", "an empty text");
      return;
    }

    case Kind::Load: load(op, check); return;

    case Kind::LoadMissing: {
      const std::string path = scratchFile_ + ".missing";
      check.value("result", 0, ::NX_LoadBRN(path.c_str()));
      const char* reason = ::NX_LastFileError();
      check.fact("NX_LastFileError", *reason != '\0', "the reason", "an empty text");
      return;
    }

    case Kind::LearnVectors: {
      std::vector<uint16_t> rWords = op.words, lWords = op.words;
      std::array<uint16_t, 6> rSettings = op.settings, lSettings = op.settings;
      check.value("result", ref_->NX_LearnVectors(rWords.data(), op.count, rSettings.data()),
                  ::NX_LearnVectors(lWords.data(), op.count, lSettings.data()));
      check.values("record word", rWords, lWords);
      check.values("settings word", std::vector<uint16_t>(rSettings.begin(), rSettings.end()),
                   std::vector<uint16_t>(lSettings.begin(), lSettings.end()));
      return;
    }

    case Kind::RecoVectors: recogniseVectors(op, check); return;

    case Kind::RecoRegion:
    case Kind::LearnRegion: scanRegion(op, check); return;

    case Kind::CloseScan:
      ::VX_Close();
      scanRecords_.clear();
      gridWidth_ = gridHeight_ = 0;
      return;
  }
}

// Whether the library may recognise this operation's whole vectors with
// lower bounds of their distances (which it must do exactly as the register
// path does): a store of 64 committed neurons or more whose components all
// fit 8 bits, in normal mode, for an operation that
// broadcasts whole vectors.  (The library also rests the bounds after
// vectors they prune badly.)
bool Run::boundsMayServe(const Operation& op) {
  const bool broadcasts = op.kind == Kind::RecoVector || op.kind == Kind::Lesson || op.kind == Kind::RecoVectors ||
                          op.kind == Kind::RecoRegion;
  ReferenceChip& chip = ref_->chip();
  const uint16_t committed = chip.read(REG_COMMITTED);
  if (!broadcasts || committed < 64 || !chip.present() || chip.saveRestoreMode()) return false;
  for (int k = 0; k < reference::kComponentCount; ++k)
    for (int n = 0; n < committed; ++n)
      if (chip.component(n, k) > 255) return false;
  return true;
}

// Whether the library may serve records of this call in blocks beside its
// registers (which it must do exactly as the register sequence does): a
// vector can start, the mode is normal and every stored component but the
// ready neuron's fits 8 bits.  (The library also weighs the cost of
// rearranging its store after a change against the records to serve.)
bool Run::servedInBlocks(const Operation& op) {
  ReferenceChip& chip = ref_->chip();
  const uint16_t committed = chip.read(REG_COMMITTED);
  if (op.count < 3 || committed == 0 || chip.saveRestoreMode() || chip.componentIndex() != 0) return false;
  for (int k = 0; k < reference::kComponentCount; ++k)
    for (int n = 0; n < committed; ++n)
      if (chip.component(n, k) > 255) return false;
  return true;
}

void Run::recogniseVectors(const Operation& op, Comparison& check) {
  if (servedInBlocks(op)) {
    reached("NX_RecoVectors in blocks");
    const uint16_t status = ref_->chip().read(REG_STATUS);
    if ((status & reference::STATUS_KNN) != 0) reached("NX_RecoVectors in blocks, nearest-neighbour mode");
    if ((ref_->chip().read(REG_GLOBAL_CONTEXT) & reference::CONTEXT_MAX_NORM) != 0)
      reached("NX_RecoVectors in blocks, largest-difference norm");
    if (op.count >= 128) reached("NX_RecoVectors in blocks, 128 records or more");
  }
  std::vector<uint16_t> rWords = op.words, lWords = op.words;
  std::vector<uint8_t> rSummary = op.bytes, lSummary = op.bytes;
  check.value("result", ref_->NX_RecoVectors(rWords.data(), op.count, rSummary.data()),
              ::NX_RecoVectors(lWords.data(), op.count, lSummary.data()));
  check.values("record word", rWords, lWords);
  check.values("summary byte", rSummary, lSummary);
  for (uint16_t i = 0; i < op.count && !check.failed(); ++i)
    if (rWords[size_t{i} * layout::kVectorRecordWords + layout::kRecognitionStatusWord] == 2) {
      reached("NX_RecoVectors with an uncertain record");
      break;
    }
  // The rest of the firing list, then the fired flags and distances as a
  // lesson reads them.
  std::vector<uint16_t> r, l;
  for (uint32_t i = 0; i < op.readOuts; ++i)
    for (uint16_t reg : {REG_DISTANCE, REG_CATEGORY, REG_NEURON_ID}) {
      r.push_back(ref_->NX_Read(reg));
      l.push_back(::NX_Read(reg));
    }
  check.values("read-out after the records", r, l);
  if (op.learnAfter) {
    check.value("NX_Write(4) result", static_cast<uint32_t>(ref_->NX_Write(REG_CATEGORY, op.value)),
                static_cast<uint32_t>(::NX_Write(REG_CATEGORY, op.value)));
    check.value("NX_Read(15)", ref_->NX_Read(REG_COMMITTED), ::NX_Read(REG_COMMITTED));
  }
}

void Run::scanRegion(const Operation& op, Comparison& check) {
  const ScanRecipe& s = op.scan;
  VXImage image{};
  image.width = s.width;
  image.height = s.height;
  image.bytesPerPixel = s.bytesPerPixel;
  check.value("VX_CreateImage", 0, ::VX_CreateImage(&image));
  if (check.failed()) return;
  const size_t row = size_t{s.width} * s.bytesPerPixel;
  for (size_t y = 0; y < s.height; ++y) std::copy_n(op.bytes.data() + y * row, row, image.pixels + y * image.stride);
  const VXRegion given{s.region[0], s.region[1], s.region[2], s.region[3], s.region[4], s.region[5], s.region[6]};
  VXRegion region = given;

  // The scan by its rules: rows from y0 and columns from x0 in steps, while
  // the region starts before the end of the area less its size (16-bit
  // arithmetic) and inside the picture; each record the grey subsampling of
  // its position with the position in words 274 and 275.
  const bool scans = s.xStep != 0 && s.yStep != 0;
  std::vector<uint16_t> records;
  size_t positions = 0;
  unsigned long columns = 0, rows = 0;
  if (scans) {
    const unsigned right = std::min<unsigned>(static_cast<uint16_t>(s.x0 + s.areaWidth - given.width), s.width);
    const unsigned bottom = std::min<unsigned>(static_cast<uint16_t>(s.y0 + s.areaHeight - given.height), s.height);
    columns = s.x0 < right ? (right - s.x0 + s.xStep - 1) / s.xStep : 0;
    rows = s.y0 < bottom ? (bottom - s.y0 + s.yStep - 1) / s.yStep : 0;
    positions = std::min<unsigned long>(columns * rows, 0xFFFF);
    records.assign(positions * layout::kVectorRecordWords, 0);
    for (size_t i = 0; i < positions; ++i) {
      uint16_t* r = &records[i * layout::kVectorRecordWords];
      VXRegion at = given;
      at.left = static_cast<uint16_t>(s.x0 + i % columns * s.xStep);
      at.top = static_cast<uint16_t>(s.y0 + i / columns * s.yStep);
      ::VX_GreySubsample(&image, &at, r);
      r[layout::kScoreWord] = at.left;
      r[layout::kScoreWord + 1] = at.top;
    }
  }
  const auto count = static_cast<uint16_t>(positions);

  if (op.kind == Kind::RecoRegion) {
    std::vector<uint8_t> rSummary = s.summary, lSummary = s.summary;
    const uint16_t library =
        ::VX_RecoRegion(&image, &region, s.x0, s.y0, s.areaWidth, s.areaHeight, s.xStep, s.yStep, lSummary.data());
    const uint16_t reference = scans ? ref_->NX_RecoVectors(records.data(), count, rSummary.data()) : 0;
    check.value("result", reference, library);
    check.values("summary byte", rSummary, lSummary);
  } else {
    std::array<uint16_t, 6> rSettings = op.settings, lSettings = op.settings;
    const uint16_t library =
        ::VX_LearnRegion(&image, &region, s.x0, s.y0, s.areaWidth, s.areaHeight, s.xStep, s.yStep, lSettings.data());
    const uint16_t reference =
        scans ? ref_->NX_LearnVectors(records.data(), count, rSettings.data()) : ref_->NX_Read(REG_COMMITTED);
    check.value("result", reference, library);
    check.values("settings word", std::vector<uint16_t>(rSettings.begin(), rSettings.end()),
                 std::vector<uint16_t>(lSettings.begin(), lSettings.end()));
  }
  // A step of 0 makes no scan: the buffer and the picture's grid stay.
  const uint16_t aux1 = scans ? static_cast<uint16_t>(rows > 0 ? columns : 0) : 0;
  const uint16_t aux2 = scans ? static_cast<uint16_t>(rows) : 0;
  check.value("image aux1", aux1, image.aux1);
  check.value("image aux2", aux2, image.aux2);
  const std::vector<uint16_t> givenWords(&given.reserved, &given.reserved + 7);
  const std::vector<uint16_t> regionWords(&region.reserved, &region.reserved + 7);
  check.values("region word", givenWords, regionWords);
  ::VX_ReleaseImage(&image);
  if (scans) {
    scanRecords_ = std::move(records);
    gridWidth_ = aux1;
    gridHeight_ = aux2;
  }
  compareScanViews(op, check);
}

// The object list and the maps of the scan buffer, against the records the
// model holds; the code map reads the neurons on both sides.
void Run::compareScanViews(const Operation& op, Comparison& check) {
  const size_t count = scanRecords_.size() / layout::kVectorRecordWords;
  auto word = [&](size_t r, size_t w) { return scanRecords_[r * layout::kVectorRecordWords + w]; };
  const size_t categoryWord = layout::kFirstCategoryWord, identifierWord = layout::kFirstIdentifierWord;

  std::vector<uint16_t> rObjects(3 * count + 6, 0xA5A5), lObjects = rObjects;
  ::VX_GetVObjects(nullptr, lObjects.data(), static_cast<int32_t>(count + 1));
  for (size_t r = 0; r < count; ++r)
    if (word(r, layout::kRecognitionStatusWord) == 0) {
      rObjects[3 * r] = word(r, layout::kScoreWord);
      rObjects[3 * r + 1] = word(r, layout::kScoreWord + 1);
      rObjects[3 * r + 2] = word(r, categoryWord);
    }
  check.values("VX_GetVObjects word", rObjects, lObjects);

  // Each map: one byte per record in row order, 0 past the last record.
  auto level = [&](uint16_t type, size_t r) -> uint8_t {
    const uint16_t category = word(r, categoryWord);
    switch (type) {
      case MAP_STATUS: return static_cast<uint8_t>(word(r, layout::kRecognitionStatusWord));
      case MAP_DISTANCE: {
        const unsigned d = word(r, layout::kFirstDistanceWord), scale = op.scan.distanceScale;
        if (scale != 0) return static_cast<uint8_t>(d < scale ? d * 245 / scale : 255);
        return static_cast<uint8_t>(d <= 255 ? d / 16 : std::min(d / 64 + 16, 255u));
      }
      case MAP_CATEGORY: return category == 0xFFFF ? 0 : static_cast<uint8_t>(category & 0x7FFF);
      default: return category == 0xFFFF ? 0 : static_cast<uint8_t>(word(r, identifierWord));
    }
  };
  for (uint16_t type : {MAP_STATUS, MAP_DISTANCE, MAP_CATEGORY, MAP_IDENTIFIER}) {
    VXImage map{};
    map.width = gridWidth_;
    map.height = gridHeight_;
    map.aux1 = type == MAP_DISTANCE ? op.scan.distanceScale : 0;
    ::VX_BuildTransform(type, &map);
    const std::string what = "map " + std::to_string(type);
    check.value(what + " stride", (gridWidth_ + 3u) & ~3u, map.stride);
    std::vector<uint8_t> expected, drawn;
    for (size_t y = 0; y < gridHeight_ && map.pixels != nullptr; ++y)
      for (size_t x = 0; x < gridWidth_; ++x) {
        const size_t r = y * gridWidth_ + x;
        expected.push_back(r < count ? level(type, r) : 0);
        drawn.push_back(map.pixels[y * map.stride + x]);
      }
    check.values(what + " pixel", expected, drawn);
    ::VX_ReleaseImage(&map);
  }

  const uint16_t side = op.scan.codeBlock;
  if (side == 0) return;
  VXImage code{};
  code.width = static_cast<uint16_t>(gridWidth_ * side);
  code.height = static_cast<uint16_t>(gridHeight_ * side);
  const int32_t used = ::VX_BuildCodeTransform(&code, side, side);
  std::vector<uint8_t> expected(size_t{code.width} * code.height, 0), drawn;
  int32_t taken = 0;
  bool painted = false;
  for (int y = 0; y < code.height && taken < static_cast<int32_t>(count); y += side)
    for (int x = 0; x < code.width && taken < static_cast<int32_t>(count); x += side) {
      const size_t r = static_cast<size_t>(taken++);
      if (word(r, categoryWord) == 0xFFFF) continue;
      std::vector<uint16_t> neuron(layout::kNeuronRecordWords, 0);
      ref_->NX_ReadNeuron(static_cast<uint16_t>(word(r, identifierWord) - 1), neuron.data());
      painted = true;
      for (int k = 0; k < std::min(side * side, 256); ++k) {
        const int px = x + k % side, py = y + k / side;
        if (px < code.width && py < code.height)
          expected[static_cast<size_t>(py) * code.width + px] =
              static_cast<uint8_t>(neuron[layout::kNeuronFirstComponentWord + k]);
      }
    }
  check.value("VX_BuildCodeTransform result", static_cast<uint32_t>(taken), static_cast<uint32_t>(used));
  for (size_t y = 0; y < code.height && code.pixels != nullptr; ++y)
    drawn.insert(drawn.end(), code.pixels + y * code.stride, code.pixels + y * code.stride + code.width);
  if (code.pixels == nullptr) drawn.assign(expected.size(), 0);
  check.values("code map pixel", expected, drawn);
  ::VX_ReleaseImage(&code);
  if (painted) reached("code map painted");
}

void Run::load(const Operation& op, Comparison& check) {
  const KnowledgeFileRecipe& recipe = op.file;
  std::vector<uint8_t> bytes;
  if (recipe.fromLastSave && !lastSaved_.empty()) bytes = lastSaved_;
  else if (recipe.chainRecords > 0) bytes = chainKnowledgeFile(recipe.synthetic, recipe.chainRecords, recipe.chainSeed);
  else bytes = recipe.synthetic;
  bytes.resize(recipe.length, 0);
  for (const auto& [offset, value] : recipe.mutations)
    if (offset < bytes.size()) bytes[offset] = value;
  testing::writeBytes(scratchFile_, bytes);

  lastLoadLength_ = bytes.size();
  lastLoadRefused_ = bytes.size() > ref_->longestKnowledgeFile();
  lastLoaded_ = ref_->NX_LoadBRN(bytes);
  check.value("result", lastLoaded_, ::NX_LoadBRN(scratchFile_.c_str()));
  if (lastLoadRefused_) {
    // Refused with a reason.
    const char* reason = ::NX_LastFileError();
    check.fact("NX_LastFileError after a file longer than the engine takes", *reason != '\0', "the reason",
               "an empty text");
  }

  // What a region register receives from a header word cut in half is left
  // open: take the library's value on both sides.
  const size_t inHeader = bytes.size() - std::min(bytes.size(), layout::kKnowledgeHeaderOffset);
  if (bytes.size() < layout::kNeuronRecordsOffset && inHeader % 2 == 1 && inHeader / 2 >= 1) {
    const auto reg = static_cast<uint16_t>(REG_ROI_LEFT + inHeader / 2 - 1);
    ref_->NX_Write(reg, ::NX_Read(reg));
  }
}

std::optional<Mismatch> Run::closingCheck(size_t index) {
  // Neuron contents are not among the registers: read the first committed
  // ones, every 97th, those around the first free one, those on both sides
  // of each join of the chain, and the last of the store and one past it.
  Comparison check(index);
  const int committed = ref_->NX_Read(REG_COMMITTED);
  std::vector<int> indexes;
  for (int n = 0; n <= std::min(committed + 1, 48); ++n) indexes.push_back(n);
  for (int n = 97; n < committed; n += 97) indexes.push_back(n);
  for (int n = committed - 1; n <= committed + 1; ++n) indexes.push_back(n);
  for (int join = 2048; join < neurons(); join += 2048)
    for (int n = join - 2; n <= join + 1; ++n) indexes.push_back(n);
  indexes.push_back(neurons() - 1);
  indexes.push_back(neurons());
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  for (int n : indexes)
    if (n >= 0 && !check.failed())
      readNeuron(static_cast<uint16_t>(n), check, "closing check NX_ReadNeuron(" + std::to_string(n) + ")");
  return check.take();
}

}  // namespace

std::string describe(const EngineSetup& engine) {
  if (!engine.created) return "the process engine";
  const std::string chips = std::to_string(engine.chips);
  return "an engine of " + chips + (engine.chips == 1 ? " chip" : " chips") + " from NX_CreateEngine(" + chips + ")" +
         (engine.fromLoadState ? ", from its load state" : "");
}

SequenceRunner::SequenceRunner(std::string scratchFile)
    : scratchFile_(std::move(scratchFile)),
      tally_(std::make_unique<CoverageTally>()),
      reference_(std::make_unique<ReferenceLibrary>()) {}

SequenceRunner::~SequenceRunner() = default;

const std::map<std::string, long>& SequenceRunner::corners() const { return tally_->corners(); }
void SequenceRunner::reached(const std::string& corner) { tally_->reached(corner); }

std::string SequenceRunner::preludeText(const EngineSetup& engine) {
  if (engine.fromLoadState) return "NX_EngineChips(); NX_ReadProject()";
  return "NX_EngineChips(); NX_Init(); NX_Write(28, 0); NX_Write(31, 0); NX_WriteProject(5160 zero bytes); "
         "VX_Close(); NX_RecoVector([0, 0], 2)";
}

std::optional<Mismatch> SequenceRunner::run(const std::vector<Operation>& ops, const EngineSetup& engine) {
  const EngineScope scope(engine);
  if (!scope.usable())
    return Mismatch{Mismatch::kPrelude, "NX_CreateEngine(" + std::to_string(engine.chips) + ")", "an engine", "NULL"};
  Run run(scratchFile_, *tally_, *reference_, engine);
  if (auto mismatch = run.prelude()) return mismatch;
  for (size_t i = 0; i < ops.size(); ++i)
    if (auto mismatch = run.step(ops[i], i)) return mismatch;
  return run.closingCheck(ops.size());
}

}  // namespace oculon::differential
