// What the network panel shows, read from the engine: the view the car
// sees, the neurons that answer it, the answer and how sure it is, what the
// network holds, and what a lesson changed.  No widgets.
//
// Reading must not change what the car and the lessons do next.  After a
// driving step the firing list is read out and then the same view is
// recognised again in the same mode, which gives the engine back exactly
// the state the step left.  After the network changes, the panel's own
// recognition of the view puts back the one neuron it writes into (the
// first free one) and the status words; what else it leaves is the
// read-out of the last vector, which every driving step and lesson sets
// afresh with its own recognition before using it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/network_state.h"
#include "app/oculon_binding.h"

namespace roadmind {

using View = std::array<uint16_t, 256>;

// A category as the car takes it: the turn added to the heading each step.
enum class Turn { Left, Straight, Right };
Turn turnOf(uint16_t categoryWord);
// Degrees, negative to the left, -179 to 180; 0 straight on.
int signedTurn(uint16_t categoryWord);
// "turn right 15° per step", "straight on", "turn left 5° per step".
std::string turnWords(uint16_t categoryWord);
// "turn right 15°", "straight on": the same in a caption.
std::string turnName(uint16_t categoryWord);
// "neuron 12 (turn left 10°)".
std::string neuronName(int index, uint16_t categoryWord);
// "355 = 5° left per step", "15 = 15° right per step", "360 = straight on".
std::string categoryCaption(uint16_t categoryWord);

// Trainee: known when the neurons that fire agree, uncertain when they do
// not.  Expert, where every neuron answers: known when the view lies
// inside the nearest neuron's field, a guess when it lies beyond it,
// uncertain when neurons of different categories are equally near.
enum class AnswerState { Unknown, Known, Uncertain, Guess };

struct FiringNeuron {
  int index = 0;          // 0-based, as the neuron viewer counts
  uint16_t category = 0;  // the whole word, degenerate bit included
  uint16_t distance = 0;
  uint16_t field = 0;
  bool degenerate() const { return (category & CATEGORY_DEGENERATE) != 0; }
};

struct PanelReading {
  View view{};
  AnswerState state = AnswerState::Unknown;
  bool expert = false;               // read in nearest-neighbour mode: every neuron answers
  std::vector<FiringNeuron> firing;  // nearest first; the first is the answer
  View bestPrototype{};
  uint16_t largestField = 0;  // the network's Largest field when read

  // "I don't know this view", or the best match's turn.
  std::string answerWords() const;
  // "known", "uncertain: straight on or turn left 5° per step", "unknown";
  // in Expert "sure: ...", "a guess: ...".
  std::string stateWords() const;
};

inline constexpr int kFiringShown = 8;

struct CategoryCount {
  uint16_t category = 0;  // without the degenerate bit
  int neurons = 0;
  int degenerate = 0;
};

struct NetworkHoldings {
  int committed = 0;
  int degenerate = 0;
  // Left turns (the sharpest first), straight on, right turns.
  std::vector<CategoryCount> categories;
};

class NetworkPanelModel {
 public:
  explicit NetworkPanelModel(OculonBinding& oculon) : oculon_(oculon) {}

  // Right after a driving step recognised `view`: reads its answer.
  void readStep(const View& view);
  // After a lesson, an undo, a load or Forget: reads the network again and
  // recognises `view` as the next driving step would, in nearest-neighbour
  // mode when `expert`.
  void readNetwork(const View& view, bool expert);
  // What the network holds, read again.
  void readHoldings();
  // Recognises `view` as the next driving step would, against the network
  // as last read.
  void readView(const View& view, bool expert);

  const PanelReading& reading() const { return reading_; }
  const NetworkHoldings& holdings() const { return holdings_; }

 private:
  void readAnswer(const View& view);

  OculonBinding& oculon_;
  std::vector<NeuronRecord> records_;  // the committed neurons as last read
  PanelReading reading_;
  NetworkHoldings holdings_;
};

// Recognises `view` in radial-basis mode and returns the nearest firing
// neuron whose category word is `category`, or -1; puts back what the
// recognition wrote into the network, as the panel does.
int nearestNeuronOfCategory(OculonBinding& oculon, const View& view, uint16_t category);

// A field that takes in views with at least this many of the 256 blocks
// changed from road (blue 192) to grass (blue 0) counts as wide.
inline constexpr int kRoadToGrass = 192;
inline constexpr int kWideFieldBlocks = 32;
bool wideField(uint16_t field);
// Why a neuron's field is wide, for the panel ("a wide field: ..."), or an
// empty string when it is not; `largest` is the Largest field now.
std::string fieldWords(uint16_t field, uint16_t largest);

// A view with more than this share of its square beyond the picture's
// edge is mostly off the picture.
inline constexpr double kMostlyOffPicture = 0.5;

// What one lesson did, as the network showed it before and after.
struct LessonFacts {
  int number = 0;
  uint16_t category = 0;
  bool firstOfEmptyNetwork = false;  // taught straight on whatever the correction
  int committedBefore = 0, committedAfter = 0;
  uint16_t newNeuronCategory = 0;                             // the committed neuron's word, when one was committed
  std::vector<NetworkPart::Field> fieldsBefore, fieldsAfter;  // the neurons it changed
  int knownBy = -1;             // without a commit: the neuron of the category that knew the view
  uint16_t newNeuronField = 0;  // the committed neuron's field
  uint16_t largestField = 0;    // the Largest field the lesson was given with
  double offPicture = 0;        // the share of the view beyond the picture's edge
};

// "Lesson 12: turn right 15° per step - new neuron 9; neurons 2 and 5
// (straight on) narrowed; neuron 4 became degenerate".
std::string lessonReport(const LessonFacts& facts);

// "Enter teaches: turn right 15° per step", and a word when the view lies
// mostly beyond the picture's edge (`offPicture`, 0 to 1).
std::string lessonPreview(uint16_t category, bool firstOfEmptyNetwork, double offPicture = 0);

}  // namespace roadmind
