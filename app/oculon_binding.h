// Roadmind reaches Oculon only through the shared library's exported entry
// points, bound by name the first time each is called.
#pragma once

#include <string>

#include "oculon.h"

namespace roadmind {

class OculonBinding {
 public:
  // Loads liboculon.so.MAJOR from the program's folder, the library folder
  // of its build or installation, or the system's library path.  On failure
  // `error` names what is missing.
  bool open(const std::string& programFolder, std::string& error);
  // Checks that every entry point the application calls can be bound; on
  // failure `error` names the first missing one.
  bool verify(std::string& error);

  uint16_t NX_Init();
  uint16_t NX_Read(uint16_t reg);
  int32_t NX_Write(uint16_t reg, uint16_t value);
  uint16_t NX_RecoVector(const uint16_t* components, uint16_t count);
  int32_t NX_ReadNeuron(uint16_t index, uint16_t* record);
  int32_t NX_WriteNeuron(uint16_t index, const uint16_t* record);
  void NX_ReadProject(uint8_t* buffer);
  void NX_WriteProject(const uint8_t* record);
  uint16_t NX_SaveBRN(const char* path);
  uint16_t NX_LoadBRN(const char* path);
  int32_t NX_CheckBRN(const char* path, uint16_t* chips);
  void VX_RotatedSubsample(const VXImage* image, const VXRegion* region, uint16_t angle, uint16_t* vector);
  int32_t PictureBoxToVX(void* dc, void* bitmap, uint16_t width, uint16_t height, VXImage* image);
  void RegionToPictureBox(const VXImage* image, void* dc, void* bitmap, uint16_t x, uint16_t y, uint16_t w, uint16_t h,
                          uint16_t angle, uint16_t palette);
  void VXToJPEGFile(const VXImage* image, const char* path, int32_t quality);
  uint16_t JPEGFileToVX(const char* path, VXImage* image);
  void VX_ReleaseImage(VXImage* image);
  const char* NX_LastFileError();

 private:
  enum Entry {
    kInit,
    kRead,
    kWrite,
    kRecoVector,
    kReadNeuron,
    kWriteNeuron,
    kReadProject,
    kWriteProject,
    kSaveBRN,
    kLoadBRN,
    kCheckBRN,
    kRotatedSubsample,
    kPictureBoxToVX,
    kRegionToPictureBox,
    kToJPEGFile,
    kFromJPEGFile,
    kReleaseImage,
    kLastFileError,
    kEntries
  };
  static const char* const kNames[kEntries];
  template <typename F>
  F bound(Entry e);

  void* handle_ = nullptr;
  void* entries_[kEntries] = {};
};

}  // namespace roadmind
