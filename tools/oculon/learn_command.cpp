// oculon learn DATA.csv -o FILE.brn: batch learning from rows of data.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "tools/oculon/chip_engine.h"
#include "tools/oculon/commands.h"
#include "tools/oculon/data_rows.h"
#include "tools/oculon/knowledge_io.h"
#include "tools/oculon/learn_report.h"
#include "tools/oculon/output_files.h"
#include "tools/oculon/progress.h"
#include "tools/oculon/sharded_store.h"

namespace oculon::cli {

namespace {

struct LearnOptions {
  std::string data;
  std::string output;
  std::string strategy = "supervised";
  std::string norm = "sum";
  int minField = 0;
  int maxField = 0;
  int category = 0;
  int firstCategory = 0;
  int target = 0;
  int k = 1;
  int passes = 0;  // 0: until a pass commits nothing
  int chips = 0;   // 0: chosen from the rows, and grown by supervised learning
  bool strict = false;
};

const std::map<std::string, uint16_t> kStrategies = {{"supervised", STRATEGY_SUPERVISED},
                                                     {"auto-category", STRATEGY_AUTO_CATEGORY},
                                                     {"category-target", STRATEGY_CATEGORY_TARGET},
                                                     {"knn-score", STRATEGY_KNN_SCORE}};

// Every row a neuron of its category: not a strategy of the library.
const std::string kStore = "store";

// One call of NX_LearnVectors takes at most this many records.
constexpr size_t kMostRecords = 65535;
// Supervised passes go in chunks of this many rows, so that the bar moves.
constexpr size_t kChunk = 2048;

void fill(VectorRecord& record, const DataRow& row, uint16_t teach) {
  std::memset(&record, 0, sizeof record);
  std::memcpy(record.components, row.components.data(), sizeof record.components);
  record.teachCategory = teach;
}

uint16_t* words(VectorRecord* records) { return reinterpret_cast<uint16_t*>(records); }
uint16_t* words(LearnSettings& settings) { return reinterpret_cast<uint16_t*>(&settings); }

// The chips learning starts with: those asked for; for rows stored one a
// neuron the fewest that hold them; else one, which supervised learning
// grows.
uint16_t startingChips(const LearnOptions& o, size_t rows) {
  if (o.chips != 0) return static_cast<uint16_t>(o.chips);
  if (o.strategy == "knn-score") return static_cast<uint16_t>(std::min<size_t>(chipsToHold(rows), kMostChips));
  return 1;
}

class Learner {
 public:
  // Teaches the network of `engine`, which supervised learning replaces by
  // a longer chain when `mayGrow` and the network fills.
  Learner(const LearnOptions& o, const std::vector<DataRow>& rows, ChipEngine& engine, bool mayGrow)
      : o_(o), rows_(rows), engine_(engine), mayGrow_(mayGrow) {
    settings_.norm = o.norm == "largest" ? 1 : 0;
    settings_.minField = static_cast<uint16_t>(o.minField);
    settings_.maxField = static_cast<uint16_t>(o.maxField);
    settings_.strategy = kStrategies.at(o.strategy);
  }

  // What the strategy has to say before the report: the next category, or
  // the scores.
  std::string run() {
    switch (settings_.strategy) {
      case STRATEGY_SUPERVISED: supervised(); return "";
      case STRATEGY_AUTO_CATEGORY:
        settings_.parameterA = static_cast<uint16_t>(o_.firstCategory);
        learnAll();
        return "next category: " + std::to_string(settings_.parameterA) + "\n";
      case STRATEGY_CATEGORY_TARGET:
        settings_.parameterA = static_cast<uint16_t>(o_.firstCategory);
        settings_.parameterB = static_cast<uint16_t>(o_.target);
        learnAll();
        return "";
      default: {
        settings_.parameterA = static_cast<uint16_t>(o_.k);
        // The rows are stored as neurons of context 0, which answer only
        // under global context 0.
        NX_Write(REG_GLOBAL_CONTEXT, 0);
        const std::vector<VectorRecord> records = learnAll();
        std::string scores = "row,score\n";
        for (size_t i = 0; i < rows_.size(); ++i)
          scores += std::to_string(rows_[i].row) + "," + std::to_string(records[i].left) + "\n";
        return scores + "\n";
      }
    }
  }

  // Passes made by supervised(); the library makes its own for the other
  // strategies and does not tell how many.
  std::optional<size_t> passes() const { return passes_; }
  // Whether the chain stopped growing as the network filled in a pass that
  // committed only degenerate neurons.
  bool growthStopped() const { return growthStopped_; }

 private:
  // Passes in chunks: each chunk is one pass of NX_LearnVectors over its
  // rows (parameter B = 1), so the chunks of a pass make one pass over all
  // rows, and passes repeat until one commits nothing.
  void supervised() {
    settings_.parameterA = static_cast<uint16_t>(o_.category);
    settings_.parameterB = 1;
    std::vector<VectorRecord> records(std::min(kChunk, rows_.size()));
    int passes = 0;
    for (;;) {
      passStart_ = NX_Read(REG_COMMITTED);
      Progress bar("learning, pass " + std::to_string(passes + 1), rows_.size());
      for (size_t first = 0; first < rows_.size();) {
        const size_t count = lessonsWithRoom(std::min(kChunk, rows_.size() - first));
        for (size_t i = 0; i < count; ++i) fill(records[i], rows_[first + i], rows_[first + i].category);
        NX_LearnVectors(words(records.data()), static_cast<uint16_t>(count), words(settings_));
        first += count;
        bar.set(first);
        growIfFull();
      }
      ++passes;
      if (NX_Read(REG_COMMITTED) == passStart_ || passes == o_.passes) break;
    }
    passes_ = static_cast<size_t>(passes);
  }

  bool growing() const { return mayGrow_ && !growthStopped_ && engine_.chips() < kMostChips; }

  // The rows to teach in one call.  Each lesson commits at most one neuron,
  // so while the chain may grow a call teaches no more rows than there are
  // free neurons: no lesson meets a full network, and a chain grown as it
  // fills learns just as one of its final length from the start.
  size_t lessonsWithRoom(size_t lessons) const {
    if (!growing()) return lessons;
    return std::min<size_t>(lessons, engine_.capacity() - NX_Read(REG_COMMITTED));
  }

  void growIfFull() {
    if (!growing() || NX_Read(REG_COMMITTED) < engine_.capacity()) return;
    // Views taught with different categories, identical or nearer than the
    // minimum field, make every pass commit degenerate neurons, and passes
    // never end while they can: a longer chain would only fill with more
    // of them, pass after pass.
    growthStopped_ = !committedUsefulNeuronsThisPass();
    if (!growthStopped_) engine_ = moveNetwork(static_cast<uint16_t>(engine_.chips() + 1));
  }

  // Whether a neuron this pass committed is not degenerate, newest first.
  bool committedUsefulNeuronsThisPass() const {
    NeuronRecord n{};
    for (uint16_t i = NX_Read(REG_COMMITTED); i > passStart_; --i) {
      NX_ReadNeuron(static_cast<uint16_t>(i - 1), reinterpret_cast<uint16_t*>(&n));
      if ((n.category & CATEGORY_DEGENERATE) == 0) return true;
    }
    return false;
  }

  std::vector<VectorRecord> learnAll() {
    std::vector<VectorRecord> records(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) fill(records[i], rows_[i], rows_[i].category);
    Progress bar("learning (" + o_.strategy + ")", 0);
    NX_LearnVectors(words(records.data()), static_cast<uint16_t>(records.size()), words(settings_));
    return records;
  }

  const LearnOptions& o_;
  const std::vector<DataRow>& rows_;
  ChipEngine& engine_;
  const bool mayGrow_;
  LearnSettings settings_{};
  std::optional<size_t> passes_;
  uint16_t passStart_ = 0;  // committed count when the pass began
  bool growthStopped_ = false;
};

// The network just made, measured against the rows it was taught.  Rows
// stored one a neuron (knn-score) are only counted against the capacity:
// their neurons have fields of 0 and are not meant to recognise.
LearnReport examine(const LearnOptions& o, const std::vector<DataRow>& rows, const Learner& learner,
                    const ChipEngine& engine, uint16_t startingChips) {
  LearnReport r;
  r.rows = rows.size();
  r.passes = learner.passes();
  r.chips = engine.chips();
  if (engine.chips() > startingChips) r.grownFrom = startingChips;
  r.growthStopped = learner.growthStopped();
  r.neurons = NX_Read(REG_COMMITTED);
  const size_t capacity = engine.capacity();
  r.capacity = capacity;
  r.degenerate = countDegenerate();
  if (o.strategy == "knn-score") {
    r.notStored = rows.size() > capacity ? rows.size() - capacity : 0;
    return r;
  }
  // Only supervised learning teaches categories that the answers can be
  // held against.
  const bool taught = o.strategy == "supervised";
  const auto fixed = static_cast<uint16_t>(o.category);
  const Answers a = answerAgain(rows, fixed, taught);
  r.unknown = a.unknown;
  if (taught) {
    r.wrong = a.wrong;
    r.conflicts = findConflicts(rows, fixed);
  }
  return r;
}

// The sizes of the fewest shards of at most `most` rows that hold `rows`,
// as even as can be (the earlier ones one larger).
std::vector<size_t> shardSizes(size_t rows, size_t most) {
  const size_t shards = std::max<size_t>(1, (rows + most - 1) / most);
  std::vector<size_t> sizes;
  for (size_t i = 0; i < shards; ++i) sizes.push_back(rows / shards + (i < rows % shards ? 1 : 0));
  return sizes;
}

// Writes `rows` as neurons of the current engine, from neuron 0: each a
// neuron of its category (or --category) with the maximum field, in the
// global context that --norm gives.
void storeNeurons(const LearnOptions& o, const DataRow* rows, size_t count, Progress& bar, size_t done) {
  if (o.minField != 0) NX_Write(REG_MIN_INFLUENCE_FIELD, static_cast<uint16_t>(o.minField));
  if (o.maxField != 0) NX_Write(REG_MAX_INFLUENCE_FIELD, static_cast<uint16_t>(o.maxField));
  const uint16_t context = NX_Read(REG_GLOBAL_CONTEXT);
  NX_Write(REG_GLOBAL_CONTEXT, o.norm == "largest" ? context | CONTEXT_MAX_NORM : context & 0x7F);
  NeuronRecord n{};
  n.context = NX_Read(REG_GLOBAL_CONTEXT);
  n.influenceField = NX_Read(REG_MAX_INFLUENCE_FIELD);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(n.components, rows[i].components.data(), sizeof n.components);
    n.category = o.category != 0 ? static_cast<uint16_t>(o.category) : rows[i].category;
    NX_WriteNeuron(static_cast<uint16_t>(i), reinterpret_cast<uint16_t*>(&n));
    if (i % 1024 == 0) bar.set(done + i);
  }
}

// --strategy store: every row a neuron, in one knowledge file of --chips
// chips (the fewest that hold the rows without it), or in a sharded store
// of as many shards as the rows need, each of at most --chips chips (31
// without it).  Returns the report.
LearnReport storeRows(const LearnOptions& o, const std::vector<DataRow>& rows, bool sharded) {
  const size_t chipsEach = o.chips != 0 ? static_cast<size_t>(o.chips) : kMostChips;
  const size_t most = chipsEach * OCULON_NEURONS;
  if (!sharded && rows.size() > most)
    throw BadInput::in(o.data, std::to_string(rows.size()) + " rows are more than " + chipsText(chipsEach) + " hold (" +
                                   std::to_string(most) +
                                   " neurons); a sharded store holds any number: -o NAME.shards");
  const std::vector<size_t> sizes = sharded ? shardSizes(rows.size(), most) : std::vector<size_t>{rows.size()};
  LearnReport report;
  report.rows = rows.size();
  report.chips = 0;
  report.everyRowStored = true;
  std::vector<ShardEntry> entries;
  Progress bar("storing", rows.size());
  size_t first = 0;
  for (size_t s = 0; s < sizes.size(); ++s) {
    const auto chips = static_cast<uint16_t>(!sharded && o.chips != 0 ? o.chips : chipsToHold(sizes[s]));
    ChipEngine engine(chips);
    NX_Init();
    NX_InitProject();
    storeNeurons(o, &rows[first], sizes[s], bar, first);
    const std::string file = sharded ? shardFileName(o.output, s) : o.output;
    saveKnowledge(sharded ? shardPath(o.output, file) : file);
    entries.push_back({static_cast<uint32_t>(sizes[s]), file, 0});
    report.chips += chips;
    report.capacity += engine.capacity();
    report.neurons += NX_Read(REG_COMMITTED);
    first += sizes[s];
  }
  bar.set(rows.size());
  if (sharded) {
    writeText(o.output, manifestText(entries));
    report.shards = sizes.size();
  }
  report.conflicts = findConflicts(rows, static_cast<uint16_t>(o.category));
  return report;
}

// Options that belong to other strategies are refused rather than ignored.
void checkOptions(const CLI::App& cmd, const LearnOptions& o) {
  const std::map<std::string, std::vector<std::string>> belongs = {
      {"--category", {"supervised", "store"}},
      {"--passes", {"supervised"}},
      {"--first-category", {"auto-category", "category-target"}},
      {"--target", {"category-target"}},
      {"--k", {"knn-score"}}};
  for (const auto& [option, strategies] : belongs)
    if (cmd.count(option) > 0 && std::find(strategies.begin(), strategies.end(), o.strategy) == strategies.end())
      throw CLI::ValidationError(option, "does not apply to --strategy " + o.strategy);
  // The library stores the rows as neurons of context 0, which answer only
  // while the whole global context word is 0, norm bit included.
  if (o.strategy == "knn-score" && o.norm == "largest")
    throw CLI::ValidationError("--norm largest", "does not apply to --strategy knn-score");
  if (o.strategy == "category-target" && cmd.count("--target") == 0)
    throw CLI::RequiredError("--target (for --strategy category-target)");
}

void checkRows(const LearnOptions& o, const std::vector<DataRow>& rows) {
  if (rows.empty()) throw BadInput::in(o.data, "no rows of data");
  if ((o.strategy == "supervised" || o.strategy == kStore) && o.category == 0)
    for (const DataRow& r : rows)
      if (r.category == 0)
        throw BadInput::at(o.data, r.row, 1, "no category to teach (give every row one, or use --category)");
  if (o.strategy != "supervised" && o.strategy != kStore && rows.size() > kMostRecords)
    throw BadInput::at(o.data, rows[kMostRecords].row, 1,
                       "more than 65535 rows, the most that --strategy " + o.strategy + " takes");
}

}  // namespace

void addLearnCommand(CLI::App& app) {
  auto o = std::make_shared<LearnOptions>();
  CLI::App* cmd =
      app.add_subcommand("learn",
                         "Teach a new network from rows of data (a category, then up to 256 components; missing "
                         "components are 0) and save it as a knowledge file.");
  cmd->add_option("DATA", o->data, "CSV file of rows")->required();
  cmd->add_option("-o,--output", o->output,
                  "Knowledge file to write (.brn); a name ending in .shards writes a sharded store: that "
                  "manifest and the knowledge files of its shards beside it (NAME-1.brn, NAME-2.brn, ...)")
      ->required();
  cmd->add_option("--strategy", o->strategy,
                  "supervised: each row's category (or --category), passes until one commits "
                  "nothing; auto-category: unknown rows get the next category number; "
                  "category-target: searches the minimum field that gives about --target "
                  "categories; knn-score: prints each row's score, its mean distance to its --k "
                  "nearest rows (itself first) divided by 8, for finding outlying rows; the file it writes "
                  "holds the rows as neurons numbered by row (category = row number, not the row's "
                  "category), of context 0 and field 0, so it is no classifier; store: each row a neuron of its "
                  "category (or --category) with "
                  "the maximum field, which classify --nearest makes the 1-nearest-neighbour rule; into "
                  "a sharded store (-o NAME.shards), any number of rows")
      ->check(CLI::IsMember({"supervised", "auto-category", "category-target", "knn-score", "store"}))
      ->capture_default_str();
  cmd->add_option("--norm", o->norm, "Distance: sum (of differences) or largest (difference)")
      ->check(CLI::IsMember({"sum", "largest"}))
      ->capture_default_str();
  cmd->add_option("--min-field", o->minField, "Minimum influence field (default: the library's, 2)")
      ->check(CLI::Range(1, 65535));
  cmd->add_option("--max-field", o->maxField, "Maximum influence field (default: the library's, 16384)")
      ->check(CLI::Range(1, 65535));
  cmd->add_option("--passes", o->passes, "supervised: at most this many passes (default: until one commits nothing)")
      ->check(CLI::Range(1, 65535));
  cmd->add_option("--category", o->category, "supervised, store: teach every row this category")
      ->check(CLI::Range(1, 32767));
  cmd->add_option("--first-category", o->firstCategory,
                  "auto-category: first category number; category-target: base category (default 1)")
      ->check(CLI::Range(1, 32767));
  cmd->add_option("--target", o->target, "category-target: the number of categories to aim at")
      ->check(CLI::Range(1, 65535));
  cmd->add_option("--k", o->k, "knn-score: nearest neurons averaged")
      ->check(CLI::Range(1, 2048))
      ->capture_default_str();
  cmd->add_option("--chips", o->chips,
                  "Chips in the chain, 1 to 31, of 2048 neurons each (the file takes 5174 + 1064960 bytes a "
                  "chip).  Without it knn-score takes the fewest that hold the rows, auto-category and "
                  "category-target one, and supervised starts with one and adds a chip whenever the "
                  "network fills, up to 31 (not for passes that commit only degenerate neurons); with it "
                  "the chain never grows.  store: the fewest that hold the rows; in a sharded store the "
                  "most chips of a shard (31 without it)")
      ->check(CLI::Range(1, static_cast<int>(kMostChips)));
  cmd->add_flag("--strict", o->strict,
                "Exit with status 3 when the network is full or does not answer every training row as "
                "taught (the knowledge file is still written)");
  cmd->footer(
      "After learning, every row is recognised again in radial-basis mode and the summary gives the "
      "passes, the chips (and whether the chain grew), the neurons (of the capacity, 2048 a chip) "
      "and the degenerate ones, the rows still unknown (no "
      "neuron fires) or wrong (the best match has another category), and identical rows taught with "
      "different categories.  A full network, or rows unknown or wrong, add one warning line on "
      "standard error.");
  cmd->callback([cmd, o] {
    checkOptions(*cmd, *o);
    refuseFolder(o->output);
    const bool sharded = namesShardedStore(o->output);
    const std::vector<DataRow> rows = readDataFile(o->data);
    checkRows(*o, rows);
    if (o->strategy == kStore) {
      const LearnReport report = storeRows(*o, rows, sharded);
      writeText("-", report.summary());
      const std::string warning = report.warning();
      if (warning.empty()) return;
      std::fprintf(stderr, "oculon: warning: %s\n", warning.c_str());
      if (o->strict) throw FellShort();
      return;
    }
    const uint16_t chips = startingChips(*o, rows.size());
    ChipEngine engine(chips);
    NX_Init();
    NX_InitProject();
    Learner learner(*o, rows, engine, o->chips == 0 && o->strategy == "supervised");
    const std::string said = learner.run();
    if (sharded) {
      // The network as the one shard of a sharded store.
      const std::string file = shardFileName(o->output, 0);
      saveKnowledge(shardPath(o->output, file));
      writeText(o->output, manifestText({{NX_Read(REG_COMMITTED), file, 0}}));
    } else {
      saveKnowledge(o->output);
    }
    LearnReport report = examine(*o, rows, learner, engine, chips);
    if (sharded) report.shards = 1;
    writeText("-", said + report.summary());
    const std::string warning = report.warning();
    if (warning.empty()) return;
    std::fprintf(stderr, "oculon: warning: %s\n", warning.c_str());
    if (o->strict) throw FellShort();
  });
}

}  // namespace oculon::cli
