/*
 * Loads the Oculon shared library at run time and calls its exported functions through typed
 * wrappers. open must succeed first, because it sets the handle that verify and every wrapper look
 * names up in. verify checks all names in advance but caches nothing. Each wrapper goes through
 * bound, which looks up its name on the first call, keeps the pointer in entries_, and reuses it
 * on later calls.
 */
#include "app/oculon_binding.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace roadmind {

// Indexed by Entry, so this list must keep exactly the order of the enum. If two names are
// swapped, each wrapper binds the other's function.
const char* const OculonBinding::kNames[kEntries] = {"NX_Init",         "NX_Read",
                                                     "NX_Write",        "NX_RecoVector",
                                                     "NX_ReadNeuron",   "NX_WriteNeuron",
                                                     "NX_ReadProject",  "NX_WriteProject",
                                                     "NX_SaveBRN",      "NX_LoadBRN",
                                                     "NX_CheckBRN",     "VX_RotatedSubsample",
                                                     "PictureBoxToVX",  "RegionToPictureBox",
                                                     "VXToJPEGFile",    "JPEGFileToVX",
                                                     "VX_ReleaseImage", "NX_LastFileError"};

bool OculonBinding::open(const std::string& programFolder, std::string& error) {
  // The library of the major version this program was built for: beside the
  // program, in the library folder of its build or installation, then
  // wherever the system's loader looks.
  const std::string name = "liboculon.so." + std::to_string(OCULON_VERSION_MAJOR);
  // The tries run in order: program folder, ../lib beside it, then the folder from
  // ROADMIND_LIBRARY_FROM_PROGRAM, which joins its "/" at compile time as adjacent literals. The
  // bare name comes last and is left to the loader's own search path.
  const std::string candidates[] = {programFolder + "/" + name, programFolder + "/../lib/" + name,
                                    programFolder + "/" ROADMIND_LIBRARY_FROM_PROGRAM "/" + name, name};
  // Gathers one loader message per failed candidate so the final error explains every miss, not
  // only the last.
  std::string reasons;
  for (const std::string& path : candidates) {
    // RTLD_NOW resolves the library's own undefined symbols at load, so an incomplete library
    // fails here rather than at a later call. RTLD_LOCAL keeps its symbols out of the global
    // namespace.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The first path that loads wins, and later candidates are not tried. On total failure handle_
    // is left as the last dlopen's null result.
    if (handle_ != nullptr) return true;
    reasons.append("\n").append(dlerror());
  }
  error = "The Oculon library (" + name +
          ") was not found beside the program, in its library folder or on the system's library path." + reasons;
  return false;
}

bool OculonBinding::verify(std::string& error) {
  // Stops at the first missing name. The results are discarded, so entries_ is still filled lazily
  // by bound.
  for (int e = 0; e < kEntries; ++e)
    if (dlsym(handle_, kNames[e]) == nullptr) {
      error = std::string("The Oculon library has no entry point ") + kNames[e] + ".";
      return false;
    }
  return true;
}

template <typename F>
F OculonBinding::bound(Entry e) {
  // A null slot means not yet resolved; entries_ starts zeroed.
  if (entries_[e] == nullptr) {
    // Without a handle the lookup is skipped, so calling any wrapper before a successful open ends
    // in abort.
    entries_[e] = handle_ != nullptr ? dlsym(handle_, kNames[e]) : nullptr;
    if (entries_[e] == nullptr) {
      // Start-up verified every name; reaching this is a broken installation.
      std::fprintf(stderr, "roadmind: Oculon entry point %s is missing\n", kNames[e]);
      std::abort();
    }
  }
  // The cast does not check the signature. F must match the exported function's real parameters
  // and return type, or the call misbehaves silently.
  return reinterpret_cast<F>(entries_[e]);
}

// Each wrapper passes its Entry together with the exact function type it expects. Both must change
// together if the library's signature changes.
uint16_t OculonBinding::NX_Init() { return bound<uint16_t (*)()>(kInit)(); }
uint16_t OculonBinding::NX_Read(uint16_t reg) { return bound<uint16_t (*)(uint16_t)>(kRead)(reg); }
int32_t OculonBinding::NX_Write(uint16_t reg, uint16_t value) {
  return bound<int32_t (*)(uint16_t, uint16_t)>(kWrite)(reg, value);
}
uint16_t OculonBinding::NX_RecoVector(const uint16_t* components, uint16_t count) {
  return bound<uint16_t (*)(const uint16_t*, uint16_t)>(kRecoVector)(components, count);
}
int32_t OculonBinding::NX_ReadNeuron(uint16_t index, uint16_t* record) {
  return bound<int32_t (*)(uint16_t, uint16_t*)>(kReadNeuron)(index, record);
}
int32_t OculonBinding::NX_WriteNeuron(uint16_t index, const uint16_t* record) {
  return bound<int32_t (*)(uint16_t, const uint16_t*)>(kWriteNeuron)(index, record);
}
void OculonBinding::NX_ReadProject(uint8_t* buffer) { bound<void (*)(uint8_t*)>(kReadProject)(buffer); }
void OculonBinding::NX_WriteProject(const uint8_t* record) { bound<void (*)(const uint8_t*)>(kWriteProject)(record); }
uint16_t OculonBinding::NX_SaveBRN(const char* path) { return bound<uint16_t (*)(const char*)>(kSaveBRN)(path); }
uint16_t OculonBinding::NX_LoadBRN(const char* path) { return bound<uint16_t (*)(const char*)>(kLoadBRN)(path); }
int32_t OculonBinding::NX_CheckBRN(const char* path, uint16_t* chips) {
  return bound<int32_t (*)(const char*, uint16_t*)>(kCheckBRN)(path, chips);
}
void OculonBinding::VX_RotatedSubsample(const VXImage* image, const VXRegion* region, uint16_t angle,
                                        uint16_t* vector) {
  bound<void (*)(const VXImage*, const VXRegion*, uint16_t, uint16_t*)>(kRotatedSubsample)(image, region, angle,
                                                                                           vector);
}
int32_t OculonBinding::PictureBoxToVX(void* dc, void* bitmap, uint16_t width, uint16_t height, VXImage* image) {
  return bound<int32_t (*)(void*, void*, uint16_t, uint16_t, VXImage*)>(kPictureBoxToVX)(dc, bitmap, width, height,
                                                                                         image);
}
void OculonBinding::RegionToPictureBox(const VXImage* image, void* dc, void* bitmap, uint16_t x, uint16_t y, uint16_t w,
                                       uint16_t h, uint16_t angle, uint16_t palette) {
  bound<void (*)(const VXImage*, void*, void*, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t)>(
      kRegionToPictureBox)(image, dc, bitmap, x, y, w, h, angle, palette);
}
void OculonBinding::VXToJPEGFile(const VXImage* image, const char* path, int32_t quality) {
  bound<void (*)(const VXImage*, const char*, int32_t)>(kToJPEGFile)(image, path, quality);
}
uint16_t OculonBinding::JPEGFileToVX(const char* path, VXImage* image) {
  return bound<uint16_t (*)(const char*, VXImage*)>(kFromJPEGFile)(path, image);
}

void OculonBinding::VX_ReleaseImage(VXImage* image) { bound<void (*)(VXImage*)>(kReleaseImage)(image); }

const char* OculonBinding::NX_LastFileError() { return bound<const char* (*)()>(kLastFileError)(); }

}  // namespace roadmind
