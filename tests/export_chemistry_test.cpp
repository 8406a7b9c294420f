// The chemistry a user reads off the JSON, from SMILES through orbset-deck,
// orbset and orbset-export: how many pi systems a structure has, their
// electrons, and every centre's net pi charge, in both built-in sets.
// Expected charges are closed forms (the carbon ions, the acetate anion in
// Streitwieser's set), or the populations of each hand-typed matrix solved
// with numpy.linalg.eigh in double precision (the rest); the nitrobenzene
// values are the ones the parameter data sheet reproduces for Julg's nitro
// group and for its neutral form in the Van-Catledge set.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "export_support.hpp"

namespace {

using orbset::test::ran;
using orbset::test::run_in;
using orbset::test::workdir;
using nlohmann::json;

const std::vector<std::string> both = {"van-catledge", "streitwieser"};

// Runs the three programs on one SMILES line in the set; the JSON records.
std::vector<json> through(const std::string& smiles, const std::string& set) {
  workdir w;
  w.write("in.smi", smiles + " molecule\n");
  const ran deck = run_in(w.path(), {ORBSET_DECK_EXE, "-p", set, "-o", "ORBSET.DAT", "-m", "in.map", "in.smi"});
  EXPECT_EQ(deck.status, 0) << deck.err;
  const ran orb = run_in(w.path(), {ORBSET_EXE});
  EXPECT_EQ(orb.status, 0) << orb.err;
  const ran ex = run_in(w.path(), {ORBSET_EXPORT_EXE, "--map", "in.map"});
  EXPECT_EQ(ex.status, 0) << ex.err;
  std::vector<json> out;
  std::istringstream in(ex.out);
  for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
  return out;
}

struct block_want {
  int order, electrons;
  double charge;                                 // the net charges' sum
  std::vector<std::pair<int, double>> charges;   // atom of the SMILES, net charge
};

struct chemistry_case {
  const char* what;
  std::vector<std::string> sets;
  std::vector<std::string> spellings;  // each numbers the atoms alike
  std::vector<block_want> blocks;
};

const double seventh = 1.0 / 7, fifth = 1.0 / 5;

std::vector<chemistry_case> cases() {
  const std::vector<std::string> vc = {"van-catledge"}, sw = {"streitwieser"};
  return {
      // Carbon ions: every carbon counts from one electron, wherever the
      // SMILES puts the formal charge.
      {"tropylium", both, {"[cH+]1cccccc1", "C1=C[CH+]C=CC=C1", "C1=CC=C[CH+]C=C1"},
       {{7, 6, 1, {{0, seventh}, {1, seventh}, {2, seventh}, {3, seventh}, {4, seventh}, {5, seventh}, {6, seventh}}}}},
      {"cyclopentadienide", both, {"[cH-]1cccc1", "C1=CC=C[CH-]1"},
       {{5, 6, -1, {{0, -fifth}, {1, -fifth}, {2, -fifth}, {3, -fifth}, {4, -fifth}}}}},
      {"allyl cation", both, {"C=C[CH2+]", "[CH2+]C=C"}, {{3, 2, 1, {{0, 0.5}, {1, 0}, {2, 0.5}}}}},
      {"allyl anion", both, {"C=C[CH2-]", "[CH2-]C=C"}, {{3, 4, -1, {{0, -0.5}, {1, 0}, {2, -0.5}}}}},
      // CH2, ipso, ortho, meta, para, meta, ortho; the second spelling puts
      // the charge on an ortho carbon.
      {"benzyl cation", both, {"[CH2+]c1ccccc1", "C=C1C=CC=C[CH+]1"},
       {{7, 6, 1, {{0, 4 * seventh}, {1, 0}, {2, seventh}, {3, 0}, {4, seventh}, {5, 0}, {6, seventh}}}}},
      // Cumulated double bonds: one pi system per plane.
      {"allene", both, {"C=C=C"}, {{2, 2, 0, {{0, 0}, {1, 0}}}, {2, 2, 0, {{1, 0}, {2, 0}}}}},
      {"vinylallene", both, {"C=CC=C=C"}, {{4, 4, 0, {{0, 0}, {3, 0}}}, {2, 2, 0, {{3, 0}, {4, 0}}}}},
      {"butatriene", both, {"C=C=C=C"}, {{4, 4, 0, {{0, 0}, {3, 0}}}, {2, 2, 0, {{1, 0}, {2, 0}}}}},
      // C=O of the Van-Catledge set: h 0.97, k 1.06.
      {"ketene", vc, {"C=C=O"}, {{2, 2, 0, {{0, 0}, {1, 0}}}, {2, 2, 0, {{1, 0.4160638}, {2, -0.4160638}}}}},
      {"carbon dioxide", vc, {"O=C=O"},
       {{2, 2, 0, {{0, -0.4160638}, {1, 0.4160638}}}, {2, 2, 0, {{1, 0.4160638}, {2, -0.4160638}}}}},
      {"phenyl isocyanate", both, {"O=C=Nc1ccccc1"}, {{2, 2, 0, {}}, {8, 8, 0, {}}}},
      // B-N and B-O pi bonds written as single bonds, and the same B-N
      // pairs written as neutral double bonds: one block.
      {"borazine", vc, {"B1NBNBN1", "B1NB=NB=N1", "B1=NB=NB=N1"},
       {{6, 6, 0, {{0, -0.2067910}, {1, 0.2067910}, {2, -0.2067910}, {3, 0.2067910}, {4, -0.2067910}, {5, 0.2067910}}}}},
      {"borazine", sw, {"B1NBNBN1", "B1NB=NB=N1", "B1=NB=NB=N1"},
       {{6, 6, 0, {{0, -0.2332711}, {1, 0.2332711}, {2, -0.2332711}, {3, 0.2332711}, {4, -0.2332711}, {5, 0.2332711}}}}},
      {"aminoborane", vc, {"BN", "B=N"}, {{2, 2, 0, {{0, -0.1358769}, {1, 0.1358769}}}}},
      {"aminoborane", sw, {"BN", "B=N"}, {{2, 2, 0, {{0, -0.1577286}, {1, 0.1577286}}}}},
      {"dimethyl phenylboronate", vc, {"COB(OC)c1ccccc1"}, {{9, 10, 0, {}}}},
      // Anions and N+-O- groups: resonance-equivalent oxygens equal.
      {"acetate", vc, {"CC(=O)[O-]", "CC([O-])=O"}, {{3, 4, -1, {{1, 0.3078248}, {2, -0.6539124}, {3, -0.6539124}}}}},
      {"acetate", sw, {"CC(=O)[O-]", "CC([O-])=O"}, {{3, 4, -1, {{1, 1.0 / 3}, {2, -2.0 / 3}, {3, -2.0 / 3}}}}},
      {"nitrobenzene", sw, {"[O-][N+](=O)c1ccccc1", "O=[N+]([O-])c1ccccc1"},
       {{9, 10, 0, {{0, 1 - 1.2928358}, {1, 2 - 1.4352186}, {2, 1 - 1.2928358}, {3, 1 - 0.9880698}, {6, 1 - 0.9958184}}}}},
      {"nitrobenzene", vc, {"[O-][N+](=O)c1ccccc1", "O=[N+]([O-])c1ccccc1"},
       {{9, 10, 0, {{0, 1 - 1.4856374}, {1, 2 - 1.1231722}, {2, 1 - 1.4856374}, {3, 1 - 0.9931952}, {6, 1 - 0.9709083}}}}},
      {"pyridine N-oxide", vc, {"[O-][n+]1ccccc1"},
       {{7, 8, 0, {{0, -0.7471571}, {1, 0.6308637}, {2, 0.0508071}, {4, 0.0227737}}}}},
      // O, ipso, ortho, meta, para; the keto spelling carries the charge
      // on an ortho carbon.
      {"phenoxide", vc, {"[O-]c1ccccc1", "O=C1C=CC=C[CH-]1"},
       {{7, 8, -1, {{0, -0.7966850}, {1, 0.0665155}, {2, -0.0984712}, {3, 0.0036627}, {4, -0.0802134}, {6, -0.0984712}}}}},
      {"phenoxide", sw, {"[O-]c1ccccc1", "O=C1C=CC=C[CH-]1"},
       {{7, 8, -1, {{0, -0.8201008}, {1, 0.0619728}, {2, -0.0885439}, {3, 0.0033964}, {4, -0.0715771}, {6, -0.0885439}}}}},
      {"enolate", vc, {"C=C[O-]", "[CH2-]C=O"}, {{3, 4, -1, {{0, -0.3339987}, {1, 0.0917609}, {2, -0.7577622}}}}},
      {"enolate", sw, {"C=C[O-]", "[CH2-]C=O"}, {{3, 4, -1, {{0, -0.3014166}, {1, 0.0862679}, {2, -0.7848513}}}}},
      {"iodobenzene", both, {"Ic1ccccc1"}, {{7, 8, 0, {}}}},
  };
}

TEST(ExportChemistry, BlocksAndNetChargesOfEachStructure) {
  for (const chemistry_case& c : cases())
    for (const std::string& set : c.sets)
      for (const std::string& smiles : c.spellings) {
        SCOPED_TRACE(std::string(c.what) + ", " + set + ": " + smiles);
        const auto records = through(smiles, set);
        EXPECT_EQ(records.size(), c.blocks.size());
        if (records.size() != c.blocks.size()) continue;
        for (std::size_t b = 0; b < records.size(); ++b) {
          SCOPED_TRACE("block " + std::to_string(b + 1));
          const json& r = records[b];
          const block_want& want = c.blocks[b];
          EXPECT_EQ(r["order"], want.order);
          if (r["order"] != want.order) continue;
          EXPECT_EQ(r["electrons"], want.electrons);
          double sum = 0;
          for (const auto& q : r["charges"]) sum += q.get<double>();
          EXPECT_NEAR(sum, want.charge, 2e-5);
          for (auto [atom, charge] : want.charges) {
            bool found = false;
            for (const auto& centre : r["centres"])
              if (centre["atom"] == atom) {
                found = true;
                EXPECT_NEAR(r["charges"][centre["centre"].get<std::size_t>() - 1].get<double>(), charge, 5e-6)
                    << "atom " << atom;
              }
            EXPECT_TRUE(found) << "atom " << atom;
          }
        }
      }
}

// A partly filled degenerate level told one way in every field: the JSON's
// averaged occupations spread the level's electrons evenly, the frontier
// orbitals follow them, and orbitals.csv labels the same orbitals as the
// JSON with the averaged occupation beside the program's own. Averaged
// values are the textbook ones: cyclobutadiene's bond orders 1/2, the
// cyclopentadienyl radical's (2 + 3 cos 72 deg)/5, every carbon neutral.
TEST(ExportChemistry, OpenShellDegenerateLevelsAgreeEverywhere) {
  struct open_case {
    const char* smiles;
    int n;
    std::vector<double> occupations;
    std::vector<int> somo;
    int homo, lumo;
    double bond_order;
  };
  const open_case open_cases[] = {
      {"C1=CC=C1", 4, {2, 1, 1, 0}, {2, 3}, 3, 4, 0.5},
      {"[CH]1C=CC=C1", 5, {2, 1.5, 1.5, 0, 0}, {2, 3}, 3, 4, (2 + 3 * std::cos(2 * M_PI / 5)) / 5},
  };
  for (const open_case& c : open_cases) {
    SCOPED_TRACE(c.smiles);
    workdir w;
    w.write("in.smi", std::string(c.smiles) + " open\n");
    ASSERT_EQ(run_in(w.path(), {ORBSET_DECK_EXE, "-o", "ORBSET.DAT", "-m", "in.map", "in.smi"}).status, 0);
    ASSERT_EQ(run_in(w.path(), {ORBSET_EXE}).status, 0);
    const ran ex = run_in(w.path(), {ORBSET_EXPORT_EXE, "--map", "in.map", "--json", "out.jsonl", "--csv", "tables", "--svg", "pictures"});
    ASSERT_EQ(ex.status, 0) << ex.err;
    const json r = json::parse(w.read("out.jsonl"));
    EXPECT_EQ(r["occupations_averaged"].get<std::vector<double>>(), c.occupations);
    EXPECT_EQ(r["somo"].get<std::vector<int>>(), c.somo);
    EXPECT_EQ(r["homo"], c.homo);
    EXPECT_EQ(r["lumo"], c.lumo);
    for (int i = 0; i < c.n; ++i) {
      EXPECT_NEAR(r["charges_averaged"][i].get<double>(), 0, 4e-6);
      EXPECT_NEAR(r["free_valence_averaged"][i].get<double>(), std::sqrt(3.0) - 2 * c.bond_order, 4e-6);
    }
    // The picture draws both orbitals of the half-filled pair, not one
    // arbitrary mixture of them.
    const std::string svg = w.read("pictures/001-open.svg");
    EXPECT_NE(svg.find("SOMO level, \xCF\x88" "2"), std::string::npos);
    EXPECT_NE(svg.find("SOMO level, \xCF\x88" "3"), std::string::npos);
    // orbitals.csv: orbital, occupation, occupation_averaged, label.
    std::istringstream csv(w.read("tables/orbitals.csv"));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "block,title,orbital,energy,occupation,occupation_averaged,label");
    for (int k = 1; std::getline(csv, line); ++k) {
      SCOPED_TRACE(line);
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
      if (f.size() == 6) f.emplace_back();  // an empty label
      ASSERT_EQ(f.size(), 7u);
      const double occ = std::stod(f[5]);
      EXPECT_EQ(occ, c.occupations[static_cast<std::size_t>(k - 1)]);
      const bool somo = occ > 0 && occ < 2;
      EXPECT_EQ(f[6].find("SOMO") != std::string::npos, somo);
      EXPECT_EQ(f[6].find("HOMO") != std::string::npos, k == c.homo);
      EXPECT_EQ(f[6].find("LUMO") != std::string::npos, k == c.lumo);
    }
  }
}

// Without a map a centre of h 0 is a carbon and counts from one electron;
// a heteroatom's reference is unknown and its charge is left out, with the
// reason beside the charges.
TEST(ExportChemistry, WithoutMapOnlyCarbonChargesAreKnown) {
  workdir w;
  w.write("in.smi", "c1cc[nH]c1 pyrrole\nc1ccccc1 benzene\n");
  ASSERT_EQ(run_in(w.path(), {ORBSET_DECK_EXE, "-o", "ORBSET.DAT", "in.smi"}).status, 0);
  ASSERT_EQ(run_in(w.path(), {ORBSET_EXE}).status, 0);
  const ran ex = run_in(w.path(), {ORBSET_EXPORT_EXE});
  ASSERT_EQ(ex.status, 0) << ex.err;
  std::istringstream in(ex.out);
  std::string line;
  std::getline(in, line);
  const json pyrrole = json::parse(line);
  // c1cc[nH]c1: the N is the fourth centre.
  ASSERT_EQ(pyrrole["charges"].size(), 5u);
  EXPECT_TRUE(pyrrole["charges"][3].is_null());
  for (std::size_t i : {0u, 1u, 2u, 4u}) EXPECT_TRUE(pyrrole["charges"][i].is_number());
  EXPECT_TRUE(pyrrole["charges_note"].is_string());
  std::getline(in, line);
  const json benzene = json::parse(line);
  EXPECT_TRUE(benzene["charges_note"].is_null());
  for (const auto& q : benzene["charges"]) EXPECT_NEAR(q.get<double>(), 0, 2e-6);
}

}  // namespace
