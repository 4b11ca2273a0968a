// Helpers for the tests of the oculon tool: running it as a user would,
// with files in a scratch folder, and knowledge files made through the
// library's entry points.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "oculon.h"
#include "testing/scratch_files.h"

extern char** environ;

namespace oculon::cli::testing {

using oculon::testing::FileSizeLimit;
using oculon::testing::readBytes;
using oculon::testing::ScratchFolder;
using oculon::testing::writeBytes;

struct ToolRun {
  int status = -1;  // exit status; -1 when the tool did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs the oculon tool with `args`; its standard output and error go to
// files of their own, outside `folder` so that a test can see everything
// the tool left there.
inline ToolRun runTool(const std::vector<std::string>& args) {
  static ScratchFolder streams;
  const std::string out = streams.file("out"), err = streams.file("err");
  std::vector<std::string> all = {OCULON_TOOL};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  ToolRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = readText(out);
  run.err = readText(err);
  return run;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

inline NeuronRecord neuron(uint16_t category, std::initializer_list<uint16_t> components, uint16_t field,
                           uint16_t context = 1) {
  NeuronRecord r{};
  r.context = context;
  std::copy(components.begin(), components.end(), r.components);
  r.influenceField = field;
  r.category = category;
  return r;
}

inline uint16_t* words(NeuronRecord& r) { return reinterpret_cast<uint16_t*>(&r); }

// An engine of `chips` chips, current on this thread while it lives; the
// engine that was current before comes back afterwards.
class ChainOfChips {
 public:
  explicit ChainOfChips(uint16_t chips) : engine_(NX_CreateEngine(chips)), previous_(NX_SelectEngine(engine_)) {}
  ~ChainOfChips() {
    NX_SelectEngine(previous_);
    NX_DestroyEngine(engine_);
  }
  ChainOfChips(const ChainOfChips&) = delete;
  ChainOfChips& operator=(const ChainOfChips&) = delete;

 private:
  OculonEngine* engine_;
  OculonEngine* previous_;
};

// The length of a knowledge file of `chips` chips.
inline size_t knowledgeFileBytes(size_t chips) {
  return sizeof(ProjectRecord) + sizeof(KnowledgeHeader) + chips * OCULON_NEURONS * sizeof(NeuronRecord);
}

// A fresh engine holding `neurons`, saved to `path` with a new project.
inline void saveNetwork(const std::string& path, std::vector<NeuronRecord> neurons) {
  NX_Init();
  NX_InitProject();
  for (size_t i = 0; i < neurons.size(); ++i) NX_WriteNeuron(static_cast<uint16_t>(i), words(neurons[i]));
  ASSERT_EQ(NX_SaveBRN(path.c_str()), neurons.size());
}

inline NeuronRecord readNeuron(uint16_t index) {
  NeuronRecord r{};
  NX_ReadNeuron(index, words(r));
  return r;
}

// A CSV row of the whole numbers given.
inline std::string row(std::initializer_list<long> cells) {
  std::string out;
  for (long c : cells) out.append(out.empty() ? "" : ",").append(std::to_string(c));
  return out + "\n";
}

// A data row: category, then `count` components of `value`.
inline std::string filledRow(long category, uint16_t value, int count = OCULON_COMPONENTS) {
  std::string out = category > 0 ? std::to_string(category) : "";
  for (int i = 0; i < count; ++i) out.append(",").append(std::to_string(value));
  return out + "\n";
}

}  // namespace oculon::cli::testing
