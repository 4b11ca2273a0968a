// oculon classify FILE.brn DATA.csv [--nearest]: each row's category,
// distance and state, and with labelled rows how well the network does.
// FILE may be a sharded store's manifest: the rows are then recognised in
// each shard in turn and the answers merged as one engine holding every
// shard would give them.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "tools/oculon/commands.h"
#include "tools/oculon/data_rows.h"
#include "tools/oculon/knowledge_io.h"
#include "tools/oculon/output_files.h"
#include "tools/oculon/progress.h"
#include "tools/oculon/shard_answers.h"
#include "tools/oculon/sharded_store.h"
#include "tools/oculon/text_output.h"

namespace oculon::cli {

namespace {

// The command's arguments, which CLI11 writes into these fields: knowledge is FILE (a .brn file or
// a manifest), data is DATA, nearest is --nearest.
struct ClassifyOptions {
  std::string knowledge;
  std::string data;
  bool nearest = false;
};

// Marks both "no category" and "no distance"; resultOf takes a distance of this value as the sign
// that no neuron recognised the row.
constexpr uint16_t kUnknown = 0xFFFF;

// One row's answer as the table prints it; the defaults are the unknown answer, and they stay
// whole when no distance came back.
struct Result {
  uint16_t category = kUnknown;  // without the degenerate bit
  uint16_t distance = kUnknown;
  const char* state = "unknown";
};

// Recognises one row in whatever engine is current, so in the sharded path it answers from the
// shard loaded last. REG_STATUS is written before every row, so each row runs in the mode asked
// for, whatever an earlier recognition left in the register.
ShardAnswer recognise(const DataRow& row, bool nearest) {
  NX_Write(REG_STATUS, nearest ? STATUS_KNN : 0);
  ShardAnswer a;
  a.word = NX_RecoVector(row.components.data(), OCULON_COMPONENTS);
  a.distance = NX_Read(REG_LAST_DISTANCE);
  const uint16_t status = NX_Read(REG_STATUS);
  // Folds the status bits into 0 (neither bit), 1 (identified) or 2 (uncertain); with both bits
  // set the row counts as uncertain.
  a.status = (status & STATUS_UNCERTAIN) != 0 ? 2 : (status & STATUS_IDENTIFIED) != 0 ? 1 : 0;
  return a;
}

// The distance is copied first, so an unknown row keeps kUnknown as its category and "unknown" as
// its state.
Result resultOf(const ShardAnswer& a) {
  Result r;
  r.distance = a.distance;
  if (r.distance == kUnknown) return r;
  // Masks off the degenerate bit so a degenerate neuron's answer counts as its plain category: a
  // word of CATEGORY_DEGENERATE | 5 becomes 5. Once a distance came back, any status other than 2
  // reads as known.
  r.category = static_cast<uint16_t>(a.word & ~CATEGORY_DEGENERATE);
  r.state = a.status == 2 ? "uncertain" : "known";
  return r;
}

// Tallies the labelled rows for the report: counts of correct, unknown and uncertain answers, and
// a confusion table keyed first by label, then by recognised category.
class Scores {
 public:
  void add(uint16_t label, const Result& r) {
    // Label 0 is a row with an empty first cell; it is listed in the table but counted in no
    // score.
    if (label == 0) return;
    ++labelled_;
    correct_ += r.category == label;
    unknown_ += r.category == kUnknown;
    uncertain_ += std::string(r.state) == "uncertain";
    // kUnknown is counted as a category of its own but kept out of columns_, so report prints it
    // once, as the last column. Every label becomes a column even when nothing was recognised as
    // it, so each label's diagonal cell is printed.
    ++confusion_[label][r.category];
    if (r.category != kUnknown) columns_.insert(r.category);
    columns_.insert(label);
  }

  std::string report() const {
    // With no labelled rows there is no report, and the output is the table alone.
    if (labelled_ == 0) return "";
    std::string out = "\nlabelled rows: " + std::to_string(labelled_) + "\n";
    out += "accuracy: " + percent(correct_, labelled_) + " (" + std::to_string(correct_) + " of " +
           std::to_string(labelled_) + " recognised as their label)\n";
    out += "unknown: " + percent(unknown_, labelled_) + " (" + std::to_string(unknown_) + ")\n";
    out += "uncertain: " + percent(uncertain_, labelled_) + " (" + std::to_string(uncertain_) + ")\n";
    out += "confusion (a row per label, a column per recognised category):\n";
    out += cell("label");
    for (uint16_t c : columns_) out += cell(std::to_string(c));
    out += cell("unknown") + "\n";
    // confusion_ and columns_ are ordered containers, so rows and columns come out in ascending
    // category order.
    for (const auto& [label, counts] : confusion_) {
      out += cell(std::to_string(label));
      for (uint16_t c : columns_) out += cell(std::to_string(count(counts, c)));
      out += cell(std::to_string(count(counts, kUnknown))) + "\n";
    }
    return out;
  }

 private:
  static std::string cell(const std::string& text) {
    // Right-aligns text in 8 characters, and text of 8 or more gets one space before it: "label"
    // gets 3 spaces, "unknown" 1, "12345678" 1.
    return std::string(text.size() < 8 ? 8 - text.size() : 1, ' ') + text;
  }
  // A label that was never answered with category c has no entry for it, and that cell shows 0.
  static size_t count(const std::map<uint16_t, size_t>& counts, uint16_t c) {
    const auto found = counts.find(c);
    return found == counts.end() ? 0 : found->second;
  }

  size_t labelled_ = 0, correct_ = 0, unknown_ = 0, uncertain_ = 0;
  std::map<uint16_t, std::map<uint16_t, size_t>> confusion_;
  std::set<uint16_t> columns_;
};

// Components past a row's end count as 0.  Rows that all end before the
// last component some neuron holds a value in (13-component rows against
// neurons of 64) were made for another network: every distance would take
// the neurons' remaining components whole, and no row would be recognised
// for what it is.  Rows meant to end in zeros can say so.
void refuseShortRows(const std::string& data, const std::string& knowledge, const Knowledge& k,
                     const std::vector<DataRow>& rows) {
  // Scans each neuron from its last component down to its first non-zero one, and stops early on
  // reaching the highest index found so far: a neuron whose last non-zero value is c63 sets used
  // to 64. If every neuron is all zeros, used stays 0 and nothing is refused.
  size_t used = 0;  // components up to the last that some neuron holds a value in
  for (const NeuronRecord& n : k.neurons)
    for (size_t c = OCULON_COMPONENTS; c > used; --c)
      if (n.components[c - 1] != 0) {
        used = c;
        break;
      }
  uint16_t widest = 0;
  // Only when every row is shorter than used is the data refused, so a single full-length row lets
  // the shorter ones through.
  for (const DataRow& r : rows) widest = std::max(widest, r.width);
  if (widest < used)
    throw BadInput::in(data, "the rows hold at most " + std::to_string(widest) + " components, but the neurons of " +
                                 knowledge + " hold values up to component " + std::to_string(used) + " (c" +
                                 std::to_string(used - 1) +
                                 "); rows for this network give all of them (write 0 for a component that is 0)");
}

// Each row's answer from the knowledge file loaded.
std::vector<ShardAnswer> answersOf(const ClassifyOptions& o, const Knowledge& k, const std::vector<DataRow>& rows) {
  // The check runs before any row is recognised, so a refused file prints no table.
  refuseShortRows(o.data, o.knowledge, k, rows);
  std::vector<ShardAnswer> answers(rows.size());
  Progress bar("classifying", rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    answers[i] = recognise(rows[i], o.nearest);
    bar.set(i + 1);
  }
  return answers;
}

// Each row's answer from a sharded store: the shards one after the other,
// one engine at a time, each row's answer merged with the earlier shards'.
std::vector<ShardAnswer> shardedAnswersOf(const ClassifyOptions& o, const std::vector<ShardEntry>& shards,
                                          const std::vector<DataRow>& rows) {
  std::vector<ShardAnswer> answers(rows.size());
  // Set from the first shard; every later shard must match it.
  uint16_t context = 0;
  for (size_t s = 0; s < shards.size(); ++s) {
    const std::string path = shardPath(o.knowledge, shards[s].file);
    const LoadedKnowledge loaded = loadKnowledge(path);
    const Knowledge& k = loaded.knowledge;
    // The count is checked against the manifest, and the error points at that shard's line in the
    // manifest rather than at the shard file.
    if (k.neurons.size() != shards[s].neurons)
      throw BadInput::at(o.knowledge, shards[s].line, 1,
                         path + " holds " + std::to_string(k.neurons.size()) + " neurons, not the " +
                             std::to_string(shards[s].neurons) + " the manifest gives");
    for (size_t n = 0; n < k.neurons.size(); ++n)
      if (k.neurons[n].category == OCULON_NONE)
        throw BadInput::in(path, "neuron " + std::to_string(n) +
                                     " has category word 0xFFFF (a degenerate neuron of category 32767), which "
                                     "an engine never answers with and which hides the others while it fires "
                                     "nearest: shards recognised one by one cannot answer as one engine");
    // One engine has one global context (and norm).
    const uint16_t global = NX_Read(REG_GLOBAL_CONTEXT);
    // Read once the shard is loaded; the first shard fixes the value that the others are held to.
    if (s == 0) context = global;
    else if (global != context)
      throw BadInput::in(path, "its global context is " + std::to_string(global) + ", the first shard's " +
                                   std::to_string(context) + ": the shards of one store share one");
    // Each shard is checked against the rows on its own neurons, so a short-row refusal names the
    // shard file that holds the wide neurons.
    refuseShortRows(o.data, path, k, rows);
    Progress bar("classifying, shard " + std::to_string(s + 1) + " of " + std::to_string(shards.size()), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      const ShardAnswer a = recognise(rows[i], o.nearest);
      // The first shard's answer starts each row, and each later shard's answer is folded in with
      // merged, so after the last shard each row holds one merged answer.
      answers[i] = s == 0 ? a : merged(answers[i], a);
      bar.set(i + 1);
    }
  }
  return answers;
}

}  // namespace

void addClassifyCommand(CLI::App& app) {
  // Shared, so the callback, which runs after this function returns, still reaches the fields that
  // CLI11 writes the arguments into.
  auto o = std::make_shared<ClassifyOptions>();
  CLI::App* cmd =
      app.add_subcommand("classify",
                         "Recognise rows of data (a category or an empty first cell, then up to 256 components; "
                         "missing components are 0) with a knowledge file: for each row its category, distance and "
                         "state (known, uncertain, unknown); with labelled rows also the accuracy, the unknown and "
                         "uncertain shares and a confusion matrix.  Rows that all end before the last component the "
                         "neurons hold a value in are refused: they were made for another network.");
  cmd->add_option("FILE", o->knowledge,
                  "Knowledge file (.brn), or a sharded store's manifest (what learn -o NAME.shards writes)")
      ->required();
  cmd->add_option("DATA", o->data, "CSV file of rows")->required();
  cmd->add_flag("--nearest", o->nearest,
                "Nearest-neighbour mode: every neuron in context answers, so no row is unknown");
  cmd->callback([o] {
    std::vector<ShardAnswer> answers;
    std::vector<DataRow> rows;
    // For a manifest, the manifest is read before the rows; for a single file, the knowledge is
    // loaded before the rows are read. Both paths refuse an empty data file before any row is
    // recognised.
    if (isManifestFile(o->knowledge)) {
      const std::vector<ShardEntry> shards = readManifestFile(o->knowledge);
      rows = readDataFile(o->data);
      if (rows.empty()) throw BadInput::in(o->data, "no rows of data");
      answers = shardedAnswersOf(*o, shards, rows);
    } else {
      const LoadedKnowledge loaded = loadKnowledge(o->knowledge);
      rows = readDataFile(o->data);
      if (rows.empty()) throw BadInput::in(o->data, "no rows of data");
      answers = answersOf(*o, loaded.knowledge, rows);
    }
    // The table and the report are built in one string and written once at the end, so an error
    // thrown earlier writes nothing.
    std::string out = "row,label,category,distance,state\n";
    Scores scores;
    for (size_t i = 0; i < rows.size(); ++i) {
      const Result r = resultOf(answers[i]);
      scores.add(rows[i].category, r);
      // An unknown row leaves its category and distance cells empty, and an unlabelled row leaves
      // its label cell empty: row 3 of that kind prints "3,,,,unknown".
      const bool known = r.category != kUnknown;
      out += std::to_string(rows[i].row) + "," + (rows[i].category ? std::to_string(rows[i].category) : "") + "," +
             (known ? std::to_string(r.category) : "") + "," + (known ? std::to_string(r.distance) : "") + "," +
             r.state + "\n";
    }
    writeText("-", out + scores.report());
  });
}

}  // namespace oculon::cli
