// oculon: knowledge files, learning and recognition from the command line.
// An outside program of the library like any other: it reaches Oculon only
// through oculon.h.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "oculon.h"
#include "tools/oculon/cli_errors.h"
#include "tools/oculon/commands.h"
#include "tools/oculon/progress.h"

namespace {

std::string versionText(int32_t v) {
  return std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." + std::to_string(v % 100);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace oculon::cli;
  CLI::App app("Look inside knowledge files, turn them into CSV and back, teach and test a network "
               "from CSV data, and scan pictures.",
               "oculon");
  app.set_version_flag("--version", "oculon " + versionText(OCULON_VERSION) + ", library " +
                                        versionText(NX_Version()));
  std::string progress = "auto";
  app.add_option("--progress", progress,
                 "Progress bar on standard error: auto (on a terminal, for work over about a "
                 "second), always, never")
      ->check(CLI::IsMember({"auto", "always", "never"}))
      ->capture_default_str()
      ->each([](const std::string& mode) {
        Progress::setMode(mode == "always" ? ProgressMode::Always
                          : mode == "never" ? ProgressMode::Never
                                            : ProgressMode::Auto);
      });
  app.require_subcommand(1);
  app.fallthrough();
  addInfoCommand(app);
  addTransferCommands(app);
  addLearnCommand(app);
  addClassifyCommand(app);
  addScanCommand(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version end well; every other fault of the command line is
    // refused input.
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const BadInput& e) {
    std::fprintf(stderr, "oculon: %s\n", e.what());
    return 2;
  } catch (const CannotWrite& e) {
    std::fprintf(stderr, "oculon: %s\n", e.what());
    return 1;
  }
  return 0;
}
