// How often a differential run reached each corner of the rules: full
// stores, the joins of chains, paths the library takes beside its
// registers.  A corner never reached is a hole in the sequences, not a
// difference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "operation.h"
#include "reference/reference_library.h"
#include "sequence_runner.h"

namespace oculon::differential {

// What a run knew of a step besides the reference's state after it.
struct StepFacts {
  uint16_t committedBefore = 0;
  bool presentBefore = false;
  bool boundsBefore = false;  // a store the library may recognise with lower bounds
  // What the last load did.
  size_t lastLoadLength = 0;
  uint16_t lastLoaded = 0;
  bool lastLoadRefused = false;
  // The library's scan buffer as the scan rules make it.
  const std::vector<uint16_t>& scanRecords;
};

class CoverageTally {
 public:
  void reached(const std::string& corner) { ++corners_[corner]; }
  // The corners a step reached, from the reference after it.
  void step(const Operation& op, reference::ReferenceLibrary& ref, const EngineSetup& engine, const StepFacts& facts);
  const std::map<std::string, long>& corners() const { return corners_; }

 private:
  void chainStep(const Operation& op, reference::ReferenceLibrary& ref, const EngineSetup& engine,
                 const StepFacts& facts);
  // "of 3 chips", for the names of corners.
  static std::string ofChips(const EngineSetup& engine) { return "of " + std::to_string(engine.chips) + " chips"; }

  std::map<std::string, long> corners_;
};

}  // namespace oculon::differential
