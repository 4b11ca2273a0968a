// oculon export FILE.brn [-o CSV] and oculon import CSV -o FILE.brn: a
// knowledge file as CSV text and back, byte for byte.
#include <CLI/CLI.hpp>
#include <memory>

#include "tools/oculon/cli_errors.h"
#include "tools/oculon/commands.h"
#include "tools/oculon/knowledge_csv.h"
#include "tools/oculon/knowledge_io.h"
#include "tools/oculon/output_files.h"

namespace oculon::cli {

namespace {

// Each subcommand has its own set of options. output defaults to "-", standard output, which
// export uses when -o is absent.
struct TransferOptions {
  std::string input;
  std::string output = "-";
  int chips = 0;  // 0: as the text says, or the fewest that hold its neurons
  bool bareNeuronRows = false;
};

// The chips of the imported network: those asked for, those of the #chips
// row that export writes, or the fewest that hold the neurons (and the free
// neuron).  BadInput when the network does not fit the chips asked for.
uint16_t chipsFor(const Knowledge& k, const TransferOptions& o) {
  // The order of choice is --chips, then the #chips row, then the fewest chips that hold the
  // records.
  const auto chips = static_cast<uint16_t>(o.chips != 0 ? o.chips : k.chips != 0 ? k.chips : chipsToHold(k.records()));
  // Three chips, for example, hold 3 × OCULON_NEURONS neurons.
  const size_t capacity = static_cast<size_t>(chips) * OCULON_NEURONS;
  if (k.neurons.size() > capacity)
    throw BadInput::in(o.input, "holds " + std::to_string(k.neurons.size()) + " neurons, more than the " +
                                    std::to_string(capacity) + " of --chips " + std::to_string(chips));
  // The neurons can fit while the records do not: records() counts beyond the neuron rows, and the
  // message names the free-neuron row.
  if (k.records() > capacity)
    throw BadInput::in(o.input, "its " + std::to_string(k.neurons.size()) + " neurons fill --chips " +
                                    std::to_string(chips) +
                                    " and leave no room for the #free-neuron row (leave that row out, or take "
                                    "a chip more)");
  return chips;
}

}  // namespace

// Registers export and import. Each callback captures its own shared options.
void addTransferCommands(CLI::App& app) {
  auto exported = std::make_shared<TransferOptions>();
  CLI::App* cmd =
      app.add_subcommand("export",
                         "Write a knowledge file as CSV: one row per neuron (category, context, field, degenerate 0 "
                         "or 1, then its 256 components), and rows starting with # for the rest: the chips (of a "
                         "network of more than one), the project record, the header and the free neuron, so that "
                         "import gives the same file back byte for byte.");
  cmd->add_option("FILE", exported->input, "Knowledge file (.brn)")->required();
  cmd->add_option("-o,--output", exported->output, "CSV file to write (standard output when - or not given)");
  cmd->callback([exported] {
    // The folder check runs before the knowledge file is read.
    refuseFolder(exported->output);
    const LoadedKnowledge loaded = loadKnowledge(exported->input);
    writeText(exported->output, knowledgeToCsv(loaded.knowledge));
  });

  auto imported = std::make_shared<TransferOptions>();
  cmd = app.add_subcommand(
      "import",
      "Make a knowledge file from CSV as export writes it.  Neuron rows hold category (1 to 32767), "
      "context, field, degenerate (0 or 1) and up to 256 components (missing ones are 0).  Without "
      "a #project row the file gets the library's new project record; rows starting with # and a "
      "space are comments.  Rows of data (a category, then components) are refused: oculon learn "
      "teaches a network from them.  The network gets the chips of --chips, else those of the "
      "#chips row (export writes it for more than one chip), else the fewest that hold its neurons.");
  cmd->add_option("CSV", imported->input, "CSV file of neurons")->required();
  cmd->add_option("-o,--output", imported->output, "Knowledge file to write (.brn)")->required();
  // Limited to 1 to kMostChips, so 0 can only mean "not given".
  cmd->add_option("--chips", imported->chips,
                  "Chips of the network, 1 to 31, 2048 neurons each (the file takes 5174 + 1064960 bytes a "
                  "chip)")
      ->check(CLI::Range(1, static_cast<int>(kMostChips)));
  cmd->add_flag("--bare-neuron-rows", imported->bareNeuronRows,
                "Take rows of numbers as neurons without the column row or # rows before them");
  // Steps run in this order: parse the CSV into a Knowledge, choose the chips, build the engine,
  // install and save. The engine lives until the callback ends, so it exists while
  // installKnowledge and saveKnowledge run.
  cmd->callback([imported] {
    refuseFolder(imported->output);
    CsvText text = CsvText::load(imported->input);
    const Knowledge k = knowledgeFromCsv(text, imported->bareNeuronRows);
    const ChipEngine engine(chipsFor(k, *imported));
    installKnowledge(k);
    saveKnowledge(imported->output);
  });
}

}  // namespace oculon::cli
