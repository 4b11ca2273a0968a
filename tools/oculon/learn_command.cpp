// oculon learn DATA.csv -o FILE.brn: batch learning from rows of data.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "tools/oculon/commands.h"
#include "tools/oculon/data_rows.h"
#include "tools/oculon/knowledge_io.h"
#include "tools/oculon/output_files.h"
#include "tools/oculon/progress.h"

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
};

const std::map<std::string, uint16_t> kStrategies = {{"supervised", STRATEGY_SUPERVISED},
                                                     {"auto-category", STRATEGY_AUTO_CATEGORY},
                                                     {"category-target", STRATEGY_CATEGORY_TARGET},
                                                     {"knn-score", STRATEGY_KNN_SCORE}};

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

class Learner {
 public:
  Learner(const LearnOptions& o, const std::vector<DataRow>& rows) : o_(o), rows_(rows) {
    settings_.norm = o.norm == "largest" ? 1 : 0;
    settings_.minField = static_cast<uint16_t>(o.minField);
    settings_.maxField = static_cast<uint16_t>(o.maxField);
    settings_.strategy = kStrategies.at(o.strategy);
  }

  std::string run() {
    switch (settings_.strategy) {
      case STRATEGY_SUPERVISED: return supervised();
      case STRATEGY_AUTO_CATEGORY:
        settings_.parameterA = static_cast<uint16_t>(o_.firstCategory);
        learnAll();
        return "next category " + std::to_string(settings_.parameterA) + "\n";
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
        return scores;
      }
    }
  }

 private:
  // Passes in chunks: each chunk is one pass of NX_LearnVectors over its
  // rows (parameter B = 1), so the chunks of a pass make one pass over all
  // rows, and passes repeat until one commits nothing.
  std::string supervised() {
    settings_.parameterA = static_cast<uint16_t>(o_.category);
    settings_.parameterB = 1;
    std::vector<VectorRecord> records(std::min(kChunk, rows_.size()));
    int passes = 0;
    for (;;) {
      const uint16_t before = NX_Read(REG_COMMITTED);
      Progress bar("learning, pass " + std::to_string(passes + 1), rows_.size());
      for (size_t first = 0; first < rows_.size(); first += kChunk) {
        const size_t count = std::min(kChunk, rows_.size() - first);
        for (size_t i = 0; i < count; ++i) fill(records[i], rows_[first + i], rows_[first + i].category);
        NX_LearnVectors(words(records.data()), static_cast<uint16_t>(count), words(settings_));
        bar.set(first + count);
      }
      ++passes;
      if (NX_Read(REG_COMMITTED) == before || passes == o_.passes) break;
    }
    return std::to_string(passes) + (passes == 1 ? " pass\n" : " passes\n");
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
  LearnSettings settings_{};
};

// Options that belong to other strategies are refused rather than ignored.
void checkOptions(const CLI::App& cmd, const LearnOptions& o) {
  const std::map<std::string, std::vector<std::string>> belongs = {
      {"--category", {"supervised"}},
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
  if (o.strategy == "supervised" && o.category == 0)
    for (const DataRow& r : rows)
      if (r.category == 0)
        throw BadInput::at(o.data, r.row, 1, "no category to teach (give every row one, or use --category)");
  if (o.strategy != "supervised" && rows.size() > kMostRecords)
    throw BadInput::at(o.data, rows[kMostRecords].row, 1,
                       "more than 65535 rows, the most that --strategy " + o.strategy + " takes");
}

}  // namespace

void addLearnCommand(CLI::App& app) {
  auto o = std::make_shared<LearnOptions>();
  CLI::App* cmd = app.add_subcommand(
      "learn",
      "Teach a new network from rows of data (a category, then up to 256 components; missing "
      "components are 0) and save it as a knowledge file.");
  cmd->add_option("DATA", o->data, "CSV file of rows")->required();
  cmd->add_option("-o,--output", o->output, "Knowledge file to write (.brn)")->required();
  cmd->add_option("--strategy", o->strategy,
                  "supervised: each row's category (or --category), passes until one commits "
                  "nothing; auto-category: unknown rows get the next category number; "
                  "category-target: searches the minimum field that gives about --target "
                  "categories; knn-score: stores each row and prints its mean distance to its --k "
                  "nearest, divided by 8")
      ->check(CLI::IsMember({"supervised", "auto-category", "category-target", "knn-score"}))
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
  cmd->add_option("--category", o->category, "supervised: teach every row this category")
      ->check(CLI::Range(1, 32767));
  cmd->add_option("--first-category", o->firstCategory,
                  "auto-category: first category number; category-target: base category (default 1)")
      ->check(CLI::Range(1, 32767));
  cmd->add_option("--target", o->target, "category-target: the number of categories to aim at")
      ->check(CLI::Range(1, 65535));
  cmd->add_option("--k", o->k, "knn-score: nearest neurons averaged")->check(CLI::Range(1, 2048))->capture_default_str();
  cmd->callback([cmd, o] {
    checkOptions(*cmd, *o);
    const std::vector<DataRow> rows = readDataFile(o->data);
    checkRows(*o, rows);
    NX_Init();
    NX_InitProject();
    const std::string report = Learner(*o, rows).run();
    saveKnowledge(o->output);
    writeText("-", report + std::to_string(rows.size()) + " rows, " + std::to_string(NX_Read(REG_COMMITTED)) +
                       " neurons\n");
  });
}

}  // namespace oculon::cli
