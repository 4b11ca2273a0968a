// NX_CheckBRN: whether a file can be loaded as knowledge, without loading it.
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "interchange/file_failure.h"
#include "library/current_engine.h"
#include "library/knowledge_layout.h"
#include "library/record_layout.h"
#include "oculon.h"

using namespace oculon::library;

extern "C" int32_t NX_CheckBRN(const char* path, uint16_t* chips) {
  oculon_file_failure_clear();
  const int mostChips = currentEngine().core.chips();
  struct stat info;
  if (::stat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
    oculon_file_failure_set("cannot read %s: it is a folder", path);
    return -1;
  }
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    oculon_file_failure_errno("cannot open", path, errno);
    return -1;
  }
  // Read one byte more than the largest layout this engine holds, to tell a
  // longer file from one of the right length (a longer one is measured),
  // and no more than a plain file holds.
  const size_t largest = kProjectRecordBytes + kKnowledgeHeaderBytes +
                         static_cast<size_t>(mostChips) * OCULON_NEURONS * sizeof(NeuronRecord);
  size_t room = largest + 1;
  struct stat opened;
  if (::fstat(fileno(f), &opened) == 0 && S_ISREG(opened.st_mode))
    room = std::min(room, static_cast<size_t>(opened.st_size) + 1);
  std::vector<uint8_t> bytes(room);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  long size = static_cast<long>(bytes.size());
  if (!failed && bytes.size() > largest && std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::fclose(f);
  if (failed) {
    oculon_file_failure_errno("cannot read", path, error);
    return -1;
  }
  // A longer file is judged by its length alone.
  const LayoutCheck check =
      bytes.size() > largest ? LayoutCheck{std::nullopt, knowledgeLengthProblem(static_cast<size_t>(size), mostChips)
                                                             .value_or("is not a knowledge file: it is longer than " +
                                                                       std::to_string(largest) + " bytes")}
                             : checkKnowledgeLayout(bytes, mostChips);
  if (!check.layout) {
    oculon_file_failure_set("%s %s", path, check.problem.c_str());
    return -1;
  }
  if (chips != nullptr) *chips = static_cast<uint16_t>(check.layout->chips);
  return check.layout->neurons;
}
