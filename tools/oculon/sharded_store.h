// Sharded stores on disk: a manifest (shard_manifest.h) and the knowledge
// files of its shards beside it, each a knowledge file of its own that
// every command reads as such.
#pragma once

#include <string>
#include <vector>

#include "tools/oculon/shard_manifest.h"

namespace oculon::cli {

// Whether FILE starts as a manifest does; false when it cannot be read
// (the knowledge-file reader then says why).
bool isManifestFile(const std::string& path);

// The shards FILE lists; BadInput when it cannot be read or is no manifest.
std::vector<ShardEntry> readManifestFile(const std::string& path);

// The path of a shard's knowledge file: beside the manifest.
std::string shardPath(const std::string& manifest, const std::string& file);

// Whether an output name asks for a sharded store: it ends in ".shards".
bool namesShardedStore(const std::string& output);

// The knowledge file of shard `index` (from 0) of the store whose manifest
// is `output`: "NAME-1.brn" for "NAME.shards".
std::string shardFileName(const std::string& output, size_t index);

}  // namespace oculon::cli
