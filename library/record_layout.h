// The word layouts of the records exchanged with callers, taken from the
// structures of oculon.h, and the numbers of the summary.  Code that walks
// records as arrays of words uses these names, never the numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "oculon.h"

namespace oculon::library {

template <typename Record>
constexpr int wordsIn() {
  static_assert(sizeof(Record) % sizeof(uint16_t) == 0);
  return static_cast<int>(sizeof(Record) / sizeof(uint16_t));
}
#define OCULON_WORD_OF(Record, field) static_cast<int>(offsetof(Record, field) / sizeof(uint16_t))

// VectorRecord: the vector, then what recognition and scanning write.
inline constexpr int kVectorRecordWords = wordsIn<VectorRecord>();
inline constexpr int kTeachCategoryWord = OCULON_WORD_OF(VectorRecord, teachCategory);
inline constexpr int kStatusWord = OCULON_WORD_OF(VectorRecord, status);
inline constexpr int kDistanceWords = OCULON_WORD_OF(VectorRecord, distances);
inline constexpr int kCategoryWords = OCULON_WORD_OF(VectorRecord, categories);
inline constexpr int kIdentifierWords = OCULON_WORD_OF(VectorRecord, identifiers);
inline constexpr int kLeftWord = OCULON_WORD_OF(VectorRecord, left);  // also the score
inline constexpr int kTopWord = OCULON_WORD_OF(VectorRecord, top);
inline constexpr int kMostMatches = static_cast<int>(sizeof VectorRecord::distances / sizeof(uint16_t));

// NeuronRecord: context, components, influence field, identifier, category.
inline constexpr int kNeuronRecordWords = wordsIn<NeuronRecord>();
inline constexpr int kNeuronCategoryWord = OCULON_WORD_OF(NeuronRecord, category);

// The summary of NX_RecoVectors: one 32-bit counter per category up to 255.
inline constexpr int kCountedCategories = (RECO_SUMMARY_MATCHES - RECO_SUMMARY_COUNTERS) / 4;

// ProjectRecord, as bytes: the names, the reserved bytes, then the words of
// registers 6, 7, 11 and 13.  KnowledgeHeader follows it in files.
inline constexpr int kProjectRecordBytes = sizeof(ProjectRecord);
inline constexpr int kNameBytes = sizeof ProjectRecord::projectName;
inline constexpr int kCategoryNamesOffset = offsetof(ProjectRecord, categoryNames);
inline constexpr int kReservedOffset = offsetof(ProjectRecord, reserved);
inline constexpr int kProjectRegisterOffset = offsetof(ProjectRecord, minField);
inline constexpr int kKnowledgeHeaderBytes = sizeof(KnowledgeHeader);
inline constexpr int kRegionHeaderOffset = offsetof(KnowledgeHeader, roiLeft);

#undef OCULON_WORD_OF

// The layouts every caller relies on.
static_assert(kVectorRecordWords == 284 && kTeachCategoryWord == 257 && kStatusWord == 258 && kDistanceWords == 259 &&
              kCategoryWords == 264 && kIdentifierWords == 269 && kLeftWord == 274 && kTopWord == 275 &&
              kMostMatches == 5);
static_assert(kNeuronRecordWords == 260 && kNeuronCategoryWord == 259 &&
              offsetof(NeuronRecord, components) == sizeof(uint16_t));
static_assert(wordsIn<LearnSettings>() == 6);
static_assert(kProjectRecordBytes == 5160 && kNameBytes == 20 && kCategoryNamesOffset == 20 &&
              kReservedOffset == 5140 && kProjectRegisterOffset == 5152 &&
              offsetof(ProjectRecord, status) == kProjectRegisterOffset + 6);
static_assert(kKnowledgeHeaderBytes == 14 && kRegionHeaderOffset == 2);
static_assert(kCountedCategories == 256 && RECO_SUMMARY_BYTES == RECO_SUMMARY_MATCHES + 2);

// A record of an array of VectorRecords passed as words.
inline uint16_t* vectorRecord(uint16_t* records, int i) {
  return records + static_cast<size_t>(i) * kVectorRecordWords;
}
inline const uint16_t* vectorRecord(const uint16_t* records, int i) {
  return records + static_cast<size_t>(i) * kVectorRecordWords;
}

}  // namespace oculon::library
