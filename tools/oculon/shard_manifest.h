// A sharded store's manifest: the knowledge files of its shards, in shard
// order, each with the number of neurons it holds.  The files lie beside
// the manifest; each is a knowledge file of its own.
//
//   oculon-shards 1
//   # lines starting with '#' are comments
//   63488 fashion-1.brn
//   56512 fashion-2.brn
//
// The first line names the format; every other line that is not blank or
// a comment gives a shard: its neuron count (0 to 63488, one engine's
// most), one space, and its file name (no folder part, no control
// characters).  A carriage return before a line's end is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "oculon.h"
#include "tools/oculon/cli_errors.h"

namespace oculon::cli {

inline constexpr std::string_view kManifestSignature = "oculon-shards 1";
inline constexpr uint32_t kMostShardNeurons = static_cast<uint32_t>(OCULON_MAX_CHIPS) * OCULON_NEURONS;

struct ShardEntry {
  uint32_t neurons = 0;
  std::string file;  // a name in the manifest's folder
  size_t line = 0;   // where the manifest gives it, from 1
};

// Whether text starting with `start` is a manifest: its first line begins
// with the signature.
bool looksLikeManifest(std::string_view start);

// The shards a manifest lists, in order.  BadInput naming `name`, the line
// and the column for anything else: another first line, a count that is
// not a whole number from 0 to 63488, a missing or unusable file name, no
// shard at all.
std::vector<ShardEntry> readManifest(std::string_view text, const std::string& name);

// The manifest of these shards, as readManifest reads it.
std::string manifestText(const std::vector<ShardEntry>& shards);

}  // namespace oculon::cli
