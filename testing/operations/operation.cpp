// Readable forms of the operations, for the reports of differences.
#include "operation.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "reference/record_layout.h"

namespace oculon::differential {

namespace layout = reference::layout;

std::string hex(uint32_t value) {
  char text[16];
  if (value < 10) std::snprintf(text, sizeof text, "%u", value);
  else std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// Runs of three or more equal values are printed once with " x" and their length, and shorter runs
// value by value: [0, 0, 0, 1, 1] gives "[0 x3, 1, 1]", and a count of 0 gives "[]".
std::string describeComponents(const uint16_t* values, size_t count) {
  std::ostringstream out;
  out << '[';
  for (size_t i = 0; i < count;) {
    // The run length counts the equal neighbours from i onwards and never reads past count.
    size_t run = 1;
    while (i + run < count && values[i + run] == values[i]) ++run;
    if (i > 0) out << ", ";
    out << hex(values[i]);
    // A run of two moves on by one value only, so its second value starts a new run of one and is
    // printed on its own.
    if (run >= 3) {
      out << " x" << run;
      i += run;
    } else {
      ++i;
    }
  }
  out << ']';
  return out.str();
}

namespace {

// Reads w at the fixed word positions of the neuron layout and 256 components from the first
// component word, so w must hold a whole neuron record.
std::string describeNeuronRecord(const std::vector<uint16_t>& w) {
  std::ostringstream out;
  out << "{context " << hex(w[layout::kNeuronContextWord]) << ", components "
      << describeComponents(&w[layout::kNeuronFirstComponentWord], 256) << ", field "
      << hex(w[layout::kNeuronFieldWord]) << ", identifier " << hex(w[layout::kNeuronIdentifierWord]) << ", category "
      << hex(w[layout::kNeuronCategoryWord]) << '}';
  return out.str();
}

std::string describeVectorRecords(const std::vector<uint16_t>& words, uint16_t count) {
  std::ostringstream out;
  for (uint16_t i = 0; i < count; ++i) {
    // Records lie kVectorRecordWords apart, so words must hold count whole records; the first 256
    // words of each are its components and the rest are printed as a second list.
    const uint16_t* r = &words[size_t{i} * layout::kVectorRecordWords];
    out << "\n      record " << i << ": components " << describeComponents(r, 256) << ", words 256-283 "
        << describeComponents(r + 256, layout::kVectorRecordWords - 256);
  }
  return out.str();
}

}  // namespace

// Each kind prints the calls its Operation stands for, with the arguments the runner gives to the
// library and to the reference, so a report can be replayed by hand.
std::string describe(const Operation& op) {
  std::ostringstream out;
  switch (op.kind) {
    case Kind::Write: out << "NX_Write(" << op.reg << ", " << hex(op.value) << ")"; break;
    case Kind::Read:
      out << "NX_Read(" << op.reg << ")";
      if (op.repeat != 1) out << " x" << op.repeat;
      break;
    case Kind::ComponentBurst:
      // At most words.size() values are printed; a burst longer than its vector, such as a count
      // of 300 over 256 words, gets the note that the writes start over from the first value.
      out << "NX_Write(1, v) for the " << op.count << " values v of "
          << describeComponents(op.words.data(), std::min<size_t>(op.count, op.words.size()))
          << (op.count > op.words.size() ? " and again from the start" : "");
      break;
    case Kind::RecoVector:
      out << "NX_RecoVector(" << describeComponents(op.words.data(), op.words.size()) << ", " << op.count << ")";
      break;
    case Kind::Lesson:
      out << "NX_RecoVector(" << describeComponents(op.words.data(), op.words.size()) << ", 256); NX_Write(4, "
          << hex(op.value) << "); NX_Read(15)";
      break;
    case Kind::Init: out << "NX_Init()"; break;
    case Kind::ReadNeuron: out << "NX_ReadNeuron(" << op.reg << ")"; break;
    case Kind::WriteNeuron: out << "NX_WriteNeuron(" << op.reg << ", " << describeNeuronRecord(op.words) << ")"; break;
    case Kind::ReadNeurons: out << "NX_ReadNeuron(i) for i < " << op.repeat; break;
    case Kind::InitProject: out << "NX_InitProject()"; break;
    case Kind::ReadProject: out << "NX_ReadProject()"; break;
    case Kind::WriteProject: out << "NX_WriteProject(" << op.origin << ")"; break;
    case Kind::Save: out << "NX_SaveBRN(scratch file)"; break;
    case Kind::SaveUncreatable: out << "NX_SaveBRN(path in a missing folder)"; break;
    case Kind::Load: {
      // The recipe's own file is named by its origin, and "the last save, else" comes before it
      // when a saved file is used if there is one; each byte replacement follows as its offset and
      // its new value.
      out << "NX_LoadBRN(file of " << op.file.length << " bytes from "
          << (op.file.fromLastSave ? "the last save, else " : "") << op.origin;
      for (const auto& [offset, value] : op.file.mutations) out << ", byte " << offset << " := " << hex(value);
      out << ")";
      break;
    }
    case Kind::LoadMissing: out << "NX_LoadBRN(missing file)"; break;
    case Kind::LearnVectors:
      out << "NX_LearnVectors(" << op.count << " records, settings "
          << describeComponents(op.settings.data(), op.settings.size()) << ")"
          << describeVectorRecords(op.words, op.count);
      break;
    case Kind::RecoVectors:
      out << "NX_RecoVectors(" << op.count << " records, summary " << op.origin << ")";
      // Each read-out stands for one read of registers 3, 4 and 10, so the printed repeat applies
      // to all three.
      if (op.readOuts > 0) out << "; NX_Read(3), NX_Read(4), NX_Read(10) x" << op.readOuts;
      if (op.learnAfter) out << "; NX_Write(4, " << hex(op.value) << "); NX_Read(15)";
      out << describeVectorRecords(op.words, op.count);
      break;
    case Kind::RecoRegion:
    case Kind::LearnRegion: {
      const ScanRecipe& s = op.scan;
      out << (op.kind == Kind::RecoRegion ? "VX_RecoRegion(" : "VX_LearnRegion(") << "image " << s.width << " x "
          << s.height << " x " << s.bytesPerPixel << " (" << op.origin << "), region "
          << describeComponents(s.region.data(), s.region.size()) << ", x0 " << s.x0 << ", y0 " << s.y0 << ", area "
          << s.areaWidth << " x " << s.areaHeight << ", steps " << s.xStep << ", " << s.yStep;
      // A recognising scan shows its summary word K and the seed of the other summary bytes, and a
      // learning scan shows its six settings instead.
      if (op.kind == Kind::RecoRegion)
        out << ", summary K " << hex(s.matches) << " other bytes from seed " << s.summarySeed;
      else out << ", settings " << describeComponents(op.settings.data(), op.settings.size());
      out << "); VX_GetVObjects; VX_BuildTransform of each type (distance scale " << s.distanceScale << ")";
      // A code block of 0 means no code map is drawn, so that call is left out.
      if (s.codeBlock != 0) out << "; VX_BuildCodeTransform(blocks " << s.codeBlock << ")";
      break;
    }
    case Kind::CloseScan: out << "VX_Close()"; break;
  }
  return out.str();
}

}  // namespace oculon::differential
