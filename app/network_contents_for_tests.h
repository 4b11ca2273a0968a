// Everything that tells one network from another, read through the
// library's own entry points, for tests that compare networks exactly.
#pragma once

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "app/oculon_binding.h"

namespace roadmind {

// A snapshot of every neuron record, the registers listed in kRegisters and the project record,
// taken with read and compared with difference.
struct NetworkContents {
  // The order here is the order of registers: registers[r] holds the value of kRegisters[r], and
  // difference uses that to name the register that differs.
  static constexpr uint16_t kRegisters[] = {REG_MIN_INFLUENCE_FIELD,
                                            REG_MAX_INFLUENCE_FIELD,
                                            REG_GLOBAL_CONTEXT,
                                            REG_STATUS,
                                            REG_COMMITTED,
                                            REG_ROI_LEFT,
                                            REG_ROI_TOP,
                                            REG_ROI_WIDTH,
                                            REG_ROI_HEIGHT,
                                            REG_BLOCK_WIDTH,
                                            REG_BLOCK_HEIGHT};
  std::vector<std::array<uint16_t, 260>> records;  // all 2048, as NX_ReadNeuron reads them
  std::vector<uint16_t> registers;
  std::vector<uint8_t> project;

  // Reads only through NX_ReadNeuron, NX_Read and NX_ReadProject. Each buffer is sized before the
  // library fills it: one 260-word array for each neuron, and 5160 bytes for the project record.
  static NetworkContents read(OculonBinding& lib) {
    NetworkContents c;
    c.records.resize(OCULON_NEURONS);
    for (int i = 0; i < OCULON_NEURONS; ++i) lib.NX_ReadNeuron(static_cast<uint16_t>(i), c.records[i].data());
    for (uint16_t r : kRegisters) c.registers.push_back(lib.NX_Read(r));
    c.project.resize(5160);
    lib.NX_ReadProject(c.project.data());
    return c;
  }
};

// The first difference between two networks, or "" when there is none.
inline std::string difference(const NetworkContents& a, const NetworkContents& b) {
  // Both snapshots must come from read, because the loops index up to OCULON_NEURONS and 260
  // without checking sizes. Neurons are checked first, then registers, then the project record,
  // and only the first mismatch is reported. For example, a difference in word 3 of neuron 7 gives
  // "neuron 7 word 3: a then b".
  std::ostringstream out;
  for (int i = 0; i < OCULON_NEURONS; ++i)
    for (int w = 0; w < 260; ++w)
      if (a.records[i][w] != b.records[i][w]) {
        out << "neuron " << i << " word " << w << ": " << a.records[i][w] << " then " << b.records[i][w];
        return out.str();
      }
  for (size_t r = 0; r < a.registers.size(); ++r)
    if (a.registers[r] != b.registers[r]) {
      out << "register " << NetworkContents::kRegisters[r] << ": " << a.registers[r] << " then " << b.registers[r];
      return out.str();
    }
  // A project mismatch is reported without its position.
  if (a.project != b.project) return "project record";
  return "";
}

}  // namespace roadmind
