// The commands of the oculon tool; each adds itself to the command line and
// runs from its callback.  They reach Oculon only through oculon.h.
#pragma once

namespace CLI {
class App;
}

namespace oculon::cli {

void addInfoCommand(CLI::App& app);
void addTransferCommands(CLI::App& app);  // export and import
void addLearnCommand(CLI::App& app);
void addClassifyCommand(CLI::App& app);
void addScanCommand(CLI::App& app);

}  // namespace oculon::cli
