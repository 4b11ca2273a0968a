// Word and byte offsets of the records that cross the library's interface,
// written down here independently of the library's own declarations so that
// the reference can check them.
#pragma once

#include <cstddef>

namespace oculon::reference::layout {

// One vector with its recognition results, back to back in the batch arrays.
inline constexpr size_t kVectorRecordWords = 284;
inline constexpr size_t kLastComponentWord = 255;
inline constexpr size_t kTeachCategoryWord = 257;
inline constexpr size_t kRecognitionStatusWord = 258;
inline constexpr size_t kFirstDistanceWord = 259;
inline constexpr size_t kFirstCategoryWord = 264;
inline constexpr size_t kFirstIdentifierWord = 269;
inline constexpr size_t kScoreWord = 274;
inline constexpr size_t kMostMatchesRecorded = 5;

// The six words that steer batch learning.
inline constexpr size_t kLearnSettingsWords = 6;
inline constexpr size_t kSettingsNorm = 0;
inline constexpr size_t kSettingsMinField = 1;
inline constexpr size_t kSettingsMaxField = 2;
inline constexpr size_t kSettingsStrategy = 3;
inline constexpr size_t kSettingsParameterA = 4;
inline constexpr size_t kSettingsParameterB = 5;

inline constexpr unsigned kStrategySupervised = 0;
inline constexpr unsigned kStrategyAutoCategory = 1;
inline constexpr unsigned kStrategyCategoryTarget = 2;
inline constexpr unsigned kStrategyKnnScore = 3;

// The summary of batch recognition, addressed by byte.
inline constexpr size_t kRecoSummaryBytes = 1538;
inline constexpr size_t kSummaryCountersOffset = 512;
inline constexpr size_t kSummaryCounterCount = 256;
inline constexpr size_t kSummaryMatchesOffset = 1536;

// One neuron's content.
inline constexpr size_t kNeuronRecordWords = 260;
inline constexpr size_t kNeuronRecordBytes = 2 * kNeuronRecordWords;
inline constexpr size_t kNeuronContextWord = 0;
inline constexpr size_t kNeuronFirstComponentWord = 1;
inline constexpr size_t kNeuronFieldWord = 257;
inline constexpr size_t kNeuronIdentifierWord = 258;
inline constexpr size_t kNeuronCategoryWord = 259;

// The project record kept by the library and saved at the head of a
// knowledge file.
inline constexpr size_t kProjectRecordBytes = 5160;
inline constexpr size_t kNameBytes = 20;
inline constexpr size_t kProjectNameOffset = 0;
inline constexpr size_t kCategoryNamesOffset = 20;
inline constexpr size_t kProjectReservedOffset = 5140;
inline constexpr size_t kProjectMinFieldOffset = 5152;
inline constexpr size_t kProjectMaxFieldOffset = 5154;
inline constexpr size_t kProjectGlobalContextOffset = 5156;
inline constexpr size_t kProjectStatusOffset = 5158;

// The header after the project record: register 28, then registers 17 to 22.
inline constexpr size_t kKnowledgeHeaderBytes = 14;
inline constexpr size_t kKnowledgeHeaderWords = 7;

// A knowledge file: project record, header, one record per neuron.
inline constexpr size_t kKnowledgeHeaderOffset = kProjectRecordBytes;
inline constexpr size_t kNeuronRecordsOffset = kProjectRecordBytes + kKnowledgeHeaderBytes;
inline constexpr size_t knowledgeFileBytes(size_t capacity) {
  return kNeuronRecordsOffset + capacity * kNeuronRecordBytes;
}
// That of one chip.
inline constexpr size_t kKnowledgeFileBytes = knowledgeFileBytes(2048);

}  // namespace oculon::reference::layout
