/*
 * Turns the network's registers and neuron records into what the panel shows, and into the wording
 * of lessons. readHoldings reads the committed records and counts them per category. readView and
 * readNetwork run a recognition on a view, and readAnswer collects the best match and the next
 * nearest neurons into reading_, looking up their fields in the records_ from the last
 * readHoldings. Recognitions made only for the panel run inside keepingTheNetwork, which restores
 * the status words and the first free neuron afterwards. The free functions give a category its
 * signed angle and its words, and build lesson reports and previews.
 */
#include "app/network_panel_model.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace roadmind {

namespace {

// The value the distance registers hold when no further neuron answers; every loop below stops on
// it.
constexpr uint16_t kNone = 0xFFFF;

// Runs `recognise`, then puts back the first free neuron, which stores
// every broadcast component, and both status words.
template <typename F>
void keepingTheNetwork(OculonBinding& oculon, F&& recognise) {
  // The status is saved before recognise rewrites REG_STATUS, and written back last, after the
  // free neuron is restored.
  const uint16_t status = oculon.NX_Read(REG_STATUS);
  const uint16_t aux = oculon.NX_Read(REG_AUX_STATUS);
  const int ready = oculon.NX_Read(REG_COMMITTED);
  NetworkPart part;
  part.status = status;
  // The first free neuron is the one at index REG_COMMITTED. When the network is full, nothing is
  // saved and nothing is put back.
  if (ready < OCULON_NEURONS) part.neurons.push_back({static_cast<uint16_t>(ready), readNeuron(oculon, ready)});
  recognise();
  if (!part.neurons.empty()) part.apply(oculon);
  oculon.NX_Write(REG_AUX_STATUS, aux);
  oculon.NX_Write(REG_STATUS, status);
}

// For example, {3} gives "neuron 3" and {3, 7, 9} gives "neurons 3, 7 and 9".
std::string numbers(const std::vector<int>& indexes) {
  std::string out;
  for (size_t i = 0; i < indexes.size(); ++i) {
    if (i > 0) out += i + 1 == indexes.size() ? " and " : ", ";
    out += std::to_string(indexes[i]);
  }
  return (indexes.size() == 1 ? "neuron " : "neurons ") + out;
}

}  // namespace

int signedTurn(uint16_t categoryWord) {
  // The masked category is taken mod 360 and folded into -179 to 180. For example, 345 gives -15
  // (left), 15 gives 15, 180 stays 180, and 360 gives 0.
  const int t = (categoryWord & CATEGORY_MASK) % 360;
  return t <= 180 ? t : t - 360;
}

Turn turnOf(uint16_t categoryWord) {
  const int t = signedTurn(categoryWord);
  return t < 0 ? Turn::Left : t == 0 ? Turn::Straight : Turn::Right;
}

std::string turnWords(uint16_t categoryWord) {
  const int t = signedTurn(categoryWord);
  if (t == 0) return "straight on";
  return (t < 0 ? "turn left " : "turn right ") + std::to_string(std::abs(t)) + "° per step";
}

std::string turnName(uint16_t categoryWord) {
  const int t = signedTurn(categoryWord);
  if (t == 0) return "straight on";
  return (t < 0 ? "turn left " : "turn right ") + std::to_string(std::abs(t)) + "°";
}

std::string neuronName(int index, uint16_t categoryWord) {
  return "neuron " + std::to_string(index) + " (" + turnName(categoryWord) + ")";
}

std::string categoryCaption(uint16_t categoryWord) {
  const int t = signedTurn(categoryWord);
  // The raw masked value comes first, then its meaning. For example, 345 gives "345 = 15° left per
  // step".
  const std::string c = std::to_string(categoryWord & CATEGORY_MASK) + " = ";
  if (t == 0) return c + "straight on";
  return c + std::to_string(std::abs(t)) + (t < 0 ? "° left per step" : "° right per step");
}

std::string PanelReading::answerWords() const {
  return firing.empty() ? "I don't know this view" : turnWords(firing.front().category);
}

std::string PanelReading::stateWords() const {
  switch (state) {
    case AnswerState::Unknown: return "unknown";
    case AnswerState::Known:
      if (!expert) return "known";
      // Only Expert says "sure" and names the nearest neuron whose field holds the view.
      return "sure: the view lies inside the field of " + neuronName(firing.front().index, firing.front().category);
    case AnswerState::Guess:
      return "a guess: the nearest lesson, " + neuronName(firing.front().index, firing.front().category) +
             ", lies beyond its field";
    case AnswerState::Uncertain: break;
  }
  // Trainee: the firing neurons' categories; Expert: those as near as the
  // nearest.
  std::vector<uint16_t> seen;
  std::string out = "uncertain: ";
  for (const FiringNeuron& f : firing) {
    if (expert && f.distance != firing.front().distance) break;
    if (std::find(seen.begin(), seen.end(), f.category) != seen.end()) continue;
    if (!seen.empty()) out += " or ";
    seen.push_back(f.category);
    out += turnWords(f.category);
    if (f.degenerate()) out += " (degenerate)";
  }
  if (expert) out += ", equally near";
  return out;
}

void NetworkPanelModel::readAnswer(const View& view) {
  PanelReading& r = reading_;
  r.view = view;
  // Resets the reading, so an unanswered view leaves an empty list and a zeroed prototype.
  r.firing.clear();
  r.state = AnswerState::Unknown;
  r.bestPrototype = {};
  const uint16_t status = oculon_.NX_Read(REG_STATUS);
  r.expert = (status & STATUS_KNN) != 0;
  r.largestField = oculon_.NX_Read(REG_MAX_INFLUENCE_FIELD);
  const uint16_t distance = oculon_.NX_Read(REG_LAST_DISTANCE);
  // With no best match, the state stays Unknown and the firing list stays empty.
  if (distance == kNone) return;
  r.state = (status & STATUS_UNCERTAIN) != 0 ? AnswerState::Uncertain : AnswerState::Known;
  auto add = [&](uint16_t identifier, uint16_t category, uint16_t d) {
    FiringNeuron f;
    // Identifiers count from 1. When the index falls outside records_, the field keeps its
    // default.
    f.index = identifier - 1;
    f.category = category;
    f.distance = d;
    if (f.index >= 0 && f.index < static_cast<int>(records_.size())) f.field = records_[f.index].influenceField;
    r.firing.push_back(f);
  };
  // Recognition has taken the best match already: its identifier is the
  // last one taken.  The others come nearest first.
  add(oculon_.NX_Read(REG_NEURON_ID), oculon_.NX_Read(REG_LAST_CATEGORY), distance);
  // Each read of REG_DISTANCE moves on to the next answering neuron, whose category and identifier
  // are read next. The list stops at kFiringShown entries or at kNone.
  while (r.firing.size() < kFiringShown) {
    const uint16_t d = oculon_.NX_Read(REG_DISTANCE);
    if (d == kNone) break;
    const uint16_t category = oculon_.NX_Read(REG_CATEGORY);
    add(oculon_.NX_Read(REG_NEURON_ID), category, d);
  }
  const int best = r.firing.front().index;
  if (best >= 0 && best < static_cast<int>(records_.size()))
    std::copy(records_[best].components, records_[best].components + 256, r.bestPrototype.begin());
  if (r.expert) {
    // Every neuron answers, so firing says nothing; the distance does.
    const FiringNeuron& nearest = r.firing.front();
    const bool tie = std::any_of(r.firing.begin() + 1, r.firing.end(), [&](const FiringNeuron& f) {
      return f.distance == nearest.distance && f.category != nearest.category;
    });
    // A tie counts only when an equally near neuron has another category. Otherwise the answer is
    // Known when the distance is strictly inside the field and a Guess when it is not. For
    // example, distance 900 against field 600 is a Guess.
    r.state = tie ? AnswerState::Uncertain : nearest.distance < nearest.field ? AnswerState::Known : AnswerState::Guess;
  }
}

void NetworkPanelModel::readStep(const View& view) {
  readAnswer(view);
  // Reading took the firing list apart; the same view in the same mode
  // builds it again, with the best match taken as the step left it.
  oculon_.NX_RecoVector(view.data(), 256);
}

void NetworkPanelModel::readNetwork(const View& view, bool expert) {
  // The holdings are read first, so readAnswer looks up fields in fresh records.
  readHoldings();
  readView(view, expert);
}

void NetworkPanelModel::readHoldings() {
  records_ = readRecords(oculon_, oculon_.NX_Read(REG_COMMITTED));
  holdings_ = {};
  holdings_.committed = static_cast<int>(records_.size());
  std::map<uint16_t, CategoryCount> counts;
  for (const NeuronRecord& n : records_) {
    // Counted by masked category, so degenerate and ordinary neurons of the same turn share one
    // count.
    CategoryCount& c = counts[static_cast<uint16_t>(n.category & CATEGORY_MASK)];
    c.category = static_cast<uint16_t>(n.category & CATEGORY_MASK);
    ++c.neurons;
    if ((n.category & CATEGORY_DEGENERATE) != 0) {
      ++c.degenerate;
      ++holdings_.degenerate;
    }
  }
  for (const auto& [category, count] : counts) holdings_.categories.push_back(count);
  // The map orders categories by raw value; the stable sort puts them in signed-turn order, left
  // first. For example, 15, 345, 0 becomes 345, 0, 15.
  std::stable_sort(
      holdings_.categories.begin(), holdings_.categories.end(),
      [](const CategoryCount& a, const CategoryCount& b) { return signedTurn(a.category) < signedTurn(b.category); });
}

void NetworkPanelModel::readView(const View& view, bool expert) {
  keepingTheNetwork(oculon_, [&] {
    // Sets the KNN bit for Expert and 0 otherwise; keepingTheNetwork restores the old status
    // afterwards.
    oculon_.NX_Write(REG_STATUS, expert ? STATUS_KNN : 0);
    oculon_.NX_RecoVector(view.data(), 256);
    readAnswer(view);
  });
}

int nearestNeuronOfCategory(OculonBinding& oculon, const View& view, uint16_t category) {
  // Stays -1 when no neuron answers or when none of those that answer has the category.
  int found = -1;
  keepingTheNetwork(oculon, [&] {
    oculon.NX_Write(REG_STATUS, 0);
    oculon.NX_RecoVector(view.data(), 256);
    if (oculon.NX_Read(REG_LAST_DISTANCE) == kNone) return;
    if (oculon.NX_Read(REG_LAST_CATEGORY) == category) {
      found = oculon.NX_Read(REG_NEURON_ID) - 1;
      return;
    }
    while (oculon.NX_Read(REG_DISTANCE) != kNone) {
      if (oculon.NX_Read(REG_CATEGORY) == category) {
        found = oculon.NX_Read(REG_NEURON_ID) - 1;
        return;
      }
    }
  });
  return found;
}

// A field is wide when it spans at least kWideFieldBlocks blocks, each worth kRoadToGrass.
bool wideField(uint16_t field) { return field >= kWideFieldBlocks * kRoadToGrass; }

namespace {

std::string blocksWords(uint16_t field) {
  // The block count is field / kRoadToGrass, capped at 256.
  return "views with up to " + std::to_string(std::min(256, field / kRoadToGrass)) +
         " of the 256 blocks changed from road to grass";
}

std::string offPictureWords(double share) {
  // The share is printed as a rounded percent. For example, 0.42 gives "42 %".
  return "the view lies " + std::to_string(static_cast<int>(std::lround(share * 100))) +
         " % beyond the picture's edge, where the edge's pixels repeat: such views look alike, so lessons there "
         "clash";
}

}  // namespace

std::string fieldWords(uint16_t field, uint16_t largest) {
  if (!wideField(field)) return "";
  // A field at or above the largest field counts as the Largest field itself.
  if (field >= largest)
    return "a wide field: the Largest field, which a lesson takes when no other lesson lies nearer; it holds " +
           blocksWords(field);
  return "a wide field, as far as the nearest other lesson when it was taught; it holds " + blocksWords(field);
}

std::string lessonReport(const LessonFacts& f) {
  std::string out = "Lesson " + std::to_string(f.number) + ": ";
  out += f.firstOfEmptyNetwork ? "straight on, as every first lesson of an empty network" : turnWords(f.category);
  if (f.committedAfter > f.committedBefore) {
    // The new neuron's index is the committed count from before the lesson.
    out += " - new neuron " + std::to_string(f.committedBefore);
    if ((f.newNeuronCategory & CATEGORY_DEGENERATE) != 0) out += " (degenerate)";
  } else if (f.category == 0) {
    out += " - no category, it only narrows";
  } else if (f.committedBefore >= OCULON_NEURONS) {
    out += " - the network is full, nothing new";
  } else if (f.knownBy >= 0) {
    out += " - already known by neuron " + std::to_string(f.knownBy) + " - nothing new";
  } else {
    out += " - nothing new";
  }
  // Narrowed neurons by category, in the order of their first neuron.
  std::vector<std::pair<uint16_t, std::vector<int>>> narrowed;
  std::vector<int> degenerate;
  // Fields are compared pair by pair by position, and the shorter list sets the limit. A neuron
  // that turns degenerate is listed only as degenerate, even if its field also narrowed.
  for (size_t i = 0; i < f.fieldsBefore.size() && i < f.fieldsAfter.size(); ++i) {
    const FieldAndCategory& a = f.fieldsBefore[i].value;
    const FieldAndCategory& b = f.fieldsAfter[i].value;
    const int index = f.fieldsAfter[i].index;
    if ((b.category & CATEGORY_DEGENERATE) != 0 && (a.category & CATEGORY_DEGENERATE) == 0) {
      degenerate.push_back(index);
    } else if (b.influenceField < a.influenceField) {
      const uint16_t category = static_cast<uint16_t>(b.category & CATEGORY_MASK);
      auto group = std::find_if(narrowed.begin(), narrowed.end(), [&](const auto& g) { return g.first == category; });
      if (group == narrowed.end()) narrowed.push_back({category, {index}});
      else group->second.push_back(index);
    }
  }
  for (const auto& [category, indexes] : narrowed)
    out += "; " + numbers(indexes) + " (" + turnWords(category) + ") narrowed";
  if (!degenerate.empty()) out += "; " + numbers(degenerate) + " became degenerate";
  // The wide-field note applies only to a newly committed neuron that is not degenerate.
  const bool committed = f.committedAfter > f.committedBefore && (f.newNeuronCategory & CATEGORY_DEGENERATE) == 0;
  if (committed && wideField(f.newNeuronField)) {
    out += "; its field, " + std::to_string(f.newNeuronField) + ", is wide: ";
    out += f.newNeuronField >= f.largestField
               ? std::string(f.firstOfEmptyNetwork ? "the first lessons of an empty network" : "a lesson") +
                     " take the Largest field when no other lesson lies nearer"
               : std::string("it reaches as far as the nearest other lesson");
    out += ", so " + blocksWords(f.newNeuronField) + " count as known; a smaller Largest field keeps them unknown";
  }
  if (f.offPicture > kMostlyOffPicture) out += "; " + offPictureWords(f.offPicture);
  return out;
}

std::string lessonPreview(uint16_t category, bool firstOfEmptyNetwork, double offPicture) {
  std::string out = firstOfEmptyNetwork ? "Enter teaches: straight on, as every first lesson of an empty network"
                                        : "Enter teaches: " + turnWords(category);
  if (offPicture > kMostlyOffPicture) out += "; " + offPictureWords(offPicture);
  return out;
}

}  // namespace roadmind
