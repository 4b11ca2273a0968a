// Copies of the network's contents that can be put back exactly: every
// neuron record as NX_ReadNeuron reads it, the learning registers, the region
// registers and the project record.  The undo history keeps them.
//
// A neuron's identifier is its index + 1 once it has been committed or
// written, and 0 only after a reset: a neuron that was never used can be
// given back its identifier of 0 only by forgetting the whole network and
// writing the rest again.  Everything else is written in place.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/oculon_binding.h"

namespace roadmind {

inline constexpr int kProjectRecordBytes = 5160;

// The registers a lesson, Forget or a knowledge load can change.
struct LearningRegisters {
  uint16_t minField = 0, maxField = 0, globalContext = 0, status = 0;
  std::array<uint16_t, 6> region{};  // registers 17 to 22

  static LearningRegisters read(OculonBinding& oculon);
  void write(OculonBinding& oculon) const;
  bool operator==(const LearningRegisters&) const = default;
};

// One neuron's influence field and category word.
struct FieldAndCategory {
  uint16_t influenceField = 0, category = 0;
  bool operator==(const FieldAndCategory&) const = default;
};

// The influence fields and category words of neurons 0 to count - 1, read
// in one pass.
std::vector<FieldAndCategory> readFieldsAndCategories(OculonBinding& oculon, int count);

NeuronRecord readNeuron(OculonBinding& oculon, int index);

// The whole records of neurons 0 to count - 1, read in one pass.
std::vector<NeuronRecord> readRecords(OculonBinding& oculon, int count);

// The whole network: cheap to hold, since only the records up to the last
// one that differs from a reset neuron are kept (the committed neurons and
// the first free one, as a rule).
class NetworkImage {
 public:
  static NetworkImage capture(OculonBinding& oculon);
  // Forgets the network, then writes every record and register back.
  void restore(OculonBinding& oculon) const;

  int committed() const;
  const std::vector<NeuronRecord>& records() const { return records_; }
  NeuronRecord& record(int index);  // grows the copy with reset neurons as needed
  LearningRegisters& registers() { return registers_; }

 private:
  std::vector<NeuronRecord> records_;
  LearningRegisters registers_;
  std::vector<uint8_t> project_;
};

// A part of the network: some neurons' fields and categories, some whole
// neurons and the status word, as they were at one moment.
struct NetworkPart {
  struct Field {
    uint16_t index;
    FieldAndCategory value;
  };
  struct Neuron {
    uint16_t index;
    NeuronRecord record;
  };
  std::vector<Field> fields;
  std::vector<Neuron> neurons;
  uint16_t status = 0;

  // Puts the part back: in place when it can be done exactly, otherwise by
  // rewriting the whole network.
  void apply(OculonBinding& oculon) const;
};

// What a lesson changed: recorded around it, it takes the lesson back and
// gives it again exactly.  A lesson shrinks only neurons that fired and
// commits at most the first free one, so both sides stay small.
class LessonChange {
 public:
  // Call just before the lesson, then `finish` just after it.
  static LessonChange begin(OculonBinding& oculon);
  void finish(OculonBinding& oculon);

  void undo(OculonBinding& oculon) const { before_.apply(oculon); }
  void redo(OculonBinding& oculon) const { after_.apply(oculon); }
  const NetworkPart& before() const { return before_; }
  const NetworkPart& after() const { return after_; }

 private:
  int firstFree_ = 0;
  std::vector<FieldAndCategory> fieldsBefore_;
  NetworkPart before_, after_;
};

}  // namespace roadmind
