// Any bytes pass the reader of lesson places without a memory error, and
// whatever it accepts is written back as a file it reads the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/lesson_places.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const roadmind::LessonPlaces places =
      roadmind::parseLessonPlaces(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!error.empty()) {
    if (!places.lessons.empty()) std::abort();
    return 0;
  }
  std::string again;
  const roadmind::LessonPlaces back = roadmind::parseLessonPlaces(roadmind::formatLessonPlaces(places), again);
  if (!again.empty() || back.lessons != places.lessons || back.fingerprint != places.fingerprint ||
      back.neurons != places.neurons)
    std::abort();
  return 0;
}
