// Knowledge as CSV text: one row per neuron (category, context, field,
// degenerate flag, components), and rows starting with '#' for the rest of
// what a knowledge file holds, so that a file comes back byte for byte:
//
//   #chips,K                              the chips of the store, when more than 1
//   #project,NAME                         the project name
//   #category-name,N,NAME                 every category name that is not blank
//   #project-registers,MIN,MAX,CONTEXT,STATUS
//   #project-reserved,B1,...,B12          only when not all 0
//   #header,AUX,LEFT,TOP,WIDTH,HEIGHT,BLOCKWIDTH,BLOCKHEIGHT
//   category,context,field,degenerate,c0,...,c255
//   ...one row per neuron...
//   #free-neuron,IDENTIFIER,CONTEXT,FIELD,C0,...,C255
//
// Names are written without their padding, with \\ for a backslash and \xNN
// for a comma and for bytes outside printable ASCII.  Rows starting with '#'
// and a space are comments.
#pragma once

#include <string>

#include "tools/oculon/csv_text.h"
#include "tools/oculon/knowledge.h"

namespace oculon::cli {

std::string knowledgeToCsv(const Knowledge& k);

// BadInput, naming the row and column, for anything a knowledge file cannot
// hold (more neurons than the #chips row's chips hold, or than 31 chips
// without one), for columns named as rows of data name them (a category,
// then components) and for a text that holds nothing an exported file
// holds.
// Neuron rows are taken only after the column row export writes or in a
// text with # rows of an exported network, unless `bareNeuronRows`: rows of
// data look like neuron rows.
// A text with a #project row starts from blank names; one without starts
// from the library's new project.
Knowledge knowledgeFromCsv(CsvText& text, bool bareNeuronRows = false);

}  // namespace oculon::cli
