// oculon export FILE.brn [-o CSV] and oculon import CSV -o FILE.brn: a
// knowledge file as CSV text and back, byte for byte.
#include <CLI/CLI.hpp>
#include <memory>

#include "tools/oculon/commands.h"
#include "tools/oculon/knowledge_csv.h"
#include "tools/oculon/knowledge_io.h"
#include "tools/oculon/output_files.h"

namespace oculon::cli {

namespace {

struct TransferOptions {
  std::string input;
  std::string output = "-";
};

}  // namespace

void addTransferCommands(CLI::App& app) {
  auto exported = std::make_shared<TransferOptions>();
  CLI::App* cmd = app.add_subcommand(
      "export",
      "Write a knowledge file as CSV: one row per neuron (category, context, field, degenerate 0 "
      "or 1, then its 256 components), and rows starting with # for the project record, the header "
      "and the free neuron, so that import gives the same file back byte for byte.");
  cmd->add_option("FILE", exported->input, "Knowledge file (.brn)")->required();
  cmd->add_option("-o,--output", exported->output, "CSV file to write (standard output when - or not given)");
  cmd->callback([exported] {
    refuseFolder(exported->output);
    writeText(exported->output, knowledgeToCsv(loadKnowledge(exported->input)));
  });

  auto imported = std::make_shared<TransferOptions>();
  cmd = app.add_subcommand(
      "import",
      "Make a knowledge file from CSV as export writes it.  Neuron rows hold category (1 to 32767), "
      "context, field, degenerate (0 or 1) and up to 256 components (missing ones are 0).  Without "
      "a #project row the file gets the library's new project record; rows starting with # and a "
      "space are comments.  Rows of data (a category, then components) are refused: oculon learn "
      "teaches a network from them.");
  cmd->add_option("CSV", imported->input, "CSV file of neurons")->required();
  cmd->add_option("-o,--output", imported->output, "Knowledge file to write (.brn)")->required();
  cmd->callback([imported] {
    refuseFolder(imported->output);
    CsvText text = CsvText::load(imported->input);
    installKnowledge(knowledgeFromCsv(text));
    saveKnowledge(imported->output);
  });
}

}  // namespace oculon::cli
