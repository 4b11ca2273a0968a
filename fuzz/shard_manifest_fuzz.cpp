// A sharded store's manifest, as oculon classify reads it: any text is
// either refused with BadInput or read into shards of at most one engine,
// each named by a file beside the manifest; what was read writes out as a
// manifest that reads back to the same shards.
#include <cstdlib>
#include <string>

#include "tools/oculon/shard_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace oculon::cli;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const std::vector<ShardEntry> shards = readManifest(text, "store.shards");
    if (shards.empty() || !looksLikeManifest(text)) std::abort();
    for (const ShardEntry& s : shards)
      if (s.neurons > kMostShardNeurons || s.file.empty() || s.file.find('/') != std::string::npos || s.file == "." ||
          s.file == "..")
        std::abort();
    const std::vector<ShardEntry> again = readManifest(manifestText(shards), "again.shards");
    if (again.size() != shards.size()) std::abort();
    for (size_t i = 0; i < shards.size(); ++i)
      if (again[i].neurons != shards[i].neurons || again[i].file != shards[i].file) std::abort();
  } catch (const BadInput&) {
  }
  return 0;
}
