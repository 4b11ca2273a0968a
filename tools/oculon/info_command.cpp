// oculon info FILE.brn [--json]: what a knowledge file holds.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "tools/oculon/commands.h"
#include "tools/oculon/knowledge_io.h"
#include "tools/oculon/output_files.h"
#include "tools/oculon/text_output.h"

namespace oculon::cli {

namespace {

struct InfoOptions {
  std::string file;
  bool json = false;
};

// Neurons of one category; degenerate ones are counted in both fields.
struct Tally {
  size_t neurons = 0;
  size_t degenerate = 0;
};

// Everything both outputs report, gathered once from the neurons and the loaded registers, so the
// text and JSON show the same numbers.
struct Facts {
  size_t neurons = 0;
  size_t degenerate = 0;
  std::map<uint16_t, Tally> categories;
  std::map<uint16_t, size_t> contexts;
  std::vector<uint16_t> fields;  // sorted
  bool largestDifference = false;
  uint16_t globalContext = 0;
  // Six registers from REG_ROI_LEFT on, printed as left, top, width, height, block width and block
  // height.
  uint16_t region[6] = {};
};

Facts gather(const Knowledge& k) {
  Facts f;
  f.neurons = k.neurons.size();
  for (const NeuronRecord& n : k.neurons) {
    const bool degenerate = (n.category & CATEGORY_DEGENERATE) != 0;
    // Categories are keyed without the degenerate bit, so a category's degenerate neurons fall
    // into the same tally as its others.
    Tally& t = f.categories[categoryOf(n)];
    ++t.neurons;
    // The bool adds 0 or 1 to both counts.
    t.degenerate += degenerate;
    f.degenerate += degenerate;
    ++f.contexts[n.context];
    f.fields.push_back(n.influenceField);
  }
  // Sorted, so front and back are the smallest and largest, and median can index directly.
  std::sort(f.fields.begin(), f.fields.end());
  // What the loaded network works with: the project record's registers
  // applied over the reset values.
  f.globalContext = NX_Read(REG_GLOBAL_CONTEXT);
  // The CONTEXT_MAX_NORM bit selects the norm; both outputs mask it off to show the context number
  // alone.
  f.largestDifference = (f.globalContext & CONTEXT_MAX_NORM) != 0;
  for (uint16_t i = 0; i < 6; ++i) f.region[i] = NX_Read(static_cast<uint16_t>(REG_ROI_LEFT + i));
  return f;
}

// Of two middle values, the lower one: always a field some neuron has.
uint16_t median(const std::vector<uint16_t>& sorted) { return sorted[(sorted.size() - 1) / 2]; }

// "1 neuron", but "0 neurons" and "3 neurons".
std::string plural(size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// A name as text: up to its first NUL (files whose names are padded with
// NULs, not spaces, showed them as twenty \x00), without the padding.
std::string shownName(const char (&field)[20]) {
  // nameText strips only trailing spaces, so a NUL-padded name keeps its NULs until the next line
  // cuts at the first one. When there is no NUL, find gives npos and min keeps the whole name.
  std::string name = nameText(field);
  name.resize(std::min(name.find('\0'), name.size()));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string categoryName(const ProjectRecord& p, uint16_t category) {
  // The record holds 256 category names, so categories from 256 up show with no name.
  return category < 256 ? shownName(p.categoryNames[category]) : std::string();
}

std::string asText(const Knowledge& k, const Facts& f) {
  const ProjectRecord& p = *k.project;
  // Room is the chip count times OCULON_NEURONS neurons a chip.
  std::string out =
      "chips: " + std::to_string(k.chips) + " (room for " + std::to_string(k.chips * OCULON_NEURONS) + " neurons)\n";
  out += "neurons: " + std::to_string(f.neurons) + " (" + std::to_string(f.degenerate) + " degenerate)\n";
  out += "categories: " + std::to_string(f.categories.size()) + "\n";
  for (const auto& [category, tally] : f.categories) {
    const std::string name = categoryName(p, category);
    out += "  category " + std::to_string(category) + (name.empty() ? "" : " \"" + displayText(name) + "\"") + ": " +
           plural(tally.neurons, "neuron") +
           (tally.degenerate > 0 ? " (" + std::to_string(tally.degenerate) + " degenerate)" : "") + "\n";
  }
  // median indexes the vector, so it is only reached when at least one neuron gave a field.
  if (f.fields.empty()) out += "influence fields: none\n";
  else
    out += "influence fields: smallest " + std::to_string(f.fields.front()) + ", median " +
           std::to_string(median(f.fields)) + ", largest " + std::to_string(f.fields.back()) + "\n";
  out += "contexts: " + std::to_string(f.contexts.size()) + "\n";
  for (const auto& [context, count] : f.contexts)
    out += "  context " + std::to_string(context) + ": " + plural(count, "neuron") + "\n";
  out += std::string("norm: ") + (f.largestDifference ? "largest difference" : "sum of differences") +
         " (global context " + std::to_string(f.globalContext & ~CONTEXT_MAX_NORM) + ")\n";
  out += "project: \"" + displayText(shownName(p.projectName)) + "\"\n";
  std::string names;
  // All 256 names are listed, including those of categories with no neurons; empty ones are
  // skipped.
  for (int c = 0; c < 256; ++c) {
    const std::string name = shownName(p.categoryNames[c]);
    if (!name.empty()) names += (names.empty() ? "" : ", ") + std::to_string(c) + " \"" + displayText(name) + "\"";
  }
  out += "category names: " + (names.empty() ? std::string("none") : names) + "\n";
  // The limits come straight from the registers, not from Facts.
  out += "influence-field limits: " + std::to_string(NX_Read(REG_MIN_INFLUENCE_FIELD)) + " to " +
         std::to_string(NX_Read(REG_MAX_INFLUENCE_FIELD)) + "\n";
  out += "region: left " + std::to_string(f.region[0]) + ", top " + std::to_string(f.region[1]) + ", " +
         std::to_string(f.region[2]) + " x " + std::to_string(f.region[3]) + ", blocks " + std::to_string(f.region[4]) +
         " x " + std::to_string(f.region[5]) + "\n";
  return out;
}

std::string asJson(const std::string& file, const Knowledge& k, const Facts& f) {
  using nlohmann::ordered_json;
  const ProjectRecord& p = *k.project;
  // ordered_json keeps keys in insertion order, so the JSON lists them as they are set here.
  ordered_json j;
  j["file"] = file;
  j["chips"] = k.chips;
  j["capacity"] = k.chips * OCULON_NEURONS;
  j["neurons"] = f.neurons;
  j["degenerate"] = f.degenerate;
  ordered_json categories = ordered_json::array();
  for (const auto& [category, tally] : f.categories) {
    ordered_json c = {{"category", category}, {"neurons", tally.neurons}, {"degenerate", tally.degenerate}};
    const std::string name = categoryName(p, category);
    if (!name.empty()) c["name"] = displayText(name, false);
    categories.push_back(c);
  }
  j["categories"] = categories;
  // null when there are no neurons, in place of the three numbers.
  j["influence_field"] =
      f.fields.empty()
          ? ordered_json(nullptr)
          : ordered_json{{"smallest", f.fields.front()}, {"median", median(f.fields)}, {"largest", f.fields.back()}};
  ordered_json contexts = ordered_json::array();
  for (const auto& [context, count] : f.contexts) contexts.push_back({{"context", context}, {"neurons", count}});
  j["contexts"] = contexts;
  j["norm"] = f.largestDifference ? "largest" : "sum";
  j["global_context"] = f.globalContext & ~CONTEXT_MAX_NORM;
  ordered_json names = ordered_json::array();
  for (int c = 0; c < 256; ++c) {
    const std::string name = shownName(p.categoryNames[c]);
    if (!name.empty()) names.push_back({{"category", c}, {"name", displayText(name, false)}});
  }
  j["project"] = {{"name", displayText(shownName(p.projectName), false)}, {"category_names", names}};
  j["influence_field_limits"] = {{"minimum", NX_Read(REG_MIN_INFLUENCE_FIELD)},
                                 {"maximum", NX_Read(REG_MAX_INFLUENCE_FIELD)}};
  j["region"] = {{"left", f.region[0]},   {"top", f.region[1]},         {"width", f.region[2]},
                 {"height", f.region[3]}, {"block_width", f.region[4]}, {"block_height", f.region[5]}};
  // Two-space indent, non-ASCII text left as it is, and bytes that are not valid UTF-8 replaced
  // instead of making dump throw.
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

void addInfoCommand(CLI::App& app) {
  // Shared so the callback, which runs after this function returns, still reaches the options
  // CLI11 fills while parsing.
  auto o = std::make_shared<InfoOptions>();
  CLI::App* cmd =
      app.add_subcommand("info",
                         "Show what a knowledge file holds: the chips of its network, its neurons, categories and how "
                         "many neurons each holds, influence fields (smallest, median, largest), degenerate neurons, "
                         "contexts, norm, and the "
                         "project record's texts.");
  cmd->add_option("FILE", o->file, "Knowledge file (.brn)")->required();
  cmd->add_flag("--json", o->json, "Print the same as JSON");
  cmd->callback([o] {
    // k refers into loaded, which lives until the callback ends.
    const LoadedKnowledge loaded = loadKnowledge(o->file);
    const Knowledge& k = loaded.knowledge;
    const Facts f = gather(k);
    writeText("-", o->json ? asJson(o->file, k, f) : asText(k, f));
  });
}

}  // namespace oculon::cli
