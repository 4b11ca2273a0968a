/*
 * Builds the report that the learn command prints: how far learning went, and how the network
 * answers the rows it was taught when they are recognised again. findConflicts groups rows by
 * their raw component bytes and flags views that were taught more than one category. answerAgain
 * feeds the rows to NX_RecoVectors in chunks and counts unknown and wrong answers. countDegenerate
 * reads every committed neuron. Both findConflicts and answerAgain go through taughtCategory, so a
 * fixed category overrides each row's own; LearnReport then turns these counts into summary lines
 * and a single warning line.
 */
#include "tools/oculon/learn_report.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "tools/oculon/knowledge.h"
#include "tools/oculon/progress.h"
#include "tools/oculon/text_output.h"

namespace oculon::cli {

namespace {

// Rows recognised in one call: bounded so that the records stay small
// whatever the number of rows.
constexpr size_t kChunk = 4096;

// A nonzero fixed category wins over the row's own. With fixed 9, rows of categories 1 and 2 are
// both taught 9, so they never conflict.
uint16_t taughtCategory(const DataRow& row, uint16_t fixedCategory) {
  return fixedCategory != 0 ? fixedCategory : row.category;
}

// The key spans the whole components array, zeros past the row's width included, so a
// one-component row 5 equals the row 5, 0. The view points into `rows`, which outlives the map.
std::string_view view(const DataRow& row) {
  return {reinterpret_cast<const char*>(row.components.data()), sizeof row.components};
}

std::string count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string share(size_t n, size_t rows) { return count(n, "row", "rows") + " (" + percent(n, rows) + ")"; }

}  // namespace

Conflicts findConflicts(const std::vector<DataRow>& rows, uint16_t fixedCategory) {
  struct View {
    uint16_t category;  // the first row's
    bool mixed = false;
    size_t rows = 0;
  };
  std::unordered_map<std::string_view, View> views;
  views.reserve(rows.size());
  for (const DataRow& row : rows) {
    const uint16_t category = taughtCategory(row, fixedCategory);
    // try_emplace keeps the category of the view's first row, and any later row that differs marks
    // the view mixed. `rows` counts every row of the view, so categories 1, 3, 1, 2 on one view
    // give a mixed view of 4 rows.
    View& v = views.try_emplace(view(row), View{category}).first->second;
    v.mixed = v.mixed || v.category != category;
    ++v.rows;
  }
  Conflicts c;
  for (const auto& [components, v] : views)
    if (v.mixed) {
      ++c.views;
      c.rows += v.rows;
    }
  return c;
}

Answers answerAgain(const std::vector<DataRow>& rows, uint16_t fixedCategory, bool compare) {
  Answers a;
  NX_Write(REG_STATUS, 0);
  // One buffer of at most kChunk records is reused for every chunk; with no rows the loop never
  // runs and both counts stay 0.
  std::vector<VectorRecord> records(std::min(kChunk, rows.size()));
  uint8_t summary[RECO_SUMMARY_BYTES] = {};
  Progress bar("recognising the training rows", rows.size());
  for (size_t first = 0; first < rows.size(); first += kChunk) {
    const size_t n = std::min(kChunk, rows.size() - first);
    for (size_t i = 0; i < n; ++i) {
      // Each record is zeroed before use, so a record the library leaves untouched reads as status
      // 0, which is counted as unknown.
      std::memset(&records[i], 0, sizeof records[i]);
      std::memcpy(records[i].components, rows[first + i].components.data(), sizeof records[i].components);
    }
    // One best match a row (a 16-bit word, little-endian).
    summary[RECO_SUMMARY_MATCHES] = 1;
    summary[RECO_SUMMARY_MATCHES + 1] = 0;
    // An empty store leaves every record as it was: status 0, unknown.
    NX_RecoVectors(reinterpret_cast<uint16_t*>(records.data()), static_cast<uint16_t>(n), summary);
    for (size_t i = 0; i < n; ++i) {
      const VectorRecord& r = records[i];
      const uint16_t taught = taughtCategory(rows[first + i], fixedCategory);
      // Rows taught category 0, or any row when `compare` is false, can only count as unknown. The
      // mask drops the degenerate bit before the categories are compared.
      if (r.status == 0) ++a.unknown;
      else if (compare && taught != 0 && (r.categories[0] & CATEGORY_MASK) != taught) ++a.wrong;
    }
    // The bar is given the number of rows finished so far, not the size of the chunk.
    bar.set(first + n);
  }
  return a;
}

size_t countDegenerate() {
  const uint16_t committed = NX_Read(REG_COMMITTED);
  size_t degenerate = 0;
  NeuronRecord n{};
  for (uint16_t i = 0; i < committed; ++i) {
    NX_ReadNeuron(i, reinterpret_cast<uint16_t*>(&n));
    // The bool adds 1 for each neuron whose category word has the degenerate bit set.
    degenerate += (n.category & CATEGORY_DEGENERATE) != 0;
  }
  return degenerate;
}

std::string LearnReport::summary() const {
  std::string out;
  if (passes) out += "passes: " + std::to_string(*passes) + "\n";
  out += "rows: " + std::to_string(rows) + "\n";
  if (shards) out += "shards: " + std::to_string(*shards) + "\n";
  out += "chips: " + std::to_string(chips);
  // A stopped growth is mentioned only when the network is full; with room left the chips line
  // stays bare.
  const bool stopped = growthStopped && full();
  if (grownFrom)
    out += " (grown from " + std::to_string(*grownFrom) + " as the network filled" +
           (stopped ? ", then no further: the last passes committed only degenerate neurons)" : ")");
  else if (stopped) out += " (not grown: the last passes committed only degenerate neurons)";
  out += "\n";
  out += "neurons: " + std::to_string(neurons) + " of " + std::to_string(capacity) + " (" + std::to_string(degenerate) +
         " degenerate)\n";
  // Each optional count is printed whenever it is set, even at 0, as its share of all rows.
  if (notStored) out += "not stored: " + share(*notStored, rows) + "\n";
  if (unknown) out += "unknown: " + share(*unknown, rows) + "\n";
  if (wrong) out += "wrong: " + share(*wrong, rows) + "\n";
  if (conflicts)
    out += "taught with different categories: " + count(conflicts->views, "view", "views") + " (" +
           count(conflicts->rows, "row", "rows") + ")\n";
  return out;
}

std::string LearnReport::warning() const {
  if (!fellShort()) return "";
  std::vector<std::string> parts;
  // A chain shorter than the longest could have held more, unless what
  // filled it were degenerate neurons.
  const std::string moreChips = growthStopped        ? "; more chips would only hold more degenerate neurons"
                                : chips < kMostChips ? "; --chips takes up to " + std::to_string(kMostChips)
                                                     : "";
  // When notStored is set, the full-network text names the rows left out; otherwise it gives
  // neurons against the capacity.
  if (full())
    parts.push_back(notStored ? "the network is full: " + std::to_string(*notStored) + " of " + std::to_string(rows) +
                                    " rows were not stored, and their scores count only the first " +
                                    std::to_string(capacity) + " (" + chipsText(chips) + moreChips + ")"
                              : "the network is full (" + std::to_string(neurons) + " of " + std::to_string(capacity) +
                                    " neurons in " + chipsText(chips) + moreChips + ")");
  const size_t u = unknown.value_or(0), w = wrong.value_or(0);
  if (u > 0 || w > 0) {
    // The first number reported is the unknown count if there is any, otherwise the wrong count.
    // With u 2 and w 159 the part reads "2 of 500 training rows are unknown and 159 wrong".
    const size_t first = u > 0 ? u : w;
    std::string answers = "after learning, " + std::to_string(first) + " of " + std::to_string(rows) +
                          " training rows " + (first == 1 ? "is " : "are ") + (u > 0 ? "unknown" : "wrong");
    if (u > 0 && w > 0) answers += " and " + std::to_string(w) + " wrong";
    parts.push_back(answers);
  }
  if (conflicts && conflicts->views > 0)
    parts.push_back(count(conflicts->views, "view was", "views were") + " taught with different categories (" +
                    count(conflicts->rows, "row", "rows") + ")");
  std::string line;
  // The parts are joined with "; " into one line with no newline.
  for (const std::string& part : parts) line += (line.empty() ? "" : "; ") + part;
  return line;
}

}  // namespace oculon::cli
