// orbset-deck on hostile input: whatever one molecule is, it costs that
// molecule alone one reasoned line; the deck and the map are never lost,
// never mixed into one file, and appear together or not at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "orbset_deck_support.hpp"

namespace orbset::test {
namespace {

const std::string ethylene_block = "ethylene\n  2  2\n   0.\n   1.   0.\n";

std::set<std::string> files_in(const workdir& dir) {
  std::set<std::string> s;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    s.insert(e.path().filename().string());
  return s;
}

// An aromatic atom with no ring to be aromatic in once ended the whole run
// with an exception from inside RDKit, leaving temporary files behind.
TEST(Hostile, AromaticAtomWithoutBondsIsOneSkip) {
  for (const std::string smiles : {"c", "n", "o", "s", "[nH]", "[se]", "b", "p", "c.c"}) {
    SCOPED_TRACE(smiles);
    workdir dir;
    dir.write("in.smi", smiles + "\nC=C ethylene\n");
    for (const char* threads : {"-j1", "-j2"}) {
      deck_run r = run_deck_tool(dir, {threads, "-o", "deck.dat", "--map", "deck.map", "in.smi"});
      EXPECT_EQ(r.status, 1);
      const std::vector<std::string> err = split_lines(r.err);
      ASSERT_EQ(err.size(), 2u) << r.err;
      EXPECT_EQ(err[0].rfind("orbset-deck: in.smi:1: '" + smiles + "': skipped: invalid structure: ", 0), 0u)
          << err[0];
      EXPECT_EQ(err[1], "orbset-deck: 2 molecules read, 1 block written, 1 skipped");
      EXPECT_EQ(dir.read("deck.dat"), ethylene_block);
      EXPECT_EQ(files_in(dir), (std::set<std::string>{"deck.dat", "deck.map", "in.smi"}));
    }
  }
}

// A chain long enough to overflow a recursive walk is refused by its size;
// one just within the size is converted, on a worker thread too.
TEST(Hostile, LongChainsRefusedBySizeOrConverted) {
  workdir dir;
  const std::string at_limit = "C=C" + std::string(9998, 'C');    // 10000 atoms
  const std::string over_limit = "C=C" + std::string(9999, 'C');  // 10001 atoms
  const std::string far_over = std::string(30000, 'C') + "=C";
  const std::string ring = "c1" + std::string(9998, 'c') + "c1";  // 10000 aromatic atoms
  dir.write("in.smi", at_limit + " at\n" + over_limit + " over\n" + far_over + " far\n" + ring +
                          " ring\n");
  deck_run r = run_deck_tool(dir, {"-j2", "in.smi"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "at\n  2  2\n   0.\n   1.   0.\n");
  const std::vector<std::string> err = split_lines(r.err);
  ASSERT_EQ(err.size(), 4u) << r.err;
  EXPECT_EQ(err[0],
            "orbset-deck: in.smi:2: 'over': skipped: a molecule of 10001 atoms, more than the 10000 "
            "orbset-deck takes");
  EXPECT_EQ(err[1],
            "orbset-deck: in.smi:3: 'far': skipped: a molecule of 30001 atoms, more than the 10000 "
            "orbset-deck takes");
  // Kekulised through the whole ring: one pi system, too large for a block.
  EXPECT_EQ(err[2],
            "orbset-deck: in.smi:4: 'ring': skipped: a pi system of 10000 centres (starting at atom "
            "0), more than the 20 a block holds (orbset-export answers it from the structure)");
}

// RDKit's parser stops at such bytes and answered with the molecule before
// them; skip lines show every byte that is not printable text escaped.
TEST(Hostile, BytesOutsideSmilesAreRefusedAndShownEscaped) {
  workdir dir;
  deck_run r = run_deck_tool(dir, {"-"},
                             std::string("C=CC=C\xc3\xa9" "C=C\n") + std::string("C=C\0C=C\n", 8) +
                                 "CC \x1b[2Jname\nCC caf\xc3\xa9\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "orbset-deck: -:1: 'C=CC=C\\xc3\\xa9C=C': skipped: invalid SMILES: byte \\xc3 at column 7, "
            "not SMILES text\n"
            "orbset-deck: -:2: 'C=C\\x00C=C': skipped: invalid SMILES: byte \\x00 at column 4, not "
            "SMILES text\n"
            "orbset-deck: -:3: '\\x1b[2Jname': skipped: no pi centre\n"
            "orbset-deck: -:4: 'caf\xc3\xa9': skipped: no pi centre\n"
            "orbset-deck: 4 molecules read, 0 blocks written, 4 skipped\n");
}

TEST(Hostile, DeckAndMapNeverOneFile) {
  workdir dir;
  dir.write("in.smi", "C=C ethylene\n");
  dir.write("x", "old\n");
  std::filesystem::create_symlink("x", dir.file("link"));
  std::filesystem::create_directory(dir.file("sub"));
  struct row {
    std::vector<std::string> args;
    std::string shown;
  };
  const row rows[] = {
      {{"-o", "x", "--map", "x"}, "x"},
      {{"-o", "x", "--map", "link"}, "x"},
      {{"-o", "x", "--map", "sub/../x"}, "x"},
      {{"-o", "new", "--map", "./new"}, "new"},
      // Standard output is a pipe here.
      {{"--map", "-"}, "standard output"},
      {{"-o", "-", "--map", "/dev/stdout"}, "standard output"},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.args[1] + " " + w.args.back());
    std::vector<std::string> args = w.args;
    args.push_back("in.smi");
    deck_run r = run_deck_tool(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "orbset-deck: the deck and the map cannot both go to " + w.shown + "\n");
    EXPECT_EQ(dir.read("x"), "old\n");
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"in.smi", "link", "sub", "x"}));
  }
  // A device may take both.
  EXPECT_EQ(run_deck_tool(dir, {"-o", "/dev/null", "--map", "/dev/null", "in.smi"}).status, 0);
}

TEST(Hostile, DeckAndMapAppearTogetherOrNeither) {
  workdir dir;
  dir.write("in.smi", "C=C ethylene\n");
  dir.write("deck.dat", "old deck\n");
  deck_run full = run_deck_tool(dir, {"-o", "deck.dat", "--map", "/dev/full", "in.smi"});
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "orbset-deck: cannot write /dev/full: No space left on device\n");
  EXPECT_EQ(dir.read("deck.dat"), "old deck\n");
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"deck.dat", "in.smi"}));

  // A map that cannot be made: the deck is not replaced either.
  deck_run nowhere = run_deck_tool(dir, {"-o", "deck.dat", "--map", "no/such/map", "in.smi"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_EQ(dir.read("deck.dat"), "old deck\n");

  deck_run ok = run_deck_tool(dir, {"-o", "deck.dat", "--map", "deck.map", "in.smi"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(dir.read("deck.dat"), ethylene_block);
  EXPECT_NE(dir.read("deck.map").find("\"title\":\"ethylene\""), std::string::npos);
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"deck.dat", "deck.map", "in.smi"}));
}

// A run ended by a signal while it waits for input removes the temporary
// deck and map it has begun, and leaves the old files as they were.
TEST(Hostile, SignalsLeaveNoTemporaryFiles) {
  // (A background job of a script starts with interrupts ignored, so
  // SIGINT cannot be sent this way; it takes the same path.)
  for (const char* sig : {"TERM", "HUP"}) {
    SCOPED_TRACE(sig);
    workdir dir;
    dir.write("deck.dat", "old deck\n");
    // The input is a fifo whose writer stays silent: the run is caught
    // waiting, once both temporary files (names ending in a dot and six
    // characters) exist.
    dir.write("run.sh", std::string("mkfifo in.smi\n"
                                    "sleep 30 > in.smi & writer=$!\n"
                                    "'" ORBSET_DECK_EXE "' -o deck.dat --map deck.map in.smi 2>/dev/null & run=$!\n"
                                    "for i in $(seq 200); do\n"
                                    "  [ \"$(ls | grep -c '[.]......$')\" -ge 2 ] && break\n"
                                    "  sleep 0.05\n"
                                    "done\n"
                                    "kill -") + sig + " $run\nwait $run\necho $? > status\nkill $writer\n");
    const std::string command = "cd '" + dir.path().string() + "' && bash run.sh";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(dir.read("status"), std::string(sig) == "TERM" ? "143\n" : "129\n");
    EXPECT_EQ(dir.read("deck.dat"), "old deck\n");
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"deck.dat", "in.smi", "run.sh", "status"}));
  }
}

std::string v2000(const std::string& name, const std::string& second) {
  return name + "\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
                "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                "    1.2990    0.7500    0.0000 " + second + "   0  0  0  0  0  0  0  0  0  0  0  0\n"
                "  1  2  2  0\nM  END\n";
}

TEST(Hostile, SdRecordsCountsAndMissingEnds) {
  workdir dir;
  // 700 bytes announcing 600,000,000 atoms: refused before anything is
  // allocated for them. The second record has a COUNTS line of one atom as
  // its name and its comment, free text that the reader skips: the count is
  // the connection table's. Taking the name's count let RDKit make room for
  // 600,000,000 atoms (18 GB, found by the SD fuzzer).
  for (const std::string name : {"big", "M  V30 COUNTS 1 0 0 0 0"}) {
    SCOPED_TRACE(name);
    dir.write("big.sdf",
              name + "\n  test\n" + (name == "big" ? "" : name) + "\n  0  0  0     0  0            999 V3000\n"
              "M  V30 BEGIN CTAB\nM  V30 COUNTS 600000000 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 END ATOM\n"
              "M  V30 END CTAB\nM  END\n$$$$\n" + v2000("ethylene", "C") + "$$$$\n");
    deck_run big = run_deck_tool(dir, {"big.sdf"});
    EXPECT_EQ(big.status, 1);
    EXPECT_EQ(big.out, ethylene_block);
    EXPECT_EQ(big.err,
              "orbset-deck: big.sdf:1: record 1 '" + name + "': skipped: a molecule of 600000000 atoms, more than "
              "the 10000 orbset-deck takes\n"
              "orbset-deck: 2 molecules read, 1 block written, 1 skipped\n");
  }

  // The first record lacks its "$$$$" (data items follow its M  END): the
  // second is still read, from its own first line.
  dir.write("two.sdf", v2000("ethylene", "C") + "> <id>\n1\n\n" + v2000("formaldehyde", "O") + "$$$$\n");
  deck_run two = run_deck_tool(dir, {"two.sdf"});
  EXPECT_EQ(two.status, 0);
  EXPECT_EQ(two.out, ethylene_block + "formaldehyde\n  2  2\n   0.\n 1.06 0.97\n");
  EXPECT_EQ(two.err, "orbset-deck: 2 molecules read, 2 blocks written, 0 skipped\n");

  // A record or a line beyond 16 MiB is read past, not kept, and skipped.
  std::string endless = "endless\n";
  while (endless.size() <= (16u << 20)) endless += std::string(63, 'x') + "\n";
  dir.write("endless.sdf", endless + "$$$$\n" + v2000("ethylene", "C") + "$$$$\n");
  deck_run bounded = run_deck_tool(dir, {"endless.sdf"});
  EXPECT_EQ(bounded.status, 1);
  EXPECT_EQ(bounded.out, ethylene_block);
  EXPECT_EQ(split_lines(bounded.err)[0],
            "orbset-deck: endless.sdf:1: record 1 'endless': skipped: a record of more than 16777216 bytes");
  deck_run line = run_deck_tool(dir, {"-"}, std::string(17u << 20, 'C') + " long\nC=C ethylene\n");
  EXPECT_EQ(line.status, 1);
  EXPECT_EQ(line.out, ethylene_block);
  EXPECT_EQ(split_lines(line.err)[0],
            "orbset-deck: -:1: '" + std::string(32, 'C') + "...': skipped: a line of more than 16777216 bytes");
}

}  // namespace
}  // namespace orbset::test
