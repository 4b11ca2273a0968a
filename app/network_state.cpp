/*
 * Captures the network's contents through OculonBinding register reads and writes, and puts them
 * back, either whole or as small parts around one lesson. Bulk transfers go through PointerPass,
 * which walks the neuron pointer forward from neuron 0 in save-and-restore mode and gives back the
 * status word when it goes out of scope. NetworkImage::capture and restore handle the whole
 * network. LessonChange::begin and finish record the NetworkPart before and after one lesson.
 * NetworkPart::apply writes such a part back in place in one forward walk, or falls back to a full
 * NetworkImage restore when a neuron must get back an identifier of 0.
 */
#include "app/network_state.h"

#include <algorithm>

namespace roadmind {

namespace {

// The six region registers, in the order LearningRegisters::region stores them; read and write
// both index this table, so the two stay in step.
constexpr uint16_t kRegionRegisters[6] = {REG_ROI_LEFT,   REG_ROI_TOP,     REG_ROI_WIDTH,
                                          REG_ROI_HEIGHT, REG_BLOCK_WIDTH, REG_BLOCK_HEIGHT};

// A neuron as a reset leaves it.
NeuronRecord resetNeuron() {
  // Value-initialised, so components, identifier and category start at 0; only context and
  // influence field get the reset values below.
  NeuronRecord r{};
  r.context = 1;
  r.influenceField = 0x4000;
  return r;
}

bool sameRecord(const NeuronRecord& a, const NeuronRecord& b) {
  // Compares every member, all 256 components included, so capture trims only records identical to
  // a reset neuron.
  return a.context == b.context && a.influenceField == b.influenceField && a.identifier == b.identifier &&
         a.category == b.category && std::equal(a.components, a.components + 256, b.components);
}

// One walk of the neuron pointer in save-and-restore mode, from neuron 0
// upwards.  A category read or write moves the pointer on; the status word
// is given back afterwards, with the pointer and the component index at 0,
// where a broadcast expects the index.
class PointerPass {
 public:
  // The status is saved before switching to save-and-restore mode, so the destructor can put back
  // whatever mode the caller had.
  explicit PointerPass(OculonBinding& oculon) : oculon_(oculon), status_(oculon.NX_Read(REG_STATUS)) {
    oculon_.NX_Write(REG_STATUS, STATUS_SAVE_RESTORE);
    oculon_.NX_Write(REG_RESET_POINTER, 0);
  }
  ~PointerPass() {
    oculon_.NX_Write(REG_RESET_POINTER, 0);
    oculon_.NX_Write(REG_STATUS, status_);
  }
  PointerPass(const PointerPass&) = delete;
  PointerPass& operator=(const PointerPass&) = delete;

  // Only moves forward: an index at or below the current position does nothing, so callers must
  // visit neurons in rising order. Each category read steps one neuron; at 2, seeking 5 makes
  // three reads.
  void seek(int index) {
    for (; at_ < index; ++at_) oculon_.NX_Read(REG_CATEGORY);
  }
  FieldAndCategory readFieldAndCategory() {
    FieldAndCategory v;
    // The influence field is read before the category, because the category read moves the pointer
    // to the next neuron.
    v.influenceField = oculon_.NX_Read(REG_INFLUENCE_FIELD);
    v.category = oculon_.NX_Read(REG_CATEGORY);
    ++at_;
    return v;
  }
  NeuronRecord readRecord() {
    NeuronRecord r;
    // Reads run context, 256 components, field, identifier, and category last, which ends the
    // neuron.
    r.context = oculon_.NX_Read(REG_NEURON_CONTEXT);
    for (uint16_t& c : r.components) c = oculon_.NX_Read(REG_COMPONENT);
    r.influenceField = oculon_.NX_Read(REG_INFLUENCE_FIELD);
    r.identifier = oculon_.NX_Read(REG_NEURON_ID);
    r.category = oculon_.NX_Read(REG_CATEGORY);
    ++at_;
    return r;
  }
  // Only a committed neuron's field and category change, so its identifier
  // stays index + 1.
  void writeFieldAndCategory(const FieldAndCategory& v) {
    oculon_.NX_Write(REG_INFLUENCE_FIELD, v.influenceField);
    oculon_.NX_Write(REG_CATEGORY, v.category);
    ++at_;
  }
  // Writing the category word gives the neuron its identifier: a neuron
  // that never had one is passed by with a read instead.
  void writeRecord(const NeuronRecord& r) {
    oculon_.NX_Write(REG_NEURON_CONTEXT, r.context);
    for (uint16_t c : r.components) oculon_.NX_Write(REG_COMPONENT, c);
    oculon_.NX_Write(REG_INFLUENCE_FIELD, r.influenceField);
    // A reset neuron (identifier 0, category 0) is passed with a read and keeps identifier 0; one
    // with identifier 5 and category 0 gets its category written.
    if (r.identifier != 0 || r.category != 0) oculon_.NX_Write(REG_CATEGORY, r.category);
    else oculon_.NX_Read(REG_CATEGORY);
    ++at_;
  }

 private:
  OculonBinding& oculon_;
  uint16_t status_;
  // Neurons passed so far, which is the pointer's current index.
  int at_ = 0;
};

}  // namespace

LearningRegisters LearningRegisters::read(OculonBinding& oculon) {
  LearningRegisters r;
  r.minField = oculon.NX_Read(REG_MIN_INFLUENCE_FIELD);
  r.maxField = oculon.NX_Read(REG_MAX_INFLUENCE_FIELD);
  r.globalContext = oculon.NX_Read(REG_GLOBAL_CONTEXT);
  r.status = oculon.NX_Read(REG_STATUS);
  for (int i = 0; i < 6; ++i) r.region[i] = oculon.NX_Read(kRegionRegisters[i]);
  return r;
}

void LearningRegisters::write(OculonBinding& oculon) const {
  oculon.NX_Write(REG_MIN_INFLUENCE_FIELD, minField);
  oculon.NX_Write(REG_MAX_INFLUENCE_FIELD, maxField);
  oculon.NX_Write(REG_GLOBAL_CONTEXT, globalContext);
  for (int i = 0; i < 6; ++i) oculon.NX_Write(kRegionRegisters[i], region[i]);
  oculon.NX_Write(REG_STATUS, status);
}

std::vector<FieldAndCategory> readFieldsAndCategories(OculonBinding& oculon, int count) {
  std::vector<FieldAndCategory> out;
  out.reserve(static_cast<size_t>(count));
  PointerPass pass(oculon);
  for (int i = 0; i < count; ++i) out.push_back(pass.readFieldAndCategory());
  return out;
}

std::vector<NeuronRecord> readRecords(OculonBinding& oculon, int count) {
  std::vector<NeuronRecord> out;
  out.reserve(static_cast<size_t>(count));
  PointerPass pass(oculon);
  for (int i = 0; i < count; ++i) out.push_back(pass.readRecord());
  return out;
}

NeuronRecord readNeuron(OculonBinding& oculon, int index) {
  NeuronRecord r{};
  // NX_ReadNeuron is given the address of context as the start of the record; the record is
  // value-initialised first.
  oculon.NX_ReadNeuron(static_cast<uint16_t>(index), &r.context);
  return r;
}

NetworkImage NetworkImage::capture(OculonBinding& oculon) {
  NetworkImage image;
  image.registers_ = LearningRegisters::read(oculon);
  // Sized before the call so the library has a buffer of kProjectRecordBytes to fill.
  image.project_.resize(kProjectRecordBytes);
  oculon.NX_ReadProject(image.project_.data());
  image.records_.reserve(OCULON_NEURONS);
  {
    // The pass is scoped so the status word is back before the trimming below and before the
    // function returns.
    PointerPass pass(oculon);
    for (int i = 0; i < OCULON_NEURONS; ++i) image.records_.push_back(pass.readRecord());
  }
  const NeuronRecord plain = resetNeuron();
  while (!image.records_.empty() && sameRecord(image.records_.back(), plain)) image.records_.pop_back();
  image.records_.shrink_to_fit();
  return image;
}

void NetworkImage::restore(OculonBinding& oculon) const {
  oculon.NX_Write(REG_COMMITTED, 0);  // every neuron as a reset leaves it
  {
    PointerPass pass(oculon);
    // Only the kept records are written; the rest stay as the forget left them.
    for (const NeuronRecord& r : records_) pass.writeRecord(r);
  }
  oculon.NX_WriteProject(project_.data());
  // Registers come after the pass and the project record, so the saved status overrides the one
  // the pass gave back.
  registers_.write(oculon);
}

int NetworkImage::committed() const {
  int n = 0;
  while (n < static_cast<int>(records_.size()) && records_[n].category != 0) ++n;
  return n;
}

NeuronRecord& NetworkImage::record(int index) {
  while (static_cast<int>(records_.size()) <= index) records_.push_back(resetNeuron());
  return records_[index];
}

void NetworkPart::apply(OculonBinding& oculon) const {
  // True when some neuron in the part needs identifier 0 but the network now gives it a non-zero
  // one, which only a forget and rewrite can undo.
  const bool identifierBack = std::any_of(neurons.begin(), neurons.end(), [&](const Neuron& n) {
    return n.record.identifier == 0 && readNeuron(oculon, n.index).identifier != 0;
  });
  if (identifierBack) {
    NetworkImage image = NetworkImage::capture(oculon);
    // Fields are applied first and whole neurons after, so a neuron listed in both ends up as its
    // whole record.
    for (const Field& f : fields) {
      image.record(f.index).influenceField = f.value.influenceField;
      image.record(f.index).category = f.value.category;
    }
    for (const Neuron& n : neurons) image.record(n.index) = n.record;
    image.registers().status = status;
    image.restore(oculon);
    return;
  }
  // In place, in neuron order: one walk of the pointer.
  struct Step {
    int index;
    const Field* field;
    const Neuron* neuron;
  };
  std::vector<Step> steps;
  for (const Field& f : fields) steps.push_back({f.index, &f, nullptr});
  for (const Neuron& n : neurons) steps.push_back({n.index, nullptr, &n});
  // Sorted because seek only moves forward; a step whose index is below the pointer would land on
  // the wrong neuron.
  std::sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.index < b.index; });
  {
    PointerPass pass(oculon);
    for (const Step& s : steps) {
      pass.seek(s.index);
      if (s.field != nullptr) pass.writeFieldAndCategory(s.field->value);
      else pass.writeRecord(s.neuron->record);
    }
  }
  // Written after the pass ends, since the pass's destructor puts back the status it found.
  oculon.NX_Write(REG_STATUS, status);
}

LessonChange LessonChange::begin(OculonBinding& oculon) {
  LessonChange c;
  // The committed count, used as the index of the first free neuron.
  c.firstFree_ = oculon.NX_Read(REG_COMMITTED);
  c.before_.status = oculon.NX_Read(REG_STATUS);
  c.fieldsBefore_ = readFieldsAndCategories(oculon, c.firstFree_);
  // The first free neuron takes the lesson's vector, and the next one
  // becomes the first free neuron when the lesson commits.
  for (int i = c.firstFree_; i < std::min(c.firstFree_ + 2, int{OCULON_NEURONS}); ++i)
    c.before_.neurons.push_back({static_cast<uint16_t>(i), readNeuron(oculon, i)});
  return c;
}

void LessonChange::finish(OculonBinding& oculon) {
  after_.status = oculon.NX_Read(REG_STATUS);
  const std::vector<FieldAndCategory> fieldsAfter = readFieldsAndCategories(oculon, firstFree_);
  // Only neurons whose field or category changed are kept, at matching indices in before_ and
  // after_.
  for (int i = 0; i < firstFree_; ++i)
    if (fieldsAfter[i] != fieldsBefore_[i]) {
      before_.fields.push_back({static_cast<uint16_t>(i), fieldsBefore_[i]});
      after_.fields.push_back({static_cast<uint16_t>(i), fieldsAfter[i]});
    }
  // The saved fields are no longer needed once compared.
  fieldsBefore_ = {};
  // Without a commit the next neuron is untouched, and stays so.
  if (oculon.NX_Read(REG_COMMITTED) == firstFree_ && before_.neurons.size() > 1) before_.neurons.pop_back();
  // after_ reads the same indices as before_, so undo and redo cover the same neurons.
  for (const NetworkPart::Neuron& n : before_.neurons) after_.neurons.push_back({n.index, readNeuron(oculon, n.index)});
}

}  // namespace roadmind
