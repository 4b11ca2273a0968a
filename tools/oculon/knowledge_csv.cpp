/*
 * Converts a network's knowledge to CSV text and back. knowledgeToCsv writes a comment line, the
 * optional '#' rows (chips, project, category names, reserved bytes, project registers, header),
 * the column row, one row per neuron with every component, and the free neuron last. Reader reads
 * that text in one pass of CsvText::next: keyed '#' rows go to directive(), an opening "category"
 * row is the column row, and every other row goes to neuron(). All results build up in k_, with
 * flags refusing repeated rows, and checks after the last row refuse texts that do not look
 * exported. Names are escaped because CsvText splits on every comma.
 */
#include "tools/oculon/knowledge_csv.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace oculon::cli {

namespace {

// The size of each name field of the project record.
constexpr size_t kNameBytes = 20;
constexpr size_t kNeuronCells = 4;  // category, context, field, degenerate

// Backslashes are doubled; bytes below space, from 0x7F up, and commas become \x and two
// lower-case hex digits. "A,B" becomes "A\x2cB", which name() reads back into the same three
// bytes.
std::string escapeName(std::string_view name) {
  std::string out;
  for (const char ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte >= 0x7F || byte == ',') {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      // The high four bits select the first digit and the low four the second.
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// Each word is preceded by a comma, so the words follow whatever cells the row already has.
void appendWords(std::string& out, const uint16_t* words, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    out += ',';
    out += std::to_string(words[i]);
  }
}

// One '#' row's key: "#project" and the like; empty for a comment.
std::string_view directiveKey(const CsvRow& row) {
  // "#chips" gives "chips", while "#", "# note" or "#1" give an empty key and count as comments,
  // because the second character must be a letter.
  const std::string_view first = row.cells[0];
  if (first.size() < 2 || !(std::isalpha(static_cast<unsigned char>(first[1])))) return {};
  return first.substr(1);
}

class Reader {
 public:
  // bareNeuronRows lets a text with neither a column row nor keyed '#' rows be taken as neurons.
  Reader(CsvText& text, bool bareNeuronRows) : text_(text), bareNeuronRows_(bareNeuronRows) {}

  Knowledge read() {
    CsvRow row;
    bool columnsNamed = false, directives = false;
    size_t firstNeuronRow = 0;
    while (text_.next(row)) {
      if (row.isDirective()) {
        const std::string_view key = directiveKey(row);
        if (!key.empty()) directive(row, key);
        directives = directives || !key.empty();
        continue;
      }
      // A column row is recognised only before any neuron; a "category" cell after one goes to
      // neuron() and fails as not a whole number.
      if (!columnsNamed && k_.neurons.empty() && cellNames(row.cells[0], "category")) {
        columnsNamed = true;
        refuseDataColumns(row);
        continue;
      }
      // Kept to point the bare-rows fault at the first neuron row.
      if (firstNeuronRow == 0) firstNeuronRow = row.number;
      neuron(row);
    }
    // Rows of data (a category, then components) read as neurons would
    // turn their first components into context and field; padded views
    // start with zeros and became neurons of field 0.  Only a text that
    // shows it was written as neurons is taken as neurons.
    if (firstNeuronRow != 0 && !columnsNamed && !directives && !bareNeuronRows_)
      throw BadInput::at(text_.name(), firstNeuronRow, 1,
                         "rows without the column row that oculon export writes (category,context,field,"
                         "degenerate,c0,...) may be rows of data (a category, then components), which oculon "
                         "learn teaches; import takes them as neurons with --bare-neuron-rows");
    // An empty network still comes with the rows export writes around it.
    if (k_.neurons.empty() && !k_.project && !k_.projectRegisters && !k_.header && !k_.freeNeuron)
      throw BadInput::in(text_.name(), "no neuron rows and no # rows of an exported network: nothing to import");
    return k_;
  }

 private:
  // Rows of data (a category, then components) read as neurons would turn
  // components 0 and 1 into context and field.
  void refuseDataColumns(const CsvRow& row) {
    // A data column row names components after "category", so its second cell is not "context".
    if (row.cells.size() < 2 || !cellNames(row.cells[1], "context"))
      throw text_.fault(row, 2,
                        "the columns are those of rows of data (a category, then components), not of "
                        "neurons as oculon export writes them (category, context, field, degenerate, "
                        "components); oculon learn teaches a network from rows of data");
  }

  void neuron(const CsvRow& row) {
    // The free neuron is the record after the last neuron, so neuron rows must all come before it.
    if (k_.freeNeuron) throw text_.fault(row, 1, "a neuron after the #free-neuron row");
    // Checked before adding, so the neurons never exceed the capacity. Without a #chips row the
    // limit is that of kMostChips chips.
    if (k_.neurons.size() == capacity())
      throw text_.fault(row, 1,
                        k_.chips != 0 ? "more neurons than the " + std::to_string(capacity()) + " of " +
                                            chipsText(k_.chips) + " (the #chips row)"
                                      : "more than " + std::to_string(capacity()) + " neurons, the most that " +
                                            chipsText(kMostChips) + " hold");
    // Four fixed cells and at least one component; the column reported is the first one missing.
    if (row.cells.size() < kNeuronCells + 1)
      throw text_.fault(row, row.cells.size() + 1,
                        "a neuron row holds category, context, field, degenerate (0 or 1), "
                        "then its components");
    NeuronRecord n{};
    const auto category = static_cast<uint16_t>(text_.number(row, 1, 0, 32767));
    n.context = static_cast<uint16_t>(text_.number(row, 2, 0, 65535));
    n.influenceField = static_cast<uint16_t>(text_.number(row, 3, 0, 65535));
    const bool degenerate = text_.number(row, 4, 0, 1) == 1;
    // A degenerate neuron may hold category 0 (its word is then 0x8000); a
    // word of 0 would mark a free neuron and end the network.
    if (category == 0 && !degenerate) throw text_.fault(row, 1, "category 0 marks a free neuron, not a neuron");
    // Category 5 of a degenerate neuron is stored as 5 with CATEGORY_DEGENERATE set;
    // knowledgeToCsv splits them again.
    n.category = static_cast<uint16_t>(category | (degenerate ? CATEGORY_DEGENERATE : 0));
    // Identifiers follow store order: the first neuron is 1, the second 2.
    n.identifier = static_cast<uint16_t>(k_.neurons.size() + 1);
    components(row, kNeuronCells + 1, n);
    k_.neurons.push_back(n);
  }

  // Cells from `first` on are components 0, 1, ...; the rest stay 0.
  void components(const CsvRow& row, size_t first, NeuronRecord& n) {
    // With `first` 5 and 7 cells, count is 3: components 0 to 2.
    const size_t count = row.cells.size() - (first - 1);
    if (count > OCULON_COMPONENTS)
      throw text_.fault(row, first + OCULON_COMPONENTS, "more than 256 components (" + std::to_string(count) + ")");
    for (size_t c = 0; c < count; ++c) n.components[c] = static_cast<uint16_t>(text_.number(row, first + c, 0, 65535));
  }

  // The neuron records the store holds: those of the #chips row's chips, or
  // of the longest chain.
  size_t capacity() const { return static_cast<size_t>(k_.chips != 0 ? k_.chips : kMostChips) * OCULON_NEURONS; }

  void directive(const CsvRow& row, std::string_view key) {
    if (key == "chips") {
      if (k_.chips != 0) throw text_.fault(row, 1, "a second #chips row");
      cells(row, 2, 2);
      const auto chips = static_cast<uint16_t>(text_.number(row, 2, 1, kMostChips));
      // With 3000 neuron records already read, "#chips,1" fails, because one chip holds
      // OCULON_NEURONS records and the check allows no more.
      if (k_.records() > static_cast<size_t>(chips) * OCULON_NEURONS)
        throw text_.fault(row, 2,
                          chipsText(chips) + (chips == 1 ? " holds " : " hold ") +
                              std::to_string(chips * OCULON_NEURONS) + " neuron records, fewer than the " +
                              std::to_string(k_.records()) + " before this row");
      k_.chips = chips;
    } else if (key == "project") {
      once(row, seenProject_);
      cells(row, 2, 2);
      k_.project = ProjectRecord{};
      // The bytes before reserved are set to spaces, so names the text never gives read back empty
      // through nameText; reserved stays zero from the value-initialised record.
      std::memset(&*k_.project, ' ', offsetof(ProjectRecord, reserved));
      name(row, 2, k_.project->projectName);
    } else if (key == "category-name") {
      needProject(row);
      cells(row, 3, 3);
      // Any index from 0 to 255 is taken; a repeated index overwrites the earlier name.
      const auto index = static_cast<size_t>(text_.number(row, 2, 0, 255));
      name(row, 3, k_.project->categoryNames[index]);
    } else if (key == "project-reserved") {
      needProject(row);
      once(row, seenReserved_);
      // The key cell and the twelve reserved bytes.
      cells(row, 13, 13);
      for (size_t i = 0; i < 12; ++i) k_.project->reserved[i] = static_cast<uint8_t>(text_.number(row, 2 + i, 0, 255));
    } else if (key == "project-registers") {
      once(row, seenRegisters_);
      cells(row, 5, 5);
      std::array<uint16_t, 4> words{};
      for (size_t i = 0; i < 4; ++i) words[i] = static_cast<uint16_t>(text_.number(row, 2 + i, 0, 65535));
      k_.projectRegisters = words;
    } else if (key == "header") {
      once(row, seenHeader_);
      // Seven words in the order knowledgeToCsv writes them: auxiliary status, region left, top,
      // width and height, then block width and height.
      cells(row, 8, 8);
      uint16_t words[7];
      for (size_t i = 0; i < 7; ++i) words[i] = static_cast<uint16_t>(text_.number(row, 2 + i, 0, 65535));
      KnowledgeHeader h{};
      h.auxStatus = words[0];
      h.roiLeft = words[1];
      h.roiTop = words[2];
      h.roiWidth = words[3];
      h.roiHeight = words[4];
      h.blockWidth = words[5];
      h.blockHeight = words[6];
      k_.header = h;
    } else if (key == "free-neuron") {
      // once() is reused with a flag taken from whether the free neuron is already set.
      bool seen = k_.freeNeuron.has_value();
      once(row, seen);
      // The free neuron is a record after the last neuron, so it needs room that the neurons
      // leave.
      if (k_.neurons.size() == capacity())
        throw text_.fault(row, 1,
                          std::to_string(capacity()) + " neurons fill " + chipsText(capacity() / OCULON_NEURONS) +
                              (k_.chips != 0 ? " (the #chips row)" : "") + " and leave no free neuron");
      // The key, identifier, context and field, then at least one component.
      if (row.cells.size() < 5)
        throw text_.fault(row, row.cells.size() + 1,
                          "#free-neuron holds identifier, context, field, then the components");
      // Its identifier is 0 until the neuron was first written, then its
      // index + 1; nothing else can be put back.
      const auto next = static_cast<long>(k_.neurons.size() + 1);
      NeuronRecord n{};
      n.identifier = static_cast<uint16_t>(text_.number(row, 2, 0, 65535));
      if (n.identifier != 0 && n.identifier != next)
        throw text_.fault(row, 2, "the free neuron's identifier is 0 or " + std::to_string(next));
      n.context = static_cast<uint16_t>(text_.number(row, 3, 0, 65535));
      n.influenceField = static_cast<uint16_t>(text_.number(row, 4, 0, 65535));
      // Components start at column 5, one column earlier than in a neuron row, because there is no
      // degenerate cell.
      components(row, 5, n);
      k_.freeNeuron = n;
    } else {
      // Any other key is refused, so a misspelt row is reported rather than skipped.
      throw text_.fault(row, 1, "unknown row #" + std::string(key));
    }
  }

  void once(const CsvRow& row, bool& seen) {
    if (seen) throw text_.fault(row, 1, "a second " + std::string(row.cells[0]) + " row");
    seen = true;
  }
  void needProject(const CsvRow& row) {
    if (!k_.project) throw text_.fault(row, 1, std::string(row.cells[0]) + " needs a #project row before it");
  }
  // Every call gives least equal to most, so each row must have exactly that many cells.
  void cells(const CsvRow& row, size_t least, size_t most) {
    if (row.cells.size() < least)
      throw text_.fault(row, row.cells.size() + 1, std::to_string(least) + " cells expected");
    if (row.cells.size() > most) throw text_.fault(row, most + 1, "only " + std::to_string(most) + " cells expected");
  }

  // Undoes escapeName into a space-padded 20-byte field.
  void name(const CsvRow& row, size_t column, char (&field)[20]) {
    const std::string_view cell = row.cells[column - 1];
    std::string bytes;
    for (size_t i = 0; i < cell.size(); ++i) {
      if (cell[i] != '\\') {
        bytes += cell[i];
      } else if (i + 1 < cell.size() && cell[i + 1] == '\\') {
        bytes += '\\';
        ++i;
      } else if (i + 3 < cell.size() && cell[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(cell[i + 2])) &&
                 std::isxdigit(static_cast<unsigned char>(cell[i + 3]))) {
        // Two hex digits in either case give one byte: "\x2c" gives a comma.
        bytes += static_cast<char>(std::stoi(std::string(cell.substr(i + 2, 2)), nullptr, 16));
        i += 3;
      } else {
        throw text_.fault(row, column, "a backslash starts \\\\ or \\xNN in a name");
      }
    }
    // The limit counts bytes after unescaping, so "\x41" takes one of the 20.
    if (bytes.size() > kNameBytes) throw text_.fault(row, column, "a name holds at most 20 characters");
    std::memset(field, ' ', kNameBytes);
    // A shorter name keeps the spaces after it, which nameText strips on the way out.
    std::memcpy(field, bytes.data(), bytes.size());
  }

  CsvText& text_;
  Knowledge k_;
  const bool bareNeuronRows_;
  bool seenProject_ = false, seenReserved_ = false, seenRegisters_ = false, seenHeader_ = false;
};

}  // namespace

std::string nameText(const char (&field)[20]) {
  // An all-space field gives an empty name.
  size_t length = kNameBytes;
  while (length > 0 && field[length - 1] == ' ') --length;
  return std::string(field, length);
}

std::string knowledgeToCsv(const Knowledge& k) {
  std::string out = "# Oculon knowledge: one row per neuron; the rows starting with # hold the rest of the file\n";
  // One chip goes without saying: it is what a text without the row gets
  // whenever the network fits one.
  if (k.chips > 1) out += "#chips," + std::to_string(k.chips) + "\n";
  if (k.project) {
    const ProjectRecord& p = *k.project;
    out += "#project," + escapeName(nameText(p.projectName)) + "\n";
    // Only names that are not empty get a row; the reader fills the rest with spaces.
    for (int c = 0; c < 256; ++c) {
      const std::string name = nameText(p.categoryNames[c]);
      if (!name.empty())
        out.append("#category-name,").append(std::to_string(c)).append(",").append(escapeName(name)).append("\n");
    }
    bool reserved = false;
    // The row is written only when some reserved byte is not zero; without it the reader leaves
    // all twelve zero, so the record reads back the same.
    for (uint8_t b : p.reserved) reserved = reserved || b != 0;
    if (reserved) {
      out += "#project-reserved";
      for (uint8_t b : p.reserved) out.append(",").append(std::to_string(b));
      out += "\n";
    }
  }
  if (k.projectRegisters) {
    out += "#project-registers";
    appendWords(out, k.projectRegisters->data(), 4);
    out += "\n";
  }
  if (k.header) {
    const KnowledgeHeader& h = *k.header;
    const uint16_t words[7] = {h.auxStatus, h.roiLeft, h.roiTop, h.roiWidth, h.roiHeight, h.blockWidth, h.blockHeight};
    out += "#header";
    appendWords(out, words, 7);
    out += "\n";
  }
  // Always written, even for no neurons: the reader takes neuron rows only after this row or a
  // keyed '#' row.
  out += "category,context,field,degenerate";
  for (int c = 0; c < OCULON_COMPONENTS; ++c) out += ",c" + std::to_string(c);
  out += "\n";
  for (const NeuronRecord& n : k.neurons) {
    // The category without its bit, then the bit as 0 or 1, the form neuron() reads.
    out += std::to_string(categoryOf(n)) + "," + std::to_string(n.context) + "," + std::to_string(n.influenceField) +
           "," + ((n.category & CATEGORY_DEGENERATE) ? "1" : "0");
    // All components are written, zeros included, so each neuron row has the same number of cells.
    appendWords(out, n.components, OCULON_COMPONENTS);
    out += "\n";
  }
  if (k.freeNeuron) {
    const NeuronRecord& n = *k.freeNeuron;
    // Identifier, context, field, then the components: the columns the #free-neuron row is read
    // with.
    out += "#free-neuron," + std::to_string(n.identifier) + "," + std::to_string(n.context) + "," +
           std::to_string(n.influenceField);
    appendWords(out, n.components, OCULON_COMPONENTS);
    out += "\n";
  }
  return out;
}

// A fresh Reader per call, so no flags or neurons carry over from an earlier text.
Knowledge knowledgeFromCsv(CsvText& text, bool bareNeuronRows) { return Reader(text, bareNeuronRows).read(); }

}  // namespace oculon::cli
