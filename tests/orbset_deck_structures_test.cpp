// Structures through orbset-deck and then orbset, the way a user goes from
// SMILES to a report: the report's energies, populations and bond orders
// against published values, and against an independent double-precision
// solution of the Hueckel matrix each structure should have, written here
// by hand from the literature's parameters (never from the program's
// output).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "jacobi_reference.hpp"
#include "orbset_deck_support.hpp"
#include "report_blocks.hpp"

namespace orbset::test {
namespace {

// --- the independent solution ---------------------------------------------

struct expected {
  std::vector<double> energies;        // as the report gives them: -x, ascending
  std::vector<std::vector<double>> p;  // populations and bond orders
};

// The closed-shell solution of the matrix with h on the diagonal and k on
// the bonds: the orbitals of largest eigenvalue (most bonding) are filled
// first, two electrons each.
expected solve(const std::vector<double>& h, const std::vector<std::array<double, 3>>& bonds, int ne) {
  const int n = static_cast<int>(h.size());
  std::vector<double> a(static_cast<std::size_t>(n * n), 0.0), v;
  for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i * n + i)] = h[static_cast<std::size_t>(i)];
  for (auto [i, j, k] : bonds) {
    a[static_cast<std::size_t>(i * n + j)] = k;
    a[static_cast<std::size_t>(j * n + i)] = k;
  }
  std::vector<double> values;
  jacobi_reference(a, n, values, v);
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  auto lambda = [&](int m) { return values[static_cast<std::size_t>(m)]; };
  std::sort(order.begin(), order.end(), [&](int x, int y) { return lambda(x) > lambda(y); });
  expected e;
  for (int m : order) e.energies.push_back(-lambda(m));
  const int occupied = ne / 2;
  EXPECT_EQ(ne % 2, 0);
  if (occupied < n && occupied > 0) {
    EXPECT_GT(lambda(order[static_cast<std::size_t>(occupied - 1)]) - lambda(order[static_cast<std::size_t>(occupied)]), 1e-6)
        << "the structure must be closed-shell for a unique density";
  }
  // The report gives bond orders of bonded centres only; an unbonded pair
  // reads zero.
  std::vector<char> bonded(static_cast<std::size_t>(n * n), 0);
  for (auto [i, j, k] : bonds) {
    bonded[static_cast<std::size_t>(int(i) * n + int(j))] = 1;
    bonded[static_cast<std::size_t>(int(j) * n + int(i))] = 1;
  }
  for (int i = 0; i < n; ++i) {
    e.p.emplace_back();
    for (int j = 0; j <= i; ++j) {
      if (j != i && !bonded[static_cast<std::size_t>(i * n + j)]) {
        e.p.back().push_back(0);
        continue;
      }
      double s = 0;
      for (int o = 0; o < occupied; ++o) {
        int m = order[static_cast<std::size_t>(o)];
        s += 2 * v[static_cast<std::size_t>(i * n + m)] * v[static_cast<std::size_t>(j * n + m)];
      }
      e.p.back().push_back(s);
    }
  }
  return e;
}

// --- the literature's parameters --------------------------------------------

// h of each type and k of its bond to carbon, in units of beta, from the
// collected tables: Streitwieser (1961) and Van-Catledge (1980); for N+ the
// latter has no value and Streitwieser's is used alongside it.
struct hk {
  double h, k;
};
const std::map<std::string, hk> streitwieser_values = {
    {"C", {0, 1}},      {"C+", {0, 1}},     {"C-", {0, 1}},   {"N1", {0.5, 1.0}},
    {"N2", {1.5, 0.8}}, {"N+", {2.0, 1.0}}, {"O1", {1.0, 1.0}}, {"O2", {2.0, 0.8}},
    {"S2", {1.5, 0.6}}, {"F", {3.0, 0.7}}};
const std::map<std::string, hk> van_catledge_values = {
    {"C", {0, 1}},        {"C+", {0, 1}},       {"C-", {0, 1}},       {"N1", {0.51, 1.02}},
    {"N2", {1.37, 0.89}}, {"N+", {2.0, 1.0}},   {"O1", {0.97, 1.06}}, {"O2", {2.09, 0.66}},
    {"S2", {1.11, 0.69}}, {"F", {2.71, 0.52}}};

// One structure: its SMILES, the type of each heavy atom in SMILES order
// (every one a centre), its bonds by atom positions, its electrons.
struct structure {
  const char* name;
  const char* smiles;
  const char* types;
  const char* bonds;
  int ne;
};

const structure structures[] = {
    {"pyridine", "c1ccncc1", "C C C N1 C C", "0-1 1-2 2-3 3-4 4-5 5-0", 6},
    {"pyrrole", "c1cc[nH]c1", "C C C N2 C", "0-1 1-2 2-3 3-4 4-0", 6},
    {"furan", "c1ccoc1", "C C C O2 C", "0-1 1-2 2-3 3-4 4-0", 6},
    {"thiophene", "c1ccsc1", "C C C S2 C", "0-1 1-2 2-3 3-4 4-0", 6},
    {"aniline", "Nc1ccccc1", "N2 C C C C C C", "0-1 1-2 2-3 3-4 4-5 5-6 6-1", 8},
    {"phenol", "Oc1ccccc1", "O2 C C C C C C", "0-1 1-2 2-3 3-4 4-5 5-6 6-1", 8},
    {"benzaldehyde", "O=Cc1ccccc1", "O1 C C C C C C C", "0-1 1-2 2-3 3-4 4-5 5-6 6-7 7-2", 8},
    {"acrolein", "C=CC=O", "C C C O1", "0-1 1-2 2-3", 4},
    {"formaldehyde", "C=O", "C O1", "0-1", 2},
    {"fluorobenzene", "Fc1ccccc1", "F C C C C C C", "0-1 1-2 2-3 3-4 4-5 5-6 6-1", 8},
    {"pyridinium", "c1cc[nH+]cc1", "C C C N+ C C", "0-1 1-2 2-3 3-4 4-5 5-0", 6},
    {"fulvene", "C=C1C=CC=C1", "C C C C C C", "0-1 1-2 2-3 3-4 4-5 5-1", 6},
    {"azulene", "c1cc2cccccc2c1", "C C C C C C C C C C", "0-1 1-2 2-3 3-4 4-5 5-6 6-7 7-8 8-2 8-9 9-0",
     10},
    {"naphthalene", "c1ccc2ccccc2c1", "C C C C C C C C C C",
     "0-1 1-2 2-3 3-4 4-5 5-6 6-7 7-8 8-3 8-9 9-0", 10},
    {"allyl cation", "C=C[CH2+]", "C C C+", "0-1 1-2", 2},
    {"allyl anion", "C=C[CH2-]", "C C C-", "0-1 1-2", 4},
    {"cyclopentadienyl anion", "[cH-]1cccc1", "C- C C C C", "0-1 1-2 2-3 3-4 4-0", 6},
    {"tropylium", "[cH+]1cccccc1", "C+ C C C C C C", "0-1 1-2 2-3 3-4 4-5 5-6 6-0", 6},
};

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> v;
  for (std::string w; in >> w;) v.push_back(w);
  return v;
}

expected independent(const structure& st, const std::map<std::string, hk>& values) {
  std::vector<std::string> types = words(st.types);
  std::vector<double> h;
  for (const std::string& t : types) h.push_back(values.at(t).h);
  std::vector<std::array<double, 3>> bonds;
  for (const std::string& b : words(st.bonds)) {
    int i = std::stoi(b.substr(0, b.find('-'))), j = std::stoi(b.substr(b.find('-') + 1));
    // Every bond here joins carbon to carbon or carbon to one heteroatom,
    // so k is the heteroatom's k to carbon (1 for C-C).
    const std::string& ti = types[static_cast<std::size_t>(i)];
    const std::string& tj = types[static_cast<std::size_t>(j)];
    auto carbon = [](const std::string& t) { return t == "C" || t == "C+" || t == "C-"; };
    double k = carbon(ti) ? values.at(tj).k : values.at(ti).k;
    bonds.push_back({double(i), double(j), k});
  }
  return solve(h, bonds, st.ne);
}

// Runs the molecules through orbset-deck with the set, then the deck
// through orbset, and gives the report's blocks by title.
std::map<std::string, reported> through_both(const std::string& set, const std::string& smi) {
  workdir dir;
  dir.write("in.smi", smi);
  deck_run d = run_deck_tool(dir, {"--params", set, "-o", "deck.dat", "in.smi"});
  EXPECT_EQ(d.status, 0) << d.err;
  result r = run_deck(dir.read("deck.dat"));
  EXPECT_EQ(r.status, 0) << r.err;
  return blocks_of(r.report);
}

class Structures : public ::testing::TestWithParam<const char*> {};

TEST_P(Structures, ReportMatchesAnIndependentSolution) {
  const std::string set = GetParam();
  const auto& values = set == "streitwieser" ? streitwieser_values : van_catledge_values;
  std::string smi;
  for (const structure& st : structures) smi += std::string(st.smiles) + " " + st.name + "\n";
  auto blocks = through_both(set, smi);
  ASSERT_EQ(blocks.size(), std::size(structures));
  for (const structure& st : structures) {
    SCOPED_TRACE(std::string(st.name) + " in " + set);
    ASSERT_TRUE(blocks.count(st.name));
    const reported& got = blocks.at(st.name);
    expected want = independent(st, values);
    ASSERT_EQ(got.n, static_cast<int>(want.energies.size()));
    EXPECT_EQ(got.ne, st.ne);
    // Four decimals in the report, single-precision storage in the run.
    for (std::size_t m = 0; m < want.energies.size(); ++m)
      EXPECT_NEAR(got.energies[m], want.energies[m], 1.5e-4) << "orbital " << m + 1;
    for (std::size_t i = 0; i < want.p.size(); ++i)
      for (std::size_t j = 0; j <= i; ++j)
        EXPECT_NEAR(got.p[i][j], want.p[i][j], 1.5e-4) << "p(" << i + 1 << "," << j + 1 << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(BothSets, Structures, ::testing::Values("streitwieser", "van-catledge"));

// Values printed in the literature for whole molecules, as the report's
// energies (-x for E = alpha + x beta), with the precision they were given.
struct published {
  const char* set;
  const char* smiles;
  const char* name;
  std::vector<double> energies;
  double tolerance;
};

TEST(PublishedValues, ReportEnergiesMatch) {
  const published cases[] = {
      // Roussel, Chem 3730 final exam (1997), with h_N 0.5 and k_CN 1.
      {"streitwieser", "C=N", "methanimine", {-1.2808, 0.7808}, 1.5e-4},
      {"streitwieser", "c1ncncn1", "triazine", {-2.2656, -1.2808, -1.2808, 0.7808, 0.7808, 1.7656}, 1.5e-4},
      // Poteau's HMO exercise booklet, Van-Catledge set, two decimals.
      {"van-catledge", "C=N", "imine", {-1.31, 0.80}, 6e-3},
      {"van-catledge", "C=CO", "enol", {-2.32, -0.84, 1.07}, 6e-3},
  };
  for (const published& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + c.set);
    auto blocks = through_both(c.set, std::string(c.smiles) + " " + c.name + "\n");
    ASSERT_TRUE(blocks.count(c.name));
    const reported& got = blocks.at(c.name);
    ASSERT_EQ(got.energies.size(), c.energies.size());
    for (std::size_t m = 0; m < c.energies.size(); ++m) EXPECT_NEAR(got.energies[m], c.energies[m], c.tolerance);
  }
}

}  // namespace
}  // namespace orbset::test
