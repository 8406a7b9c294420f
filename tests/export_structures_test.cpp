// orbset-export straight from structures: the exact route's bits against
// the deck route (orbset-deck's deck and map, exported), the general route
// on systems beyond 20 centres against closed forms and the pairing
// theorem, SD input compressed and on standard input, a record for every
// molecule, and one record per molecule.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "export_support.hpp"

namespace {

using nlohmann::json;
using orbset::test::ran;
using orbset::test::run_in;
using orbset::test::workdir;

std::vector<json> records(const std::string& out) {
  std::vector<json> r;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) r.push_back(json::parse(line));
  return r;
}

const char* const c60 =
    "c12c3c4c5c1c1c6c7c2c2c8c3c3c9c4c4c%10c5c5c1c1c6c6c%11c7c2c2c7c8c3c3c8c9c4c4c9c%10"
    "c5c5c1c1c6c6c%11c2c2c7c3c3c8c4c4c9c5c1c1c6c2c3c41";
const char* const coronene = "c1cc2ccc3ccc4ccc5ccc6ccc1c7c2c3c4c5c67";

TEST(ExportStructures, ExactRouteHasTheBitsOfTheDeckRoute) {
  workdir w;
  w.write("m.smi",
          "c1ccncc1 pyridine\nc1cc[nH]c1 pyrrole\n[CH2+]c1ccccc1 benzyl cation\n"
          "C=C=CC=C vinylallene\nO=[N+]([O-])c1ccccc1 nitrobenzene\n");
  const ran direct = run_in(w.path(), {ORBSET_EXPORT_EXE, "m.smi"});
  ASSERT_EQ(direct.status, 0) << direct.err;
  const ran deck = run_in(w.path(), {ORBSET_DECK_EXE, "-o", "d.dat", "-m", "d.map", "m.smi"});
  ASSERT_EQ(deck.status, 0) << deck.err;
  const ran exported = run_in(w.path(), {ORBSET_EXPORT_EXE, "--map", "d.map", "d.dat"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::vector<json> a = records(direct.out), b = records(exported.out);
  ASSERT_EQ(a.size(), 6u);  // vinylallene: butadiene and ethylene
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i]["title"].dump());
    EXPECT_EQ(a[i]["solver"], "exact");
    for (const char* key : {"block", "title", "order", "electrons", "end", "energies", "coefficients", "bond_orders",
                            "total_energy", "charges", "free_valence", "homo", "lumo", "centres"})
      EXPECT_EQ(a[i][key], b[i][key]) << key;
  }
  // Where each came from: the line, the name, system i of m.
  EXPECT_EQ(a[3]["source"]["line"], 4);
  EXPECT_EQ(a[3]["source"]["name"], "vinylallene");
  EXPECT_EQ(a[4]["source"]["system"], 2);
  EXPECT_EQ(a[4]["source"]["systems"], 2);
}

TEST(ExportStructures, LargeSystemsTakeTheGeneralSolver) {
  workdir w;
  w.write("big.smi", std::string(c60) + " C60\n" + coronene + " coronene\n");
  const ran ex = run_in(w.path(), {ORBSET_EXPORT_EXE, "big.smi"});
  ASSERT_EQ(ex.status, 0) << ex.err;
  const std::vector<json> r = records(ex.out);
  ASSERT_EQ(r.size(), 2u);
  for (const json& x : r) EXPECT_EQ(x["solver"], "general");
  // C60: the fivefold HOMO at (1 - √5)/2, the threefold LUMO at +0.139.
  const json& f = r[0];
  EXPECT_EQ(f["order"], 60);
  for (int k = 25; k < 30; ++k) EXPECT_NEAR(f["energies"][k].get<double>(), (1 - std::sqrt(5.0)) / 2, 1e-6);
  for (int k = 30; k < 33; ++k) EXPECT_NEAR(f["energies"][k].get<double>(), 0.13856, 1e-5);
  EXPECT_EQ(f["homo"], 30);
  EXPECT_EQ(f["lumo"], 31);
  bool homo_level = false;
  for (const json& g : f["degenerate"]) homo_level = homo_level || g == json::parse("[26,27,28,29,30]");
  EXPECT_TRUE(homo_level) << f["degenerate"];
  // Coronene, an alternant hydrocarbon: levels in pairs ±x, every
  // population 1 and so every net charge 0.
  const json& c = r[1];
  EXPECT_EQ(c["order"], 24);
  for (int k = 0; k < 24; ++k)
    EXPECT_NEAR(c["energies"][k].get<double>(), -c["energies"][23 - k].get<double>(), 1e-6);
  for (int i = 0; i < 24; ++i) {
    EXPECT_NEAR(c["populations"][i].get<double>(), 1.0, 1e-6);
    EXPECT_NEAR(c["charges"][i].get<double>(), 0.0, 1e-6);
  }
  EXPECT_NEAR(c["electron_sum"].get<double>(), 24, 1e-5);
  EXPECT_EQ(c["centres"].size(), 24u);
}

// A broken install, LAPACKE's library without its routines found first:
// the molecule that needs the general solver is skipped with the loader's
// reason, the small one beside it answered, and the run says a molecule
// was skipped.
TEST(ExportStructures, WithoutLapackTheLargeMoleculeIsSkippedWithTheReason) {
  workdir w;
  w.write("m.smi", std::string("c1ccccc1 benzene\n") + coronene + " coronene\n");
  const ran ex = run_in(w.path(), {"env", std::string("LD_LIBRARY_PATH=") + ORBSET_BROKEN_LAPACKE_DIR,
                                   ORBSET_EXPORT_EXE, "m.smi"});
  EXPECT_EQ(ex.status, 1) << ex.err;
  const std::vector<json> r = records(ex.out);
  ASSERT_EQ(r.size(), 2u) << ex.out;
  EXPECT_EQ(r[0]["end"], "normal");
  EXPECT_EQ(r[0]["solver"], "exact");
  EXPECT_EQ(r[1]["end"], "skipped");
  EXPECT_EQ(r[1]["reason"], "the general solver cannot find cblas_dgemm in LAPACKE, LAPACK or BLAS");
  EXPECT_EQ(r[1]["source"]["name"], "coronene");
}

TEST(ExportStructures, SdFilesCompressedAndOnStandardInput) {
  workdir w;
  const std::string sd =
      "ethylene\n  made by hand\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
      "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
      "    1.3000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
      "  1  2  2  0\nM  END\n$$$$\n"
      "formaldehyde\n  made by hand\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
      "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
      "    1.2000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
      "  1  2  2  0\nM  END\n$$$$\n";
  w.write("two.sdf", sd);
  ASSERT_EQ(run_in(w.path(), {"gzip", "-k", "two.sdf"}).status, 0);
  const ran plain = run_in(w.path(), {ORBSET_EXPORT_EXE, "two.sdf"});
  const ran gz = run_in(w.path(), {ORBSET_EXPORT_EXE, "two.sdf.gz"});
  const ran piped = run_in(w.path(), {"sh", "-c", std::string(ORBSET_EXPORT_EXE) + " --format sdf < two.sdf"});
  for (const ran* x : {&plain, &gz, &piped}) ASSERT_EQ(x->status, 0) << x->err;
  const std::vector<json> r = records(plain.out);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0]["title"], "ethylene");
  EXPECT_EQ(r[1]["source"]["record"], 2);
  // Ethylene: levels ∓1 exactly; formaldehyde's O typed, not C.
  EXPECT_EQ(r[0]["energies"], json::parse("[-1,1]"));
  EXPECT_EQ(r[1]["centres"][1]["element"], "O");
  const std::vector<json> g = records(gz.out), p = records(piped.out);
  ASSERT_EQ(g.size(), 2u);
  ASSERT_EQ(p.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(g[i]["energies"], r[i]["energies"]);
    EXPECT_EQ(p[i]["energies"], r[i]["energies"]);
  }
}

// An SD record of a polyene of `atoms` carbons in a chain, double bonds
// first, named `name` (empty: no name).
std::string polyene_record(const std::string& name, int atoms) {
  char line[128];
  std::string sd = name + "\n  made by hand\n\n";
  std::snprintf(line, sizeof line, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", atoms, atoms - 1);
  sd += line;
  for (int i = 0; i < atoms; ++i) {
    std::snprintf(line, sizeof line, "%10.4f%10.4f    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n", 1.25 * i,
                  i % 2 ? 0.7 : 0.0);
    sd += line;
  }
  for (int i = 1; i < atoms; ++i) {
    std::snprintf(line, sizeof line, "%3d%3d%3d  0\n", i, i + 1, i % 2 ? 2 : 1);
    sd += line;
  }
  return sd + "M  END\n$$$$\n";
}

TEST(ExportStructures, LargeSdMoleculesKeepTheirSmiles) {
  // A molecule of 200 atoms or more has its SMILES worked out beside the
  // general solver; a named and an unnamed one, and a small one between
  // them, each get RDKit's SMILES of their own record, and the unnamed
  // one's systems are titled by it.
  workdir w;
  w.write("big.sdf", polyene_record("polyene", 240) + polyene_record("", 6) + polyene_record("", 202));
  const ran out = run_in(w.path(), {ORBSET_EXPORT_EXE, "big.sdf"});
  ASSERT_EQ(out.status, 0) << out.err;
  const std::vector<json> r = records(out.out);
  ASSERT_EQ(r.size(), 3u);
  // The zigzag drawing makes every double bond trans.
  auto polyene_smiles = [](int atoms) {
    std::string s = "C=C";
    for (int i = 1; i < atoms / 2; ++i) s += "/C=C";
    return s;
  };
  const int atoms[] = {240, 6, 202};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i]["source"]["smiles"], polyene_smiles(atoms[i]));
    EXPECT_EQ(r[i]["solver"], atoms[i] > 20 ? "general" : "exact");
    EXPECT_EQ(r[i]["order"], atoms[i]);
  }
  EXPECT_EQ(r[0]["title"], "polyene");
  // A title holds as much of the SMILES as a card's title field takes.
  const std::string title = r[2]["title"];
  EXPECT_GE(title.size(), 60u);
  EXPECT_EQ(title, polyene_smiles(202).substr(0, title.size()));
}

TEST(ExportStructures, EveryMoleculeIsAnswered) {
  workdir w;
  w.write("m.smi", "C=CC=C butadiene\nC1CC unclosed\nCCO ethanol\nC=CC=C.C=O pair\n");
  const ran ex = run_in(w.path(), {ORBSET_EXPORT_EXE, "m.smi"});
  EXPECT_EQ(ex.status, 1);  // some molecule skipped
  const std::vector<json> r = records(ex.out);
  ASSERT_EQ(r.size(), 5u);  // butadiene, two skipped, the pair's two systems
  EXPECT_EQ(r[1]["end"], "skipped");
  EXPECT_EQ(r[1]["source"]["line"], 2);
  // The parser's own reason, not only that it failed.
  EXPECT_EQ(r[1]["reason"], "invalid SMILES: unclosed ring");
  EXPECT_EQ(r[2]["end"], "skipped");
  EXPECT_EQ(r[2]["reason"], "no pi centre");
  EXPECT_EQ(r[3]["block"], 2);  // blocks numbered as the deck would number them

  // One record per molecule: the pair's total pi energy is the sum of its
  // systems', its HOMO the higher of the two (butadiene's, -0.618 against
  // the C=O bond's).
  const ran per = run_in(w.path(), {ORBSET_EXPORT_EXE, "--per-molecule", "m.smi"});
  const std::vector<json> m = records(per.out);
  ASSERT_EQ(m.size(), 4u);
  const json& pair = m[3];
  ASSERT_EQ(pair["systems"].size(), 2u);
  EXPECT_NEAR(pair["total_energy"].get<double>(),
              pair["systems"][0]["total_energy"].get<double>() + pair["systems"][1]["total_energy"].get<double>(), 1e-6);
  EXPECT_EQ(pair["homo"]["system"], 1);
  EXPECT_NEAR(pair["homo"]["energy"].get<double>(), -(std::sqrt(5.0) - 1) / 2, 1e-6);
  EXPECT_EQ(m[1]["end"], "skipped");
}

TEST(ExportStructures, UsageErrors) {
  workdir w;
  w.write("m.smi", "C=C\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{ORBSET_EXPORT_EXE, "--csv", "t", "m.smi"},
        std::vector<std::string>{ORBSET_EXPORT_EXE, "--format", "xyz"},
        std::vector<std::string>{ORBSET_EXPORT_EXE, "--params", "no-such-set", "m.smi"},
        std::vector<std::string>{ORBSET_EXPORT_EXE, "missing.smi"}}) {
    const ran x = run_in(w.path(), args);
    EXPECT_EQ(x.status, 2) << args[1];
    EXPECT_NE(x.err.find("orbset-export: "), std::string::npos) << x.err;
  }
}

}  // namespace
