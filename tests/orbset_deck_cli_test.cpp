// The command line of orbset-deck: what each exit status means, the
// diagnostics word for word, output files that appear whole or not at all,
// parameter files, titles, SD records, and the same deck whatever the
// number of threads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "orbset_deck_support.hpp"

namespace orbset::test {
namespace {

// The ordinary file names in the directory, as a set, so that a comparison does not hang on the
// order in which the directory lists them. Names that begin with a dot are left out.
std::set<std::string> files_in(const workdir& dir) {
  std::set<std::string> s;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    std::string name = e.path().filename().string();
    if (name[0] != '.') s.insert(name);
  }
  return s;
}

// The block expected for C=C wherever a test names it ethylene: the title, the counts of centres
// and electrons, then the lower triangle in five-column fields, with h on the diagonal and k
// beside it.
const std::string ethylene_block = "ethylene\n  2  2\n   0.\n   1.   0.\n";

TEST(Cli, ExitStatusSaysWhetherEveryMoleculeBecameBlocks) {
  workdir dir;
  // With no file argument the molecules come from standard input. The blank line and the comment
  // are not counted as molecules, and a line without a name takes its SMILES as title.
  deck_run all = run_deck_tool(dir, {}, "C=C ethylene\n\n# a comment\nC=O\n");
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.out, ethylene_block + "C=O\n  2  2\n   0.\n 1.06 0.97\n");
  EXPECT_EQ(all.err, "orbset-deck: 2 molecules read, 2 blocks written, 0 skipped\n");

  // "-" names standard input too, and diagnostics show it as the file name. One skipped molecule
  // turns the status to 1, but the blocks of the others are still written.
  deck_run some = run_deck_tool(dir, {"-"}, "CC ethane\nC=C ethylene\n");
  EXPECT_EQ(some.status, 1);
  EXPECT_EQ(some.out, ethylene_block);
  EXPECT_EQ(some.err,
            "orbset-deck: -:1: 'ethane': skipped: no pi centre\n"
            "orbset-deck: 2 molecules read, 1 block written, 1 skipped\n");

  // Each count with its noun in the number the count asks for.
  deck_run one = run_deck_tool(dir, {}, "C=C ethylene\n");
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.err, "orbset-deck: 1 molecule read, 1 block written, 0 skipped\n");
  // Empty input is no failure: nothing was skipped, so the status is 0.
  deck_run none = run_deck_tool(dir, {}, "");
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err, "orbset-deck: 0 molecules read, 0 blocks written, 0 skipped\n");
}

TEST(Cli, UsageErrorsExitWithTwoAndWriteNothing) {
  struct row {
    std::vector<std::string> args;
    std::string message;
  };
  // Errors in the options themselves. Each message is followed by the hint to try --help, and
  // standard input, though it holds a good molecule, yields no block.
  const row rows[] = {
      {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
      {{"-o"}, "option requires an argument -- 'o'"},
      {{"--threads=0"}, "invalid number of threads '0'"},
      {{"-j", "1025"}, "invalid number of threads '1025'"},
      {{"-j2x"}, "invalid number of threads '2x'"},
      {{"--halogens=yes"}, "option '--halogens' doesn't allow an argument"},
      {{"--map"}, "option '--map' requires an argument"},
      {{"-Vx"}, "invalid option -- 'x'"},
      {{"--no"}, "option '--no' is ambiguous; possibilities: '--no-halogens' '--no-methyl'"},
  };
  for (const row& r : rows) {
    workdir dir;
    deck_run run = run_deck_tool(dir, r.args, "C=C\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "orbset-deck: " + r.message + "\nTry 'orbset-deck --help' for more information.\n");
  }
  // Errors in what the arguments name. They end with the same status 2 but without the hint, since
  // the command line itself was well formed.
  const row files[] = {
      {{"missing.smi"}, "cannot read missing.smi: No such file or directory"},
      // Every file is checked before the first block is written.
      {{"in.smi", "dir.smi"}, "cannot read dir.smi: Is a directory"},
      {{"table.csv"}, "cannot tell the format of 'table.csv': expected .smi, .smiles, .txt (SMILES "
                      "lines) or .sdf, .sd, .mol (SD records)"},
      {{"--params", "nosuchset"},
       "no parameter set 'nosuchset': not a built-in set (streitwieser, van-catledge) and not a "
       "readable file"},
      {{"--params", "."},
       "no parameter set '.': not a built-in set (streitwieser, van-catledge) and not a readable file"},
  };
  for (const row& r : files) {
    workdir dir;
    // The table exists and could be read, so it is its ending alone that gets it refused.
    dir.write("table.csv", "C=C,ethylene\n");
    dir.write("in.smi", "C=C ethylene\n");
    // A directory with an accepted ending passes the check of the name and fails only when it is
    // to be read.
    std::filesystem::create_directory(dir.file("dir.smi"));
    deck_run run = run_deck_tool(dir, r.args, "C=C\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "orbset-deck: " + r.message + "\n");
  }
}

TEST(Cli, HelpAndVersion) {
  workdir dir;
  deck_run help = run_deck_tool(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  // Only the first line of the help is fixed here, so the list of options can grow without
  // touching this test.
  EXPECT_EQ(help.out.rfind("Usage: orbset-deck [OPTION]... [FILE]...\n", 0), 0u);
  deck_run version = run_deck_tool(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("orbset-deck ", 0), 0u);
  // The first newline is also the last character: the version is exactly one line.
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);
  // Short options together, as any command takes them: help wins.
  deck_run both = run_deck_tool(dir, {"-hV"});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out, help.out);
  EXPECT_EQ(both.err, "");
  // A built-in set printed where it cannot be written is a failure.
  const std::string full = "'" ORBSET_DECK_EXE "' --print-params van-catledge >/dev/full 2>'" +
                           dir.file("err").string() + "'";
  // Writes to /dev/full fail for want of space. std::system returns a wait status, from which the
  // exit status has to be extracted.
  EXPECT_EQ(WEXITSTATUS(std::system(full.c_str())), 2);
  EXPECT_EQ(dir.read("err"), "orbset-deck: write error: No space left on device\n");
}

// Long options shortened to a unique beginning, values attached or apart,
// and "--" before a file that looks like an option.
TEST(Cli, OptionsTakeTheUsualForms) {
  workdir dir;
  dir.write("in.smi", "C=C ethylene\n");
  dir.write("-x.smi", "C=O\n");
  // --out and --thr are shortened names, the first with its value attached by "=", the second with
  // its value in the next argument. The thread count is given twice, which is accepted. After "--"
  // the argument -x.smi is a file, and its block follows that of in.smi.
  deck_run r = run_deck_tool(dir, {"--out=deck.dat", "-j1", "in.smi", "--thr", "2", "--", "-x.smi"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "orbset-deck: 2 molecules read, 2 blocks written, 0 skipped\n");
  EXPECT_EQ(dir.read("deck.dat"), ethylene_block + "C=O\n  2  2\n   0.\n 1.06 0.97\n");
}

// -o writes through a temporary file renamed at the end: a run that fails
// leaves the old deck as it was and no stray file.
TEST(Cli, OutputFileAppearsWholeOrNotAtAll) {
  workdir dir;
  dir.write("in.smi", "C=C ethylene\n");
  deck_run ok = run_deck_tool(dir, {"-o", "deck.dat", "in.smi"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, "");
  EXPECT_EQ(dir.read("deck.dat"), ethylene_block);

  // Known old contents, so that the failing run below can be shown to have left the file as it
  // was.
  dir.write("deck.dat", "old deck\n");
  // A directory cannot be read as a file, even by root.
  std::filesystem::create_directory(dir.file("dir.smi"));
  deck_run failed = run_deck_tool(dir, {"-o", "deck.dat", "in.smi", "dir.smi"});
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.err, "orbset-deck: cannot read dir.smi: Is a directory\n");
  EXPECT_EQ(dir.read("deck.dat"), "old deck\n");
  // Just the three files the test made itself: the failed run has added none to them.
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"deck.dat", "dir.smi", "in.smi"}));

  // Missing directories on the way to the output are not created; the run fails with status 2.
  deck_run nowhere = run_deck_tool(dir, {"-o", "no/such/dir/deck.dat", "in.smi"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_EQ(nowhere.err, "orbset-deck: cannot write no/such/dir/deck.dat: No such file or directory\n");
}

// A link is followed and stays a link; a device or pipe is written in
// place, never replaced by a renamed file.
TEST(Cli, OutputThroughLinksAndDevices) {
  workdir dir;
  dir.write("in.smi", "C=C ethylene\n");
  dir.write("real.dat", "old\n");
  // The target is relative, so it is looked up from the directory of the link.
  std::filesystem::create_symlink("real.dat", dir.file("link.dat"));
  deck_run linked = run_deck_tool(dir, {"-o", "link.dat", "in.smi"});
  EXPECT_EQ(linked.status, 0);
  // Renaming a new file over the link would have replaced it with a plain file and left real.dat
  // with its old line.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.dat")));
  EXPECT_EQ(dir.read("real.dat"), ethylene_block);

  // /dev/stdout leads to the captured standard output, so the block must arrive there, and the
  // directory must gain no file.
  deck_run device = run_deck_tool(dir, {"-o", "/dev/stdout", "in.smi"});
  EXPECT_EQ(device.status, 0);
  EXPECT_EQ(device.out, ethylene_block);
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"in.smi", "link.dat", "real.dat"}));

  // A link to a file not there yet: the file is made and the link stays.
  std::filesystem::create_symlink("new.dat", dir.file("ahead.dat"));
  // The target is missing when the run starts, so the link has to be followed by name; the new
  // file appears at new.dat.
  EXPECT_EQ(run_deck_tool(dir, {"-o", "ahead.dat", "in.smi"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("ahead.dat")));
  EXPECT_EQ(dir.read("new.dat"), ethylene_block);

  // /dev/stdout with standard output appended to a file: the file keeps
  // what it had, as the shell's >> promises.
  dir.write("log", "old\n");
  const std::string appended = "cd '" + dir.path().string() + "' && '" ORBSET_DECK_EXE
                               "' -o /dev/stdout in.smi >>log 2>/dev/null";
  // Run through the shell because the test needs its >> redirection. The counts go to /dev/null,
  // so that the log receives nothing but the block.
  EXPECT_EQ(std::system(appended.c_str()), 0);
  // The old line would be gone if the output were truncated or replaced by a renamed file.
  EXPECT_EQ(dir.read("log"), "old\n" + ethylene_block);
}

TEST(Cli, ParameterFileServesBothDirectionsOfAPair) {
  workdir dir;
  dir.write("set.txt",
            "# two types\n"
            "name tiny\n"
            "type C   0    1\n"
            "type N1  0.25 1   # pyridine-type N\n"
            "pair N1  C    0.75\n"
            "pair C   C    1.5\n");
  // C=N and N=C: the pair given once as N1-C serves both.
  deck_run r = run_deck_tool(dir, {"--params", "set.txt"}, "C=N a\nN=C b\nC=CC=O c\n");
  // The third molecule needs type O1, which the set lacks, so it is skipped and the status is 1. A
  // gap in the set costs only the molecules that meet it.
  EXPECT_EQ(r.status, 1);
  // Centres keep the order of the SMILES. In C=N the nitrogen is second and its 0.25 ends row 2;
  // in N=C it is first and its 0.25 is row 1. Both take 0.75 from the one pair line.
  EXPECT_EQ(r.out, "a\n  2  2\n   0.\n 0.75 0.25\nb\n  2  2\n 0.25\n 0.75   0.\n");
  EXPECT_EQ(r.err,
            "orbset-deck: -:3: 'c': skipped: no parameter for type O1 (atom 3, O) in set tiny\n"
            "orbset-deck: 3 molecules read, 2 blocks written, 1 skipped\n");
}

TEST(Cli, ParameterFileErrorsNameTheLine) {
  // Each text has one mistake, and the message gives the line where it shows. For a repeated pair
  // that is the second line, with the first named beside it. Types must be declared before a pair
  // or a "like" refers to them, and a number must fit the five columns it will have in the deck:
  // -100.5 needs six.
  const std::pair<std::string, std::string> rows[] = {
      {"type C 0 1\npair C C 1\npair C C 1\n",
       "set.txt:3: pair C C is given twice (first on line 2); a pair serves both directions"},
      {"type C 0 1\ntype N1 0.5 1\npair C N1 1\npair N1 C 1\n",
       "set.txt:4: pair N1 C is given twice (first on line 3); a pair serves both directions"},
      {"type C 0.123456 1\n", "set.txt:1: the h 0.123456 does not fit a five-column field of the deck"},
      {"type C 0 1\npair C C -100.5\n", "set.txt:2: the k -100.5 does not fit a five-column field of the deck"},
      {"type C 0 3\n", "set.txt:1: the electrons of type C must be 0, 1 or 2, not '3'"},
      {"type C 0 1\npair C N1 1\n", "set.txt:2: pair C N1: type N1 is not declared before it"},
      {"type C+ 0 0 like C\n", "set.txt:1: type C+ is like C, which is not declared before it"},
      {"type C zero 1\n", "set.txt:1: the h 'zero' is not a number"},
      {"bond C C 1\n", "set.txt:1: expected 'type NAME H ELECTRONS [like TYPE]', 'pair TYPE TYPE K' or 'name NAME'"},
      {"# nothing\n", "set.txt:1: no atom type in the set"},
  };
  for (const auto& [text, message] : rows) {
    workdir dir;
    dir.write("set.txt", text);
    deck_run r = run_deck_tool(dir, {"--params", "set.txt"}, "C=C\n");
    // A bad set stops the run before any block, unlike a molecule that the set cannot serve, which
    // is only skipped.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "orbset-deck: " + message + "\n");
  }
}

TEST(Cli, TitlesNameTheMoleculeAndTheSystemWithinTheCard) {
  workdir dir;
  // Longer than a title may be, so both ways of cutting it show.
  const std::string long_name(80, 'x');
  deck_run r = run_deck_tool(dir, {}, "C=C " + long_name + "\nC=CCC=C " + long_name +
                                          "\nC=O\nC=C a\tname with\ttabs\n");
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> lines = split_lines(r.out);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], std::string(68, 'x'));
  // The mark " [1/2]" takes six of the 68 columns, so the name is cut to 62 and the mark is kept
  // whole. Without it the two blocks would have the same title.
  EXPECT_EQ(lines[4], std::string(62, 'x') + " [1/2]");
  EXPECT_EQ(lines[8], std::string(62, 'x') + " [2/2]");
  EXPECT_EQ(lines[12], "C=O");  // no name: the SMILES
  // Tabs in a name become blanks.
  EXPECT_EQ(lines[16], "a name with tabs");
}

// Builds one record up to its "M  END" line: three header lines, the counts line, then the atom
// and bond rows as given. The counts come as two three-column numbers, such as "  2  1" for two
// atoms and one bond, and must match the rows. Data items and the "$$$$" line are left to the
// caller.
std::string mol_block(const std::string& name, const std::string& atoms_bonds_counts,
                      const std::vector<std::string>& rows) {
  std::string s = name + "\n  hand-written\n\n" + atoms_bonds_counts + "  0  0  0  0  0  0  0  0999 V2000\n";
  for (const std::string& r : rows) s += r + "\n";
  return s + "M  END\n";
}

TEST(Cli, SdRecordsAndSeveralFilesInOrder) {
  workdir dir;
  const std::string c = "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0";
  const std::string o = "    1.2000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0";
  dir.write("two.sdf", mol_block("formaldehyde", "  2  1", {c, o, "  1  2  2  0"}) +
                           "> <ID>\n42\n\n$$$$\n" + mol_block("methane", "  1  0", {c}) + "$$$$\n");
  dir.write("one.smi", "C=C ethylene\n");
  deck_run r = run_deck_tool(dir, {"one.smi", "two.sdf", "--map", "map.jsonl"});
  EXPECT_EQ(r.status, 1);
  // Blocks follow the order of the files on the command line, whatever their formats.
  EXPECT_EQ(r.out, ethylene_block + "formaldehyde\n  2  2\n   0.\n 1.06 0.97\n");
  EXPECT_EQ(r.err,
            "orbset-deck: two.sdf:13: record 2 'methane': skipped: no pi centre\n"
            "orbset-deck: 3 molecules read, 2 blocks written, 1 skipped\n");
  std::vector<std::string> map = split_lines(dir.read("map.jsonl"));
  // The map has one line for each block written; methane was skipped and has none.
  ASSERT_EQ(map.size(), 2u);
  auto j = nlohmann::json::parse(map[1]);
  EXPECT_EQ(j["file"], "two.sdf");
  EXPECT_EQ(j["line"], 1);
  EXPECT_EQ(j["record"], 1);
  EXPECT_EQ(j["name"], "formaldehyde");
  EXPECT_EQ(j["smiles"], "C=O");
  ASSERT_EQ(j["centres"].size(), 2u);
  // Atoms count from 0 here, so the oxygen, second in the record, is atom 1. The pair of a bond
  // counts centres from 1, as the deck does.
  EXPECT_EQ(j["centres"][1]["atom"], 1);
  EXPECT_EQ(j["centres"][1]["element"], "O");
  EXPECT_EQ(j["centres"][1]["h"], 0.97);
  // The record gives three coordinates for an atom; the map keeps two.
  EXPECT_EQ(j["centres"][0]["xy"].size(), 2u);
  EXPECT_EQ(j["bonds"][0]["pair"], nlohmann::json::array({1, 2}));
}

// Blocks and skip lines come in input order however many threads type.
TEST(Cli, ThreadsChangeNothingInTheOutput) {
  workdir dir;
  std::string smi;
  // A mixture of molecules that become blocks and molecules that are skipped, so that both outputs
  // have an order to keep. The last entry holds two separate systems.
  const char* mix[] = {"c1ccncc1 a", "CCO b", "C1CC c", "C=[As]c1ccccc1 d", "C=CC=O e", "Ic1ccccc1 f",
                       "c1ccc2ccccc2c1 g", "C=C.C=O h"};
  // The round number is added to each name, so every molecule has its own name and two that
  // changed places would show in the comparison.
  for (int rep = 0; rep < 200; ++rep)
    for (const char* m : mix) smi += std::string(m) + std::to_string(rep) + "\n";
  dir.write("mix.smi", smi);
  deck_run one = run_deck_tool(dir, {"-j", "1", "mix.smi", "--map", "one.jsonl"});
  deck_run four = run_deck_tool(dir, {"--threads=4", "mix.smi", "--map", "four.jsonl"});
  EXPECT_EQ(one.status, 1);
  // The skip lines come first, so the summary is looked for from the end. Each round has eight
  // molecules, of which three are skipped and five make six blocks; 200 rounds give 1600, 600 and
  // 1200.
  EXPECT_EQ(one.err.substr(one.err.rfind("orbset-deck: 1600")),
            "orbset-deck: 1600 molecules read, 1200 blocks written, 600 skipped\n");
  EXPECT_EQ(four.status, one.status);
  // The run with one thread is the standard: blocks, diagnostics and map must match it to the
  // byte.
  EXPECT_EQ(four.out, one.out);
  EXPECT_EQ(four.err, one.err);
  EXPECT_EQ(dir.read("four.jsonl"), dir.read("one.jsonl"));
}

}  // namespace
}  // namespace orbset::test
