// Refused input: one line on standard error naming the file, the row and the
// column; exit status 2; nothing written.  And outputs that cannot be
// written: status 1, the old file kept.
#include <unistd.h>

#include <map>

#include "tools/oculon/cli_test_support.h"

namespace oculon::cli::testing {
namespace {

// One refused run: the subcommand's arguments, the inputs written into the scratch folder first,
// and the single error line expected. Both the arguments and the message may hold {dir}/, which is
// expanded the same way in each.
struct BadInputCase {
  const char* name;
  std::vector<std::string> args;             // "{dir}/" stands for the scratch folder
  std::map<std::string, std::string> files;  // inputs written first
  std::string message;                       // the line after "oculon: "
};

// Gives one cell per component, each after a comma: components(3) is ",1,1,1", so "2" +
// components(257) is a row of 258 cells whose last cell, column 258, is the 257th component.
std::string components(int count, const std::string& value = "1") {
  std::string out;
  for (int i = 0; i < count; ++i) out += "," + value;
  return out;
}

// Gives count identical neuron rows of category 1, context 1, field 5, not degenerate, with one
// component of 1. neurons(63489) is one more than the 63488 that 31 chips of 2048 hold, and the
// error falls on its last line.
std::string neurons(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "1,1,5,0,1\n";
  return out;
}

// An argument that equals this string exactly is replaced by the path of the knowledge file each
// test saves. It is matched whole, not expanded inside a longer string as {dir}/ is.
const std::string kKnowledge = "{knowledge}";  // a file the test saves with the library

const BadInputCase kCases[] = {
    {"MissingKnowledgeFile", {"info", "{dir}/none.brn"}, {}, "cannot open {dir}/none.brn: No such file or directory"},
    {"ShortKnowledgeFile",
     {"export", "{dir}/short.brn", "-o", "{dir}/out.csv"},
     {{"short.brn", "0123456789"}},
     "{dir}/short.brn is not a knowledge file: it is 10 bytes long, a knowledge file 1070134 (5174 + 1064960 a "
     "chip, up to 31 chips)"},
    {"MissingData",
     {"learn", "{dir}/none.csv", "-o", "{dir}/out.brn"},
     {},
     "cannot open {dir}/none.csv: No such file or directory"},
    {"NonNumberComponent",
     {"learn", "{dir}/d.csv", "-o", "{dir}/out.brn"},
     {{"d.csv", "category,c0\n# a comment\n1,5\n2,5,x7\n"}},
     "{dir}/d.csv:4:3: \"x7\" is not a whole number"},
    {"FractionalComponent",
     {"learn", "{dir}/d.csv", "-o", "{dir}/out.brn"},
     {{"d.csv", "1,2.5\n"}},
     "{dir}/d.csv:1:2: \"2.5\" is not a whole number"},
    {"MoreThan256Components",
     {"learn", "{dir}/d.csv", "-o", "{dir}/out.brn"},
     {{"d.csv", "1" + components(256) + "\n2" + components(257) + "\n"}},
     "{dir}/d.csv:2:258: more than 256 components (257)"},
    {"ComponentAbove16Bits",
     {"learn", "{dir}/d.csv", "-o", "{dir}/out.brn"},
     {{"d.csv", "1,3,65536\n"}},
     "{dir}/d.csv:1:3: \"65536\" is outside 0 to 65535"},
    {"NegativeComponent",
     {"classify", kKnowledge, "{dir}/d.csv"},
     {{"d.csv", "1,-1\n"}},
     "{dir}/d.csv:1:2: \"-1\" is outside 0 to 65535"},
    {"CategoryZero",
     {"learn", "{dir}/d.csv", "-o", "{dir}/out.brn"},
     {{"d.csv", "0,3\n"}},
     "{dir}/d.csv:1:1: \"0\" is outside 1 to 32767"},
    {"CategoryAbove32767",
     {"classify", kKnowledge, "{dir}/d.csv"},
     {{"d.csv", "7,1\n32768,3\n"}},
     "{dir}/d.csv:2:1: \"32768\" is outside 1 to 32767"},
    {"RowWithoutComponents",
     {"learn", "{dir}/d.csv", "-o", "{dir}/out.brn"},
     {{"d.csv", "1,2\n3\n"}},
     "{dir}/d.csv:2:2: no components after the category"},
    {"UnlabelledRowForSupervisedLearning",
     {"learn", "{dir}/d.csv", "-o", "{dir}/out.brn"},
     {{"d.csv", "1,2\n,3\n"}},
     "{dir}/d.csv:2:1: no category to teach (give every row one, or use --category)"},
    {"NoRows",
     {"learn", "{dir}/d.csv", "-o", "{dir}/out.brn"},
     {{"d.csv", "category,c0\n"}},
     "{dir}/d.csv: no rows of data"},
    {"ImportDegenerateNotAFlag",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "1,1,5,2,0\n"}},
     "{dir}/n.csv:1:4: \"2\" is outside 0 to 1"},
    {"ImportFreeNeuronRow",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "0,1,5,0,1\n"}},
     "{dir}/n.csv:1:1: category 0 marks a free neuron, not a neuron"},
    {"ImportShortNeuronRow",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "1,1,5\n"}},
     "{dir}/n.csv:1:4: a neuron row holds category, context, field, degenerate (0 or 1), then its components"},
    {"ImportMoreNeuronsThan31ChipsHold",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", neurons(63489)}},
     "{dir}/n.csv:63489:1: more than 63488 neurons, the most that 31 chips hold"},
    {"ImportMoreNeuronsThanTheChipsRowHolds",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "#chips,1\n" + neurons(2049)}},
     "{dir}/n.csv:2050:1: more neurons than the 2048 of 1 chip (the #chips row)"},
    {"ImportChipsRowAfterMoreNeurons",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", neurons(2048) + "#free-neuron,0,1,0,0\n#chips,1\n"}},
     "{dir}/n.csv:2050:2: 1 chip holds 2048 neuron records, fewer than the 2049 before this row"},
    {"ImportFreeNeuronAfterTheChipsRowIsFull",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "#chips,1\n" + neurons(2048) + "#free-neuron,0,1,0,0\n"}},
     "{dir}/n.csv:2050:1: 2048 neurons fill 1 chip (the #chips row) and leave no free neuron"},
    {"ImportChipsRowBeyond31",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "#chips,32\n1,1,5,0,1\n"}},
     "{dir}/n.csv:1:2: \"32\" is outside 1 to 31"},
    {"ImportSecondChipsRow",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "#chips,2\n#chips,2\n"}},
     "{dir}/n.csv:2:1: a second #chips row"},
    {"ImportMoreNeuronsThanTheChipsOptionHolds",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn", "--chips", "1"},
     {{"n.csv", "#chips,2\n" + neurons(2049)}},
     "{dir}/n.csv: holds 2049 neurons, more than the 2048 of --chips 1"},
    {"ImportNoRoomForTheFreeNeuronInTheChipsOption",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn", "--chips", "1"},
     {{"n.csv", neurons(2048) + "#free-neuron,0,1,0,0\n"}},
     "{dir}/n.csv: its 2048 neurons fill --chips 1 and leave no room for the #free-neuron row (leave that row "
     "out, or take a chip more)"},
    {"ImportUnknownRow",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "#projekt,Roads\n"}},
     "{dir}/n.csv:1:1: unknown row #projekt"},
    {"ImportNameTooLong",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "#project,ABCDEFGHIJKLMNOPQRST\\x2c\n"}},
     "{dir}/n.csv:1:2: a name holds at most 20 characters"},
    {"ImportBadEscape",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "#project,A\\q\n"}},
     "{dir}/n.csv:1:2: a backslash starts \\\\ or \\xNN in a name"},
    {"ImportCategoryNameWithoutProject",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "#category-name,3,Left\n"}},
     "{dir}/n.csv:1:1: #category-name needs a #project row before it"},
    {"ImportFreeNeuronIdentifier",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "1,1,5,0,3\n#free-neuron,5,1,0,0\n"}},
     "{dir}/n.csv:2:2: the free neuron's identifier is 0 or 2"},
    {"ScanNotAPicture",
     {"scan", kKnowledge, "{dir}/p.bmp", "-o", "{dir}/map.bmp"},
     {{"p.bmp", "GIF89a"}},
     "{dir}/p.bmp: not a BMP or JPEG picture"},
    {"ScanDamagedBmp",
     {"scan", kKnowledge, "{dir}/p.bmp", "-o", "{dir}/map.bmp"},
     {{"p.bmp", "BM too short"}},
     "{dir}/p.bmp: refused BMP header: the file holds 12 bytes, fewer than the 54 of its headers"},
    // libjpeg's own message, once.
    {"ScanDamagedJpeg",
     {"scan", kKnowledge, "{dir}/p.jpg", "-o", "{dir}/map.bmp"},
     {{"p.jpg", "\xff\xd8\xff\xc0\x00\x02"}},
     "{dir}/p.jpg: Bogus marker length"},
    // Exited 0 with an empty table.
    {"ClassifyEmptyFile", {"classify", kKnowledge, "{dir}/d.csv"}, {{"d.csv", ""}}, "{dir}/d.csv: no rows of data"},
    {"ClassifyColumnNamesOnly",
     {"classify", kKnowledge, "{dir}/d.csv"},
     {{"d.csv", "category,c0\n"}},
     "{dir}/d.csv: no rows of data"},
    // Wrote an empty knowledge file.
    {"ImportEmptyFile",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", ""}},
     "{dir}/n.csv: no neuron rows and no # rows of an exported network: nothing to import"},
    {"ImportColumnNamesOnly",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "# nothing yet\ncategory,context,field,degenerate,c0\n"}},
     "{dir}/n.csv: no neuron rows and no # rows of an exported network: nothing to import"},
    // Took row 2 as a neuron of context 5 and field 0.
    {"ImportRowsOfData",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "category,c0,c1,c2\n1,5,0,1\n"}},
     "{dir}/n.csv:1:2: the columns are those of rows of data (a category, then components), not of neurons as "
     "oculon export writes them (category, context, field, degenerate, components); oculon learn teaches a "
     "network from rows of data"},
    {"LearnExportedNeurons",
     {"learn", "{dir}/d.csv", "-o", "{dir}/out.brn"},
     {{"d.csv", "# Oculon knowledge\n#project,P\ncategory,context,field,degenerate,c0\n1,1,5,0,1\n"}},
     "{dir}/d.csv:3:2: the columns are those of neurons as oculon export writes them (category, context, field, "
     "degenerate, components), not rows of data; oculon import makes a knowledge file of them"},
    {"Utf16Text",
     {"learn", "{dir}/d.csv", "-o", "{dir}/out.brn"},
     {{"d.csv", std::string("\xff\xfe"
                            "1\0,\0"
                            "2\0",
                            8)}},
     "{dir}/d.csv: UTF-16 or UTF-32 text; save it as UTF-8 (or plain ASCII) CSV"},
    // A control character reached the terminal as it was.
    {"ControlCharacterInACell",
     {"learn", "{dir}/d.csv", "-o", "{dir}/out.brn"},
     {{"d.csv", std::string("1,\x1b[2J7\n")}},
     "{dir}/d.csv:1:2: \"\\x1b[2J7\" is not a whole number"},
    // -o naming a folder exited 1 after the work was done.
    {"LearnOutputIsAFolder",
     {"learn", "{dir}/d.csv", "-o", "{dir}/"},
     {{"d.csv", "1,2\n"}},
     "{dir}/ is a folder; -o names the file to write"},
    {"ImportOutputIsAFolder",
     {"import", "{dir}/n.csv", "-o", "{dir}/"},
     {{"n.csv", "1,1,5,0,1\n"}},
     "{dir}/ is a folder; -o names the file to write"},
    {"ExportOutputIsAFolder",
     {"export", kKnowledge, "-o", "{dir}/"},
     {},
     "{dir}/ is a folder; -o names the file to write"},
    {"ScanOutputIsAFolder",
     {"scan", kKnowledge, "{dir}/p.bmp", "-o", "{dir}/"},
     {{"p.bmp", "BM"}},
     "{dir}/ is a folder; -o names the file to write"},
    // -o into a folder that is not there exited 1 where every other bad path exits 2.
    {"LearnOutputInAMissingFolder",
     {"learn", "{dir}/d.csv", "-o", "{dir}/missing/out.brn"},
     {{"d.csv", "1,2\n"}},
     "{dir}/missing/out.brn: the folder {dir}/missing does not exist; -o names a file in an existing folder"},
    {"ImportOutputInAMissingFolder",
     {"import", "{dir}/n.csv", "-o", "{dir}/missing/out.brn"},
     {{"n.csv", "category,context,field,degenerate\n1,1,5,0,1\n"}},
     "{dir}/missing/out.brn: the folder {dir}/missing does not exist; -o names a file in an existing folder"},
    {"ExportOutputInAMissingFolder",
     {"export", kKnowledge, "-o", "{dir}/missing/out.csv"},
     {},
     "{dir}/missing/out.csv: the folder {dir}/missing does not exist; -o names a file in an existing folder"},
    {"ScanOutputInAMissingFolder",
     {"scan", kKnowledge, "{dir}/p.bmp", "-o", "{dir}/missing/map.bmp"},
     {{"p.bmp", "BM"}},
     "{dir}/missing/map.bmp: the folder {dir}/missing does not exist; -o names a file in an existing folder"},
    // Padded views (a category, then components that start with zeros)
    // became neurons of field 0, and import exited 0.
    {"ImportRowsOfDataWithoutColumnRow",
     {"import", "{dir}/n.csv", "-o", "{dir}/out.brn"},
     {{"n.csv", "3,0,0,0,12,40\n7,0,0,0,0,9\n"}},
     "{dir}/n.csv:1:1: rows without the column row that oculon export writes (category,context,field,degenerate,"
     "c0,...) may be rows of data (a category, then components), which oculon learn teaches; import takes them "
     "as neurons with --bare-neuron-rows"},
    // learn aborted on an uncaught exception of the stream.
    {"LearnDataIsAFolder", {"learn", "{dir}/", "-o", "{dir}/out.brn"}, {}, "cannot read {dir}/: it is a folder"},
    {"ClassifyDataIsAFolder", {"classify", kKnowledge, "{dir}/"}, {}, "cannot read {dir}/: it is a folder"},
    {"ImportCsvIsAFolder", {"import", "{dir}/", "-o", "{dir}/out.brn"}, {}, "cannot read {dir}/: it is a folder"},
    {"ScanPictureIsAFolder",
     {"scan", kKnowledge, "{dir}/", "-o", "{dir}/map.bmp"},
     {},
     "cannot read {dir}/: it is a folder"},
    {"InfoKnowledgeIsAFolder", {"info", "{dir}/"}, {}, "cannot read {dir}/: it is a folder"},
};

// Lets googletest print a failing case by its name rather than as raw bytes.
void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

class BadInputTest : public ::testing::TestWithParam<BadInputCase> {
 protected:
  // A fixture member, so googletest builds a new folder for every case.
  ScratchFolder folder;
};

// Replaces every "{dir}/" with the path the folder gives for an empty name: "{dir}/d.csv:4:3"
// becomes that path followed by "d.csv:4:3". A bare "{dir}" without the slash is left as it
// stands.
std::string expand(std::string text, const ScratchFolder& folder) {
  const std::string dir = folder.file("");
  for (size_t at; (at = text.find("{dir}/")) != std::string::npos;) text.replace(at, 6, dir);
  return text;
}

TEST_P(BadInputTest, OneLineNamesTheFaultAndNothingIsWritten) {
  const BadInputCase& c = GetParam();
  // Every input exists before the run; the outputs must not afterwards.
  const std::string knowledge = folder.file("k.brn");
  saveNetwork(knowledge, {neuron(1, {1}, 100)});
  // The case's inputs are written before the list is taken, so they count as files that existed
  // before the run.
  for (const auto& [name, content] : c.files) writeText(folder.file(name), content);
  const std::vector<std::string> before = folder.names();

  std::vector<std::string> args;
  // The arguments are built anew for each case from the table's templates, which stay unchanged.
  for (const std::string& a : c.args) args.push_back(a == kKnowledge ? knowledge : expand(a, folder));
  const ToolRun run = runTool(args);
  // A refusal exits with status 2, prints exactly one line after the prefix, and writes nothing to
  // standard output.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "oculon: " + expand(c.message, folder) + "\n");
  EXPECT_EQ(run.out, "");
  // Both lists are sorted so the comparison does not depend on the order names come in; any extra
  // name, a temporary file included, fails it.
  std::vector<std::string> after = folder.names();
  std::sort(after.begin(), after.end());
  std::vector<std::string> expected = before;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected) << "the run left files behind";
}

// Names each instance after its case, so a failure reports a name such as MissingKnowledgeFile;
// googletest needs these names to be distinct and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ToolFailureTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
};

// Row 2 cannot be parsed, so learn must stop before it replaces the output; the file written as
// "old" must read the same afterwards.
TEST_F(ToolFailureTest, RefusedInputLeavesAnExistingOutputAsItWas) {
  const std::string data = folder.file("d.csv"), out = folder.file("out.brn");
  writeText(data, "1,2\n1,x\n");
  writeText(out, "old");
  EXPECT_EQ(runTool({"learn", data, "-o", out}).status, 2);
  EXPECT_EQ(readText(out), "old");
}

// No subcommand, an unknown one, a missing argument, and option values or combinations the command
// refuses must all exit with status 2.
TEST_F(ToolFailureTest, UsageErrorsExitWithStatusTwo) {
  EXPECT_EQ(runTool({}).status, 2);
  EXPECT_EQ(runTool({"frobnicate"}).status, 2);
  EXPECT_EQ(runTool({"info"}).status, 2);
  EXPECT_EQ(runTool({"learn", "d.csv", "-o", "x.brn", "--strategy", "guess"}).status, 2);
  EXPECT_EQ(runTool({"learn", "d.csv", "-o", "x.brn", "--target", "3"}).status, 2);
  EXPECT_EQ(runTool({"learn", "d.csv", "-o", "x.brn", "--strategy", "knn-score", "--norm", "largest"}).status, 2);
  EXPECT_EQ(runTool({"scan", "k.brn", "p.bmp", "-o", "m.bmp", "--region", "16by16"}).status, 2);
}

// CLI11's own two lines ("... / Run with --help for more information.")
// became one line with the tool's prefix.
TEST_F(ToolFailureTest, UsageErrorsAreOneLineWithThePrefix) {
  // line holds the whole expected error; when it is empty, the loop only checks that there is one
  // line and that it starts with the prefix.
  const struct {
    std::vector<std::string> args;
    std::string line;  // empty: any one line
  } cases[] = {
      {{}, "oculon: a subcommand is required (oculon --help shows the options)"},
      {{"frobnicate"},
       "oculon: frobnicate is no command; the commands are info, export, import, learn, classify, scan"},
      {{"info"}, "oculon: FILE is required (oculon info --help shows the options)"},
      {{"info", "a.brn", "b.brn"}, ""},
      {{"learn", "d.csv"}, "oculon: --output is required (oculon learn --help shows the options)"},
      {{"learn", "d.csv", "-o", "x.brn", "--strategy", "guess"}, ""},
      {{"learn", "d.csv", "-o", "x.brn", "--target", "3"}, ""},
      {{"learn", "d.csv", "-o", "x.brn", "--k", "0"}, ""},
      {{"learn", "d.csv", "-o", "x.brn", "--chips", "32"}, ""},
      {{"import", "n.csv", "-o", "x.brn", "--chips", "0"}, ""},
      {{"classify", "k.brn", "d.csv", "--nearest=maybe"}, ""},
      {{"scan", "k.brn", "p.bmp", "-o", "m.bmp", "--region", "16by16"}, ""},
      {{"--progress", "sometimes", "info", "k.brn"}, ""},
  };
  for (const auto& c : cases) {
    const ToolRun run = runTool(c.args);
    std::string shown;
    // Rebuilds the arguments as one string, so each failure names the run it came from.
    for (const std::string& a : c.args) shown += " " + a;
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    // An ASSERT ends the whole test at the first run whose error is not exactly one line, because
    // the checks after it would only repeat that failure.
    ASSERT_EQ(lines(run.err).size(), 1u) << shown << "\n" << run.err;
    // rfind at position 0 succeeds only when the text starts with the prefix.
    EXPECT_EQ(run.err.rfind("oculon: ", 0), 0u) << run.err;
    if (!c.line.empty()) {
      EXPECT_EQ(run.err, c.line + "\n");
    }
  }
}

// A file of the knowledge layout's length that NX_LoadBRN takes as it is,
// but that is no file the library writes: bytes after the first free
// record.  Each command loaded it and went on.
TEST_F(ToolFailureTest, EveryCommandRefusesAFileTheKnowledgeCheckRefuses) {
  // Only the last byte of a file the library wrote is changed, so the length stays that of a real
  // knowledge file and only the check of its content can refuse it.
  const std::string file = folder.file("net.brn"), data = folder.file("d.csv"), picture = folder.file("p.bmp");
  saveNetwork(file, {neuron(1, {1}, 100)});
  std::vector<uint8_t> bytes = readBytes(file);
  bytes[bytes.size() - 1] = 0x55;
  writeBytes(file, bytes);
  writeText(data, "1,1\n");
  writeBytes(picture, readBytes(file));  // any file: the knowledge file is refused first
  // These two asserts first pin down the library's own refusal and its reason; each command must
  // then print that reason, word for word, after the prefix.
  ASSERT_LT(NX_CheckBRN(file.c_str(), nullptr), 0);
  const std::string reason = NX_LastFileError();
  ASSERT_NE(reason.find("is not a knowledge file"), std::string::npos) << reason;

  const std::vector<std::string> before = folder.names();
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"info", file},
                                             {"info", "--json", file},
                                             {"export", file},
                                             {"export", file, "-o", folder.file("out.csv")},
                                             {"classify", file, data},
                                             {"scan", file, picture, "-o", folder.file("map.bmp")}}) {
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err, "oculon: " + reason + "\n");
    EXPECT_EQ(run.out, "");
  }
  // Counting names is enough here: a failed run can only add files, such as out.csv or map.bmp
  // through -o.
  EXPECT_EQ(folder.names().size(), before.size());
}

// The length of a network of 32 chips, more than the 16-bit neuron numbers
// reach: refused with the library's reason, before anything is loaded.
TEST_F(ToolFailureTest, AFileOfMoreThan31ChipsIsRefused) {
  // truncate grows the empty file to knowledgeFileBytes(32). 32 chips of 2048 neurons make 65536
  // neurons, one more than a 16-bit number can count. The message is compared whole, including the
  // engine's limit of 31 chips, which is 63488 neurons.
  const std::string file = folder.file("huge.brn");
  writeText(file, "");
  ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(knowledgeFileBytes(32))), 0);  // sparse: no disk used
  const ToolRun run = runTool({"info", file});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "oculon: " + file +
                         " holds a network of 32 chips (65536 neurons); this engine has 31 chips "
                         "(63488 neurons)\n");
  EXPECT_EQ(run.out, "");
}

// Each command's --help must exit 0 and print text that names "oculon" followed by the command.
TEST_F(ToolFailureTest, EveryCommandHasHelp) {
  for (const char* command : {"info", "export", "import", "learn", "classify", "scan"}) {
    const ToolRun run = runTool({command, "--help"});
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_NE(run.out.find(std::string("oculon ") + command), std::string::npos) << run.out;
  }
}

TEST_F(ToolFailureTest, VersionNamesToolAndLibrary) {
  const ToolRun run = runTool({"--version"});
  EXPECT_EQ(run.status, 0);
  // Splits the packed version into three parts, so a value of 10203 reads "1.2.3"; the tool and
  // the library must report the same version.
  const int32_t v = NX_Version();
  const std::string version =
      std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." + std::to_string(v % 100);
  EXPECT_EQ(run.out, "oculon " + version + ", library " + version + "\n");
}

// A full disk: the write fails part way; the old file stays and no
// temporary file is left.
TEST_F(ToolFailureTest, OutputThatCannotBeWrittenKeepsTheOldFile) {
  const std::string file = folder.file("net.brn"), csv = folder.file("net.csv");
  saveNetwork(file, {neuron(1, {1}, 100), neuron(2, {200}, 100)});
  writeText(csv, "old");
  ToolRun run;
  {
    // The limit is held only inside this block, for the export run, so the steps after it write
    // without it.
    FileSizeLimit limit(1000);
    run = runTool({"export", file, "-o", csv});
  }
  // A failed write exits with status 1, not the 2 of refused input. The error must start with the
  // file's name, the old content must stay, and the folder must still hold only net.brn and
  // net.csv.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("oculon: cannot write " + csv, 0), 0u) << run.err;
  EXPECT_EQ(readText(csv), "old");
  EXPECT_EQ(folder.names().size(), 2u);

  run = runTool({"import", csv, "-o", folder.file("missing/net.brn")});
  EXPECT_EQ(run.status, 2);  // "old" is no neuron row
}

// Without the column row that export writes, these two rows would be refused because they may be
// rows of data; --bare-neuron-rows makes import take them as neurons.
TEST_F(ToolFailureTest, BareNeuronRowsAreTakenWhenAskedFor) {
  const std::string csv = folder.file("n.csv"), file = folder.file("n.brn");
  writeText(csv, "1,1,5,0,1\n2,1,9,0,7\n");
  const ToolRun run = runTool({"import", csv, "-o", file, "--bare-neuron-rows"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The engine is initialised before loading, so the count comes from this file alone: NX_LoadBRN
  // must return 2 for the file's two rows.
  NX_Init();
  ASSERT_EQ(NX_LoadBRN(file.c_str()), 2);
  // Neuron 1 is the second row, "2,1,9,0,7": its field is the row's third cell, and its first
  // component is the fifth.
  EXPECT_EQ(readNeuron(1).influenceField, 9);
  EXPECT_EQ(readNeuron(1).components[0], 7);
}

}  // namespace
}  // namespace oculon::cli::testing
