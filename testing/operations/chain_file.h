// Knowledge files of thousands of neurons, made from a seed: whole chains
// of chips, files of one chip for a larger chain, and files one record past
// a chain, with the neurons on both sides of every join (2047 and 2048,
// 4095 and 4096, ...) and the last two made to be the best matches of the
// prototype vectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oculon::differential {

// `head`: the project record and the header (5174 bytes); then `records`
// neuron records.  The file ends after the last record.
std::vector<uint8_t> chainKnowledgeFile(const std::vector<uint8_t>& head, uint32_t records, uint16_t seed);

// How the records are made, for the reports.
std::string describeChainRecords(uint32_t records, uint16_t seed);

}  // namespace oculon::differential
