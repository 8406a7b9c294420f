// Typing: from one structure to its pi centres, their types, the electrons
// they bring and the k of each bond, as the map file tells them; and the
// one reason line for a molecule that has no block. Expected types follow
// the rules of the collected literature, worked out by hand per structure.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "orbset_deck_support.hpp"

namespace orbset::test {
namespace {

struct pi_block {
  std::string types;  // in atom order, space-separated
  int electrons;
  int charge;
  std::string ks;     // k of every bond, ascending, space-separated
};

struct typing_case {
  const char* what;
  const char* smiles;
  std::vector<std::string> args;
  std::vector<pi_block> blocks;  // empty: skipped, for the reason below
  std::string reason = {};
};

std::vector<double> numbers(const std::string& s) {
  std::istringstream in(s);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// The Van-Catledge set with the phenoxide O- given other values (those of
// the hydroxyl O), to show that a user's set overrides the built-in one.
void write_set_with_o_minus(const workdir& dir) {
  static const std::string van_catledge = [] {
    workdir scratch;
    deck_run r = run_deck_tool(scratch, {"--print-params", "van-catledge"});
    EXPECT_EQ(r.status, 0);
    return r.out;
  }();
  std::string text = van_catledge;
  const auto at = text.find("type O- ");
  text.replace(at, text.find('\n', at) - at, "type O- 1.5 2 like O2");
  dir.write("o-minus.txt", text);
}

const std::string ring7 = "1 1 1 1 1 1 1";

std::vector<typing_case> cases() {
  return {
      {"pyridine", "c1ccncc1", {}, {{"C C C N1 C C", 6, 0, "1 1 1 1 1.02 1.02"}}},
      {"pyridine kekule", "C1=CC=NC=C1", {}, {{"C C C N1 C C", 6, 0, "1 1 1 1 1.02 1.02"}}},
      {"pyrrole", "c1cc[nH]c1", {}, {{"C C C N2 C", 6, 0, "0.89 0.89 1 1 1"}}},
      {"pyrrole kekule", "C1=CNC=C1", {}, {{"C C N2 C C", 6, 0, "0.89 0.89 1 1 1"}}},
      {"pyridinium", "c1cc[nH+]cc1", {}, {{"C C C N+ C C", 6, 1, "1 1 1 1 1 1"}}},
      {"N-methylpyridinium", "C[n+]1ccccc1", {}, {{"N+ C C C C C", 6, 1, "1 1 1 1 1 1"}}},
      {"tropylium", "[cH+]1cccccc1", {}, {{"C+ C C C C C C", 6, 1, ring7}}},
      {"tropylium kekule", "[CH+]1C=CC=CC=C1", {}, {{"C+ C C C C C C", 6, 1, ring7}}},
      {"cyclopentadienide", "[cH-]1cccc1", {}, {{"C- C C C C", 6, -1, "1 1 1 1 1"}}},
      {"cyclopentadienide kekule", "[CH-]1C=CC=C1", {}, {{"C- C C C C", 6, -1, "1 1 1 1 1"}}},
      {"allyl cation", "C=C[CH2+]", {}, {{"C C C+", 2, 1, "1 1"}}},
      {"allyl anion", "C=C[CH2-]", {}, {{"C C C-", 4, -1, "1 1"}}},
      {"allyl radical", "C=C[CH2]", {}, {{"C C C", 3, 0, "1 1"}}},
      {"phenoxide", "[O-]c1ccccc1", {"--params", "o-minus.txt"}, {{"O- C C C C C C", 8, -1, "0.66 1 1 1 1 1 1"}}},
      {"phenoxide, built in", "[O-]c1ccccc1", {}, {{"O- C C C C C C", 8, -1, "1.06 1 1 1 1 1 1"}}},
      {"tropylium cyclopentadienide", "[cH+]1cccccc1.[cH-]1cccc1", {},
       {{"C+ C C C C C C", 6, 1, ring7}, {"C- C C C C", 6, -1, "1 1 1 1 1"}}},
      {"diphenylmethane", "c1ccccc1Cc1ccccc1", {},
       {{"C C C C C C", 6, 0, "1 1 1 1 1 1"}, {"C C C C C C", 6, 0, "1 1 1 1 1 1"}}},
      {"biphenyl", "c1ccccc1-c1ccccc1", {},
       {{"C C C C C C C C C C C C", 12, 0, "1 1 1 1 1 1 1 1 1 1 1 1 1"}}},
      {"benzonitrile", "N#Cc1ccccc1", {}, {{"N1 C C C C C C C", 8, 0, "1 1 1 1 1 1 1 1.02"}}},
      {"acetone", "CC(C)=O", {}, {{"C O1", 2, 0, "1.06"}}},
      {"acetamide", "CC(=O)N", {}, {{"C O1 N2", 4, 0, "0.89 1.06"}}},
      {"thiourea", "NC(=S)N", {}, {{"N2 C S1 N2", 6, 0, "0.81 0.89 0.89"}}},
      {"phenylboronic acid", "OB(O)c1ccccc1", {}, {{"O2 B O2 C C C C C C", 10, 0, "0.35 0.35 0.73 1 1 1 1 1 1"}}},
      {"aminoborane", "BN", {}, {{"B N2", 2, 0, "0.53"}}},
      {"aminoborane, streitwieser", "BN", {"--params", "streitwieser"}, {{"B N2", 2, 0, "0.8"}}},
      {"borazine", "B1NBNBN1", {}, {{"B N2 B N2 B N2", 6, 0, "0.53 0.53 0.53 0.53 0.53 0.53"}}},
      {"borane, no donor", "CB(C)C", {}, {}, "no pi centre"},
      // Cumulated double bonds: the sp carbon is a centre of two systems at
      // right angles.
      {"allene", "C=C=C", {}, {{"C C", 2, 0, "1"}, {"C C", 2, 0, "1"}}},
      {"vinylallene", "C=CC=C=C", {}, {{"C C C C", 4, 0, "1 1 1"}, {"C C", 2, 0, "1"}}},
      {"butatriene", "C=C=C=C", {}, {{"C C C C", 4, 0, "1 1 1"}, {"C C", 2, 0, "1"}}},
      {"ketene", "C=C=O", {}, {{"C C", 2, 0, "1"}, {"C O1", 2, 0, "1.06"}}},
      {"carbon dioxide", "O=C=O", {}, {{"O1 C", 2, 0, "1.06"}, {"C O1", 2, 0, "1.06"}}},
      {"phenyl isocyanate", "O=C=Nc1ccccc1", {},
       {{"O1 C", 2, 0, "1.06"}, {"C N1 C C C C C C", 8, 0, "1.02 1.02 1 1 1 1 1 1"}}},
      {"carbodiimide", "CN=C=NC", {}, {{"N1 C", 2, 0, "1.02"}, {"C N1", 2, 0, "1.02"}}},
      // Groups held by the built-in sets' extensions: both nitro oxygens one
      // type, the N-oxide as its neutral form, iodine.
      {"nitrobenzene", "[O-][N+](=O)c1ccccc1", {}, {{"Ox Nx Ox C C C C C C", 10, 0, "0.89 1 1 1 1 1 1 1.13 1.13"}}},
      {"nitrobenzene, streitwieser", "O=[N+]([O-])c1ccccc1", {"--params", "streitwieser"},
       {{"Ox Nx Ox C C C C C C", 10, 0, "0.6 0.9 0.9 1 1 1 1 1 1"}}},
      {"pyridine N-oxide", "[O-][n+]1ccccc1", {}, {{"Ox Nx C C C C C", 8, 0, "0.89 0.89 1 1 1 1 1.13"}}},
      {"acetate", "CC(=O)[O-]", {}, {{"C O1 O-", 4, -1, "1.06 1.06"}}},
      {"benzenediazonium", "N#[N+]c1ccccc1", {}, {{"N1 N+ C C C C C C", 8, 1, "1 1 1 1 1 1 1 1.09"}}},
      {"methyl phenyl sulfone", "CS(=O)(=O)c1ccccc1", {}, {{"C C C C C C", 6, 0, "1 1 1 1 1 1"}}},
      {"chlorobenzene", "Clc1ccccc1", {}, {{"Cl C C C C C C", 8, 0, "0.62 1 1 1 1 1 1"}}},
      {"chlorobenzene, no halogens", "Clc1ccccc1", {"--no-halogens"}, {{"C C C C C C", 6, 0, "1 1 1 1 1 1"}}},
      {"toluene, methyl", "Cc1ccccc1", {"--methyl"}, {{"Me C C C C C C", 8, 0, "0.7 1 1 1 1 1 1"}}},
      {"toluene", "Cc1ccccc1", {}, {{"C C C C C C", 6, 0, "1 1 1 1 1 1"}}},
      {"benzene, explicit hydrogen", "[H]c1ccccc1", {}, {{"C C C C C C", 6, 0, "1 1 1 1 1 1"}}},
      {"pyridazine", "c1ccnnc1", {}, {{"C C C N1 N1 C", 6, 0, "1 1 1.02 1.02 1.09 1"}}},
      {"pyridazine, streitwieser", "c1ccnnc1", {"--params", "streitwieser"}, {},
       "no k for the pair N1-N1 (atoms 3 and 4) in set streitwieser"},
      {"icosadecaene", "C=CC=CC=CC=CC=CC=CC=CC=CC=CC=C", {},
       {{"C C C C C C C C C C C C C C C C C C C C", 20, 0, "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1"}}},
      {"21 centres", "C=CC=CC=CC=CC=CC=CC=CC=CC=CC=C[CH2+]", {}, {},
       "a pi system of 21 centres (starting at atom 0), more than the 20 a block holds (orbset-export answers it from the structure)"},
      {"iodobenzene", "Ic1ccccc1", {}, {{"I C C C C C C", 8, 0, "0.19 1 1 1 1 1 1"}}},
      {"iodobenzene, no halogens", "Ic1ccccc1", {"--no-halogens"}, {{"C C C C C C", 6, 0, "1 1 1 1 1 1"}}},
      {"ethanol", "CCO", {}, {}, "no pi centre"},
      {"unclosed ring", "C1CC", {}, {}, "invalid SMILES: unclosed ring"},
      {"unbalanced", "C(C", {}, {}, "invalid SMILES: extra open parentheses"},
      // An aromatic bond between atoms written aliphatic has no Kekule
      // order: refused, not read as no bond.
      {"aromatic chain", "C:C:C", {}, {},
       "invalid structure: aromatic bond between atoms 0 and 1 that kekulisation left without an order"},
      {"butadiene, aromatic middle", "C=C:C=C", {}, {},
       "invalid structure: aromatic bond between atoms 1 and 2 that kekulisation left without an order"},
  };
}

TEST(Typing, TypesElectronsAndKOfEachStructure) {
  for (const typing_case& c : cases()) {
    SCOPED_TRACE(c.what);
    workdir dir;
    write_set_with_o_minus(dir);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--map", "map.jsonl"});
    deck_run r = run_deck_tool(dir, args, std::string(c.smiles) + " " + c.what + "\n");
    if (c.blocks.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "orbset-deck: -:1: '" + std::string(c.what) + "': skipped: " + c.reason +
                           "\norbset-deck: 1 molecule read, 0 blocks written, 1 skipped\n");
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = split_lines(dir.read("map.jsonl"));
    ASSERT_EQ(lines.size(), c.blocks.size());
    for (std::size_t b = 0; b < c.blocks.size(); ++b) {
      SCOPED_TRACE("block " + std::to_string(b + 1));
      auto j = nlohmann::json::parse(lines[b]);
      std::string types;
      for (const auto& centre : j["centres"]) {
        if (!types.empty()) types += ' ';
        types += centre["type"].get<std::string>();
      }
      EXPECT_EQ(types, c.blocks[b].types);
      EXPECT_EQ(j["electrons"].get<int>(), c.blocks[b].electrons);
      EXPECT_EQ(j["charge"].get<int>(), c.blocks[b].charge);
      std::vector<double> ks;
      for (const auto& bond : j["bonds"]) ks.push_back(bond["k"].get<double>());
      std::vector<double> want = numbers(c.blocks[b].ks);
      std::sort(ks.begin(), ks.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(ks, want);
      std::string title = c.what;
      if (c.blocks.size() > 1) title += " [" + std::to_string(b + 1) + "/" + std::to_string(c.blocks.size()) + "]";
      EXPECT_EQ(j["title"], title);
    }
  }
}

// The aromatic and the Kekule spelling, with and without explicit
// hydrogens, write the same cards (the heavy atoms written in one order).
TEST(Typing, SpellingsOfOneMoleculeGiveOneBlock) {
  const std::vector<std::vector<std::string>> spellings = {
      {"c1ccncc1", "C1=CC=NC=C1", "C1C=CN=CC=1", "[cH]1[cH][cH]n[cH][cH]1"},
      {"Oc1ccccc1C=O", "OC1=CC=CC=C1C=O", "[H]OC1=C([H])C([H])=C([H])C([H])=C1C([H])=O"},
      {"c1cc[nH+]cc1", "C1=CC=[NH+]C=C1", "[H]c1c([H])c([H])[n+]([H])c([H])c1[H]"},
      // Resonance forms of one ion: the charge on another atom, the same
      // matrix and electrons.
      {"C=C[O-]", "[CH2-]C=O"},
      {"CC(=O)[O-]", "CC([O-])=O"},
      {"[O-][N+](=O)c1ccccc1", "O=[N+]([O-])c1ccccc1"},
      {"[O-]c1ccccc1", "O=C1C=CC=C[CH-]1"},
      {"[CH2+]c1ccccc1", "C=C1C=CC=C[CH+]1"},
  };
  for (const auto& forms : spellings) {
    std::string first;
    for (const std::string& smiles : forms) {
      SCOPED_TRACE(smiles);
      workdir dir;
      deck_run r = run_deck_tool(dir, {}, smiles + " same\n");
      EXPECT_EQ(r.status, 0) << r.err;
      if (first.empty()) first = r.out;
      EXPECT_EQ(r.out, first);
    }
  }
}

// The depiction in the map draws an sp centre straight: the angle at the
// middle atom of C-C#N and of O=C=O is 180 degrees.
TEST(Typing, SpCentresDrawnStraight) {
  struct straight_case {
    const char* smiles;
    int a, b, c;  // atoms, b the sp centre
  };
  for (const straight_case& s : {straight_case{"C=CC#N", 1, 2, 3}, straight_case{"O=C=O", 0, 1, 2},
                                 straight_case{"N#Cc1ccccc1", 0, 1, 2}}) {
    SCOPED_TRACE(s.smiles);
    workdir dir;
    deck_run r = run_deck_tool(dir, {"--map", "map.jsonl"}, std::string(s.smiles) + " straight\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<int, std::pair<double, double>> xy;
    for (const std::string& line : split_lines(dir.read("map.jsonl"))) {
      const auto record = nlohmann::json::parse(line);
      for (const auto& c : record["centres"])
        xy[c["atom"].get<int>()] = {c["xy"][0].get<double>(), c["xy"][1].get<double>()};
    }
    const auto [ax, ay] = xy.at(s.a);
    const auto [bx, by] = xy.at(s.b);
    const auto [cx, cy] = xy.at(s.c);
    const double cross = (ax - bx) * (cy - by) - (ay - by) * (cx - bx);
    const double dot = (ax - bx) * (cx - bx) + (ay - by) * (cy - by);
    EXPECT_NEAR(cross, 0, 1e-3);
    EXPECT_LT(dot, 0);
  }
}

// The parser's reason is read from RDKit's one log while other threads
// parse too: each skip line carries the reason of its own SMILES.
TEST(Typing, ParserReasonsUnderThreads) {
  const struct {
    const char* smiles;
    const char* reason;
  } kinds[] = {{"C1CC", "unclosed ring"}, {"C(C", "extra open parentheses"}, {"C)C", "extra close parentheses"},
               {"CC[Xx]", "syntax error"}};
  std::string input;
  for (int i = 0; i < 400; ++i) input += i % 5 == 4 ? "C=CC=C ok\n" : std::string(kinds[i % 5].smiles) + " m\n";
  workdir dir;
  const deck_run r = run_deck_tool(dir, {"--threads", "4", "-o", "deck.dat"}, input);
  EXPECT_EQ(r.status, 1);
  const auto lines = split_lines(r.err);
  ASSERT_EQ(lines.size(), 321u) << r.err;  // 320 skips and the summary
  int line_no = 0;
  for (int i = 0; i < 400; ++i) {
    if (i % 5 == 4) continue;
    EXPECT_EQ(lines[static_cast<std::size_t>(line_no++)],
              "orbset-deck: -:" + std::to_string(i + 1) + ": 'm': skipped: invalid SMILES: " + kinds[i % 5].reason);
  }
}

}  // namespace
}  // namespace orbset::test
