// oculon: knowledge files, learning and recognition from the command line.
// An outside program of the library like any other: it reaches Oculon only
// through oculon.h.
#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "oculon.h"
#include "tools/oculon/cli_errors.h"
#include "tools/oculon/commands.h"
#include "tools/oculon/progress.h"

namespace {

std::string versionText(int32_t v) {
  return std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." + std::to_string(v % 100);
}

// A fault of the command line as one line, as every other refusal is:
// CLI11's message (lines joined, a leading capital lowered as in the
// tool's own messages) and where the options are shown.
std::string usageLine(const CLI::App& app, const CLI::ParseError& e) {
  // CLI11 takes a word that names no command for a stray argument.
  const std::vector<std::string> stray = app.remaining();
  if (app.get_subcommands().empty() && !stray.empty() && stray.front().rfind('-', 0) != 0) {
    std::string commands;
    for (const CLI::App* sub : app.get_subcommands({})) commands += (commands.empty() ? "" : ", ") + sub->get_name();
    return "oculon: " + stray.front() + " is no command; the commands are " + commands;
  }
  std::string message = e.what();
  while (!message.empty() && message.back() == '\n') message.pop_back();
  for (size_t at; (at = message.find('\n')) != std::string::npos;) message.replace(at, 1, "; ");
  if (message.size() > 1 && std::isupper(static_cast<unsigned char>(message[0])) &&
      (std::islower(static_cast<unsigned char>(message[1])) || message[1] == ' '))
    message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
  std::string command = "oculon";
  for (const CLI::App* sub : app.get_subcommands()) command += " " + sub->get_name();
  return "oculon: " + message + " (" + command + " --help shows the options)";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace oculon::cli;
  CLI::App app(
      "Look inside knowledge files, turn them into CSV and back, teach and test a network "
      "from CSV data, and scan pictures.",
      "oculon");
  app.set_version_flag("--version", "oculon " + versionText(OCULON_VERSION) + ", library " + versionText(NX_Version()));
  std::string progress = "auto";
  app.add_option("--progress", progress,
                 "Progress bar on standard error: auto (on a terminal, for work over about a "
                 "second), always, never")
      ->check(CLI::IsMember({"auto", "always", "never"}))
      ->capture_default_str()
      ->each([](const std::string& mode) {
        Progress::setMode(mode == "always"  ? ProgressMode::Always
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
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    std::fprintf(stderr, "%s\n", usageLine(app, e).c_str());
    return 2;
  } catch (const BadInput& e) {
    std::fprintf(stderr, "oculon: %s\n", e.what());
    return 2;
  } catch (const CannotWrite& e) {
    std::fprintf(stderr, "oculon: %s\n", e.what());
    return 1;
  } catch (const NoMemory& e) {
    std::fprintf(stderr, "oculon: %s\n", e.what());
    return 1;
  } catch (const FellShort&) {
    return 3;
  }
  return 0;
}
