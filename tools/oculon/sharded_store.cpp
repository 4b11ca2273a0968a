/*
 * Ties sharded stores to paths on disk. It tells a manifest by its first bytes, reads one, finds
 * shard files in the manifest's folder, and derives the names of a new store's shard files from an
 * output name ending in ".shards".
 */
#include "tools/oculon/sharded_store.h"

#include <sys/stat.h>

#include <fstream>

#include "tools/oculon/text_file.h"

namespace oculon::cli {

namespace {

constexpr std::string_view kExtension = ".shards";

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool isManifestFile(const std::string& path) {
  struct stat info;
  // Missing files and anything but a regular file give false.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  std::string start(kManifestSignature.size(), '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  // in is false when the file is shorter than the signature, so such files are not taken as
  // manifests.
  return in && looksLikeManifest(start);
}

std::vector<ShardEntry> readManifestFile(const std::string& path) { return readManifest(readTextFile(path), path); }

// For example, "data/a.shards" with "x.brn" gives "data/x.brn"; a manifest path with no slash
// gives the file name alone.
std::string shardPath(const std::string& manifest, const std::string& file) {
  const size_t slash = manifest.rfind('/');
  return slash == std::string::npos ? file : manifest.substr(0, slash + 1) + file;
}

bool namesShardedStore(const std::string& output) {
  const std::string name = baseName(output);
  // The strict > keeps a bare ".shards" from counting as a store.
  return name.size() > kExtension.size() &&
         name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) == 0;
}

std::string shardFileName(const std::string& output, size_t index) {
  const std::string name = baseName(output);
  // Assumes namesShardedStore(output). The result is a base name only: "out/fashion.shards" with
  // index 0 gives "fashion-1.brn".
  return name.substr(0, name.size() - kExtension.size()) + "-" + std::to_string(index + 1) + ".brn";
}

}  // namespace oculon::cli
