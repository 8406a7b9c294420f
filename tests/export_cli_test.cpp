// orbset-export as a user runs it: its JSON against the report orbset
// writes for the same deck, the JSON and the pictures read by independent
// tools (Python's json, csv and xml modules, rsvg-convert), charges against
// published pi densities, and the command line's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e.hpp"
#include "export_support.hpp"
#include "json.hpp"

namespace {

namespace fs = std::filesystem;
using orbset::test::bond;
using orbset::test::chain;
using orbset::test::deck_block;
using orbset::test::ran;
using orbset::test::ring;
using orbset::test::run_in;
using orbset::test::workdir;

// Reals read back as 32-bit floats (strtof), as the export wrote them.
using float_json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                        std::uint64_t, float>;

ran export_in(const workdir& w, std::vector<std::string> args) {
  args.insert(args.begin(), ORBSET_EXPORT_EXE);
  return run_in(w.path(), args);
}

std::vector<float_json> json_lines(const std::string& text) {
  std::vector<float_json> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(float_json::parse(line));
  return out;
}

// A real as a report field shows it once the blanks are taken away: the
// exact value rounded to d decimals, ties to even (glibc's printf rounds
// the exact binary value in the default mode), a minus sign on every value
// whose sign bit is set, negative zero included.
std::string fixed(float x, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(x));
  return buf;
}

std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The fields of a report block's figures, in the order they are printed.
struct report_block {
  std::vector<std::string> energies, coefficients, bond_orders;  // lower triangle, row by row
  std::string total_energy, electron_sum;
};

// Reads count fields of width characters from the value lines starting at
// lines[at]: each line opens with one blank and holds up to 16 fields.
std::vector<std::string> fields(const std::vector<std::string>& lines, std::size_t& at, int count,
                                std::size_t width) {
  std::vector<std::string> out;
  while (static_cast<int>(out.size()) < count) {
    const std::string& l = lines.at(at++);
    for (std::size_t p = 1; p + width <= l.size() && static_cast<int>(out.size()) < count; p += width)
      out.push_back(trim(l.substr(p, width)));
  }
  return out;
}

std::vector<report_block> read_report(const std::string& report, const std::vector<int>& orders) {
  std::vector<std::string> lines;
  for (std::size_t p = 0; p < report.size();) {
    const auto e = report.find("\r\n", p);
    if (e == std::string::npos) break;
    lines.push_back(report.substr(p, e - p));
    p = e + 2;
  }
  std::vector<report_block> out;
  std::size_t at = 0, b = 0;
  while (at < lines.size()) {
    if (lines[at++] != "0ENERGY EIGENVALUES") continue;
    const int n = orders.at(b++);
    report_block r;
    r.energies = fields(lines, at, n, 8);
    const std::string total = lines.at(at++);
    EXPECT_EQ(total.substr(0, 15), "0TOTAL ENERGY =");
    r.total_energy = trim(total.substr(15));
    at += 2;  // the eigenvector head and the order trace line
    r.coefficients = fields(lines, at, n * n, 8);
    EXPECT_EQ(lines.at(at++), "0BOND  ORDER / ELECTRON POPULATION MATRIX");
    for (int i = 1; i <= n; ++i) {
      auto row = fields(lines, at, i, 8);
      r.bond_orders.insert(r.bond_orders.end(), row.begin(), row.end());
    }
    const std::string sum = lines.at(at++);
    r.electron_sum = trim(sum.substr(sum.size() - 10));
    out.push_back(r);
  }
  return out;
}

// The bundled examples, then blocks that reach other parts of the layout:
// rows of more than 16 values, an odd count, a single centre, a
// heteroatom, every orbital filled and no electrons.
std::string report_deck() {
  return orbset::test::read_file(fs::path(ORBSET_SOURCE_DIR) / "examples/ORBSET.DAT") +
         deck_block("CHAIN OF 18, 17 ELECTRONS", 17, std::vector<double>(18, 0.0), chain(18)) +
         deck_block("RING OF 20, FULL", 40, std::vector<double>(20, 0.0), ring(20)) +
         deck_block("ONE CENTRE", 1, {0.5}, {}) +
         deck_block("FURAN-LIKE, NO ELECTRONS", 0, {2.0, 0, 0, 0, 0},
                    {{0, 1, 0.8}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {0, 4, 0.8}});
}

// Runs orbset and orbset-export (with args) on the deck in w and compares
// every figure of the report with the JSON value rounded as the report
// rounds it; returns the records.
std::vector<float_json> expect_json_matches_report(const workdir& w, const std::vector<std::string>& args) {
  const ran orb = run_in(w.path(), {ORBSET_EXE});
  EXPECT_EQ(orb.status, 0) << orb.err;
  const ran ex = export_in(w, args);
  EXPECT_EQ(ex.status, 0) << ex.err;
  const auto records = json_lines(ex.out);

  std::vector<int> orders;
  for (const auto& r : records) orders.push_back(r["order"].get<int>());
  const auto report = read_report(w.read("ORBSET.OUT"), orders);
  EXPECT_EQ(report.size(), records.size());

  for (std::size_t b = 0; b < records.size() && b < report.size(); ++b) {
    const auto& j = records[b];
    const auto& rep = report[b];
    SCOPED_TRACE(j["title"].get<std::string>());
    EXPECT_EQ(j["end"], "normal");
    const auto n = static_cast<std::size_t>(orders[b]);
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_EQ(fixed(j["energies"][k].get<float>(), 4), rep.energies[k]);
      for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(fixed(j["coefficients"][k][i].get<float>(), 4), rep.coefficients[k * n + i]);
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t c = 0; c <= i; ++c) {
        EXPECT_EQ(fixed(j["bond_orders"][i][c].get<float>(), 4), rep.bond_orders[at++]);
        // The matrix is symmetric bit for bit, and its diagonal is the
        // populations.
        EXPECT_EQ(j["bond_orders"][c][i], j["bond_orders"][i][c]);
      }
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(j["populations"][i], j["bond_orders"][i][i]);
    EXPECT_EQ(fixed(j["total_energy"].get<float>(), 6), rep.total_energy);
    EXPECT_EQ(fixed(j["electron_sum"].get<float>(), 6), rep.electron_sum);
  }
  return records;
}

TEST(ExportCli, JsonRoundedAsTheReportRoundsEqualsTheReport) {
  workdir w;
  w.write("ORBSET.DAT", report_deck());
  EXPECT_EQ(expect_json_matches_report(w, {}).size(), 9u);
}

#ifdef ORBSET_DECK_EXE
// Structures through orbset-deck: the deck against the report as above,
// and the map's atoms and sources carried into the records.
TEST(ExportCli, DeckFromOrbsetDeckWithItsMap) {
  workdir w;
  w.write("mols.smi", "n1ccccc1 pyridine\nc1cc[nH]c1 pyrrole\nC1=CC=C1 cyclobutadiene\nC=CC=O acrolein\n");
  const ran deck = run_in(w.path(), {ORBSET_DECK_EXE, "-p", "streitwieser", "-o", "ORBSET.DAT", "-m",
                                     "mols.map", "mols.smi"});
  ASSERT_EQ(deck.status, 0) << deck.err;
  const auto records = expect_json_matches_report(w, {"--map", "mols.map"});
  ASSERT_EQ(records.size(), 4u);
  const char* names[] = {"pyridine", "pyrrole", "cyclobutadiene", "acrolein"};
  for (std::size_t b = 0; b < 4; ++b) {
    SCOPED_TRACE(names[b]);
    EXPECT_EQ(records[b]["source"]["name"], names[b]);
    EXPECT_EQ(records[b]["source"]["file"], "mols.smi");
    EXPECT_EQ(records[b]["source"]["line"], static_cast<int>(b) + 1);
    EXPECT_EQ(records[b]["centres"].size(), records[b]["order"].get<std::size_t>());
  }
  // The pyrrole nitrogen brings two electrons: Streitwieser's h 1.5, k 0.8
  // give it the density 1.7196 (the independent solution above).
  for (const auto& c : records[1]["centres"]) {
    if (c["element"] == "N") {
      EXPECT_NEAR(records[1]["charges"][c["centre"].get<std::size_t>() - 1].get<float>(), 2 - 1.7196453, 3e-6);
    }
  }
  EXPECT_TRUE(records[2]["open_shell_degenerate"].get<bool>());

  const ran svg = export_in(w, {"--map", "mols.map", "--svg", "pictures"});
  ASSERT_EQ(svg.status, 0) << svg.err;
  EXPECT_NE(orbset::test::read_file(w.path() / "pictures" / "002-pyrrole.svg").find("class=\"lobe\""), std::string::npos);
}

// A map made for another deck: pentadienyl cation's map read with furan's
// deck, both from orbset-deck, is refused before anything is written.
TEST(ExportCli, MapOfAnotherDeckRefused) {
  workdir w;
  w.write("furan.smi", "c1ccoc1 furan\n");
  w.write("cation.smi", "[CH2+]C=CC=C pentadienyl\n");
  for (const char* m : {"furan", "cation"}) {
    const ran deck = run_in(w.path(), {ORBSET_DECK_EXE, "-o", std::string(m) + ".dat", "-m",
                                       std::string(m) + ".map", std::string(m) + ".smi"});
    ASSERT_EQ(deck.status, 0) << deck.err;
  }
  EXPECT_EQ(export_in(w, {"--map", "furan.map", "--json", "out.jsonl", "furan.dat"}).status, 0);
  fs::remove(w.path() / "out.jsonl");
  const ran ex = export_in(w, {"--map", "cation.map", "--json", "out.jsonl", "furan.dat"});
  EXPECT_EQ(ex.status, 2);
  EXPECT_EQ(ex.err.rfind("orbset-export: cation.map:1: error: the map does not belong to the deck: its line for "
                         "block 1 (furan.dat, line 1) does not match: ",
                         0),
            0u)
      << ex.err;
  EXPECT_FALSE(fs::exists(w.path() / "out.jsonl"));
}
#endif

// Each map line is checked against its block on what it gives: title,
// order, centre count, electrons and matrix digest; a line without the
// newer keys is used where the rest agrees.
TEST(ExportCli, MapLinesMatchTheirBlocks) {
  const std::string ethylene = "ETHYLENE\n  2  2\n   0.\n   1.   0.\n";
  // FNV-1a 64 of the order 2 and the floats 0, 1, 0 as little-endian bytes,
  // worked out apart from the program (Python's struct and a loop).
  const std::string digest = "fnv1a64:1adc6f4548ac78f6";
  const std::string centres = R"("centres":[{"element":"C"},{"element":"C"}])";
  const std::string full = R"({"title":"ETHYLENE","order":2,"digest":")" + digest + "\"," + centres +
                           R"(,"electrons":2})";
  const struct {
    const char* name;
    std::string deck, map;
    int status;
    const char* words;  // in the refusal
  } cases[] = {
      {"every key agrees", ethylene, full, 0, ""},
      {"an older line: centres and electrons", ethylene, "{" + centres + R"(,"electrons":2})", 0, ""},
      {"hand-written: title, order and electrons", ethylene,
       R"({"title":"ETHYLENE  ","order":2,"pi_electrons":2,)" + centres + "}", 0, ""},
      {"another title", ethylene, R"({"title":"PROPENE","order":2})", 2,
       "its title \"PROPENE\" is not the block's \"ETHYLENE\""},
      {"another order", ethylene, R"({"order":3})", 2, "it gives order 3 for a block of order 2"},
      {"more centres", ethylene, R"({"centres":[{},{},{}]})", 2, "it gives 3 centres for a block of order 2"},
      {"one centre", ethylene, R"({"centres":[{}]})", 2, "it gives 1 centre for a block of order 2"},
      {"other electrons", ethylene, R"({"electrons":4})", 2, "it gives 4 electrons for a block of 2"},
      {"one electron", ethylene, R"({"electrons":1})", 2, "it gives 1 electron for a block of 2"},
      {"same title and counts, another matrix", "ETHYLENE\n  2  2\n   0.\n  0.8   0.\n", full, 2,
       "its matrix digest fnv1a64:1adc6f4548ac78f6 is not the block's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    workdir w;
    w.write("ORBSET.DAT", c.deck);
    w.write("deck.map", c.map + "\n");
    const ran ex = export_in(w, {"--map", "deck.map"});
    EXPECT_EQ(ex.status, c.status) << ex.err;
    if (c.status == 0) {
      EXPECT_EQ(ex.err, "");
    } else {
      EXPECT_NE(ex.err.find("deck.map:1: error: the map does not belong to the deck: its line for block 1 "
                            "(ORBSET.DAT, line 1) does not match: " +
                            std::string(c.words)),
                std::string::npos)
          << ex.err;
      EXPECT_EQ(ex.out, "");
    }
  }
  // The second block's line is the one that disagrees: the message names it.
  workdir w;
  w.write("ORBSET.DAT", ethylene + ethylene);
  w.write("deck.map", full + "\n\n" + R"({"electrons":3})" + "\n");
  const ran ex = export_in(w, {"--map", "deck.map"});
  EXPECT_EQ(ex.status, 2);
  EXPECT_NE(ex.err.find("deck.map:3: error: the map does not belong to the deck: its line for block 2 (ORBSET.DAT, "
                        "line 5) does not match: it gives 3 electrons for a block of 2"),
            std::string::npos)
      << ex.err;
}

// Values without a finite number: a trap names its exception among the
// flags, a value that is not finite is absent alike in JSON (null) and CSV
// (an empty field), and no picture attribute holds inf or nan, even for map
// coordinates whose spread overflows.
TEST(ExportCli, NonFiniteValuesAndTraps) {
  workdir w;
  w.write("ORBSET.DAT", "T\n  1  2\n  inf\nTRAP\n  2  2\n   0.\n 1E30   0.\nETH\n  2  2\n   0.\n   1.   0.\n");
  w.write("deck.map", "{}\n{}\n{\"centres\":[{\"element\":\"C\",\"xy\":[1e308,0]},"
                      "{\"element\":\"C\",\"xy\":[-1e308,0]}]}\n");
  const ran ex = export_in(w, {"--map", "deck.map", "--json", "out.jsonl", "--csv", "tables", "--svg", "pictures"});
  ASSERT_EQ(ex.status, 0) << ex.err;
  const auto r = json_lines(orbset::test::read_file(w.path() / "out.jsonl"));
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(r[0]["energies"][0].is_null());
  EXPECT_EQ(r[1]["end"], "trap");
  EXPECT_EQ(r[1]["flags"], float_json::parse(R"(["overflow"])"));
  const std::string orbitals = orbset::test::read_file(w.path() / "tables" / "orbitals.csv");
  // energy empty (not finite), occupation 2, averaged occupation 2, label
  EXPECT_NE(orbitals.find("\n1,T,1,,2,2,HOMO\n"), std::string::npos) << orbitals;
  EXPECT_EQ(orbitals.find("inf"), std::string::npos) << orbitals;
  int pictures = 0;
  for (const auto& e : fs::directory_iterator(w.path() / "pictures")) {
    ++pictures;
    const std::string svg = orbset::test::read_file(e.path());
    for (const char* bad : {"=\"inf", "=\"-inf", "nan", "\"inf\""})
      EXPECT_EQ(svg.find(bad), std::string::npos) << e.path() << " holds " << bad;
  }
  EXPECT_EQ(pictures, 2);  // the trap has no picture
}

// Runs a Python snippet in the test's directory; what it prints is the
// verdict.
ran python(const workdir& w, const std::string& code) {
  return run_in(w.path(), {"python3", "-c", code});
}

TEST(ExportCli, JsonReadByPythonEveryRecordEveryKey) {
  workdir w;
  // A normal block, a block that traps, one more normal block, then a card
  // the reader stops at: the export keeps the blocks before it, records the
  // error and ends with status 2.
  w.write("ORBSET.DAT", deck_block("ETHYLENE", 2, {0, 0}, chain(2)) +
                            "OVERFLOW\n  2  2\n1.E30\n1.E30   0.\n" +
                            deck_block("ALLYL ANION, \"QUOTED\"", 4, {0, 0, 0}, chain(3)) +
                            "TOO MANY ELECTRONS\n  2  5\n   0.\n   1.   0.\n");
  const ran ex = export_in(w, {"--json", "out.jsonl", "--csv", "tables"});
  EXPECT_EQ(ex.status, 2);
  EXPECT_NE(ex.err.find("ORBSET.DAT:15: error: "), std::string::npos) << ex.err;
  EXPECT_EQ(ex.out, "");

  // The keys a record promises, written out here so that a key the writer
  // drops fails the test.
  const ran py = python(w, "import json\n"
                           "keys = ['block', 'title', 'order', 'electrons', 'end', 'reason',\n"
                           "        'flags', 'energies', 'occupations', 'occupations_averaged',\n"
                           "        'total_energy',\n"
                           "        'coefficients', 'bond_orders', 'populations', 'electron_sum',\n"
                           "        'homo', 'lumo', 'somo', 'gap', 'degenerate',\n"
                           "        'open_shell_degenerate', 'charges', 'free_valence',\n"
                           "        'populations_averaged', 'charges_averaged', 'free_valence_averaged',\n"
                           "        'bond_orders_averaged', 'centres', 'source']\n"
                           "for line in open('out.jsonl', encoding='utf-8'):\n"
                           "    r = json.loads(line)\n"
                           "    missing = [k for k in keys if k not in r]\n"
                           "    print(r['block'], r['end'], r['homo'], r['lumo'], r['title'], missing)\n");
  ASSERT_EQ(py.status, 0) << py.err;
  EXPECT_EQ(py.out,
            "1 normal 1 2 ETHYLENE []\n"
            "2 trap None None OVERFLOW []\n"
            "3 normal 2 3 ALLYL ANION, \"QUOTED\" []\n"
            "4 error None None None []\n");

  // The tables hold the two normal blocks, long format, a quoted title.
  const ran orbitals = python(w, "import csv\n"
                                 "for r in csv.DictReader(open('tables/orbitals.csv')):\n"
                                 "    print(r['block'], r['title'], r['orbital'], r['occupation'], r['label'])\n");
  ASSERT_EQ(orbitals.status, 0) << orbitals.err;
  EXPECT_EQ(orbitals.out,
            "1 ETHYLENE 1 2 HOMO\n"
            "1 ETHYLENE 2 0 LUMO\n"
            "3 ALLYL ANION, \"QUOTED\" 1 2 \n"
            "3 ALLYL ANION, \"QUOTED\" 2 2 HOMO\n"
            "3 ALLYL ANION, \"QUOTED\" 3 0 LUMO\n");
  const ran csv = python(w, "import csv\n"
                            "for name in ('centres', 'bonds'):\n"
                            "    rows = list(csv.DictReader(open('tables/' + name + '.csv')))\n"
                            "    print(name, len(rows), sorted(rows[0].keys()))\n");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "centres 5 ['block', 'centre', 'charge', 'charge_averaged', 'element', 'free_valence', "
            "'free_valence_averaged', 'population', 'population_averaged']\n"
            "bonds 3 ['block', 'bond_order', 'bond_order_averaged', 'i', 'j']\n");
}

// Map centres at the corners of a regular polygon with unit sides, the
// first on top.
std::string polygon_centres(const std::vector<std::string>& elements, const std::vector<int>& electrons) {
  const std::size_t n = elements.size();
  const double radius = 0.5 / std::sin(M_PI / static_cast<double>(n));
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) {
    const double a = M_PI / 2 + 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "%s{\"atom\":%zu,\"element\":\"%s\",\"electrons\":%d,\"x\":%.4f,\"y\":%.4f}",
                  i ? "," : "", i, elements[i].c_str(), electrons[i], radius * std::cos(a),
                  radius * std::sin(a));
    out += buf;
  }
  return out + "]";
}

TEST(ExportCli, PicturesAreWellFormedRenderAndMarkEveryLevel) {
  workdir w;
  // One level to twenty, degenerate levels, with and without a map.
  w.write("ORBSET.DAT",
          deck_block("ONE CENTRE, ONE ELECTRON", 1, {0}, {}) +
              deck_block("BENZENE <&> CATION", 5, std::vector<double>(6, 0.0), ring(6)) +
              deck_block("CHAIN OF 20", 20, std::vector<double>(20, 0.0), chain(20)) +
              deck_block("RING OF 20", 21, std::vector<double>(20, 0.0), ring(20)) +
              deck_block("PYRROLE", 6, {1.5, 0, 0, 0, 0},
                         {{0, 1, 0.8}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {0, 4, 0.8}}));
  w.write("deck.map",
          "{\"name\":\"atom\",\"centres\":[{\"element\":\"C\",\"x\":0,\"y\":0}]}\n"
          "{\"name\":\"benzene cation\",\"smiles\":\"[cH+]1ccccc1\",\"centres\":" +
              polygon_centres(std::vector<std::string>(6, "C"), std::vector<int>(6, 1)) + "}\n" +
              "{\"name\":\"no coordinates\"}\n"
              "{\"name\":\"ring\",\"centres\":" +
              polygon_centres(std::vector<std::string>(20, "C"), std::vector<int>(20, 1)) + "}\n" +
              "{\"name\":\"pyrrole\",\"smiles\":\"c1cc[nH]c1\",\"centres\":" +
              polygon_centres({"N", "C", "C", "C", "C"}, {2, 1, 1, 1, 1}) + "}\n");
  const ran ex = export_in(w, {"--map", "deck.map", "--svg", "pictures", "--json", "out.jsonl"});
  ASSERT_EQ(ex.status, 0) << ex.err;
  // The third record gives no centres for a block of 20: it is not used,
  // with a warning.
  EXPECT_NE(ex.err.find("deck.map: warning: the map gives 0 centres for block 3"), std::string::npos)
      << ex.err;

  const int orders[] = {1, 6, 20, 20, 5};
  const char* names[] = {"001-one-centre-one-electron.svg", "002-benzene-cation.svg",
                         "003-chain-of-20.svg", "004-ring-of-20.svg", "005-pyrrole.svg"};
  for (int b = 0; b < 5; ++b) {
    SCOPED_TRACE(names[b]);
    const fs::path svg = w.path() / "pictures" / names[b];
    ASSERT_TRUE(fs::exists(svg));
    const ran xml = python(w, std::string("import xml.dom.minidom as m\n"
                                          "d = m.parse('pictures/") +
                                  names[b] +
                                  "')\n"
                                  "print(sum(1 for e in d.getElementsByTagName('line') "
                                  "if e.getAttribute('class') == 'level'))\n");
    ASSERT_EQ(xml.status, 0) << xml.err;
    EXPECT_EQ(xml.out, std::to_string(orders[b]) + "\n");
    const ran render = run_in(w.path(), {"rsvg-convert", "-o", "picture.png", svg.string()});
    EXPECT_EQ(render.status, 0);
    EXPECT_EQ(render.err, "");
    EXPECT_GT(fs::file_size(w.path() / "picture.png"), 1000u);
  }
  // No two texts overlap, judged by their boxes: 0.64 of the font size per
  // character (DejaVu Sans digits advance 0.636 em; bold a tenth more),
  // from 0.72 em above the baseline to 0.2 below. The bundled deck with its
  // map adds naphthalene's crowded bridgeheads.
  const ran bundled = export_in(w, {"--map", std::string(ORBSET_SOURCE_DIR) + "/examples/ORBSET.map",
                                    "--svg", "bundled", std::string(ORBSET_SOURCE_DIR) + "/examples/ORBSET.DAT"});
  ASSERT_EQ(bundled.status, 0) << bundled.err;
  const ran overlaps = python(w, R"(import glob, xml.dom.minidom as m
for path in sorted(glob.glob('pictures/*.svg') + glob.glob('bundled/*.svg')):
    boxes = []
    for t in m.parse(path).getElementsByTagName('text'):
        if t.getAttribute('transform'):
            continue
        s = ''.join(n.data for n in t.childNodes if n.nodeType == n.TEXT_NODE)
        f, x, y = (float(t.getAttribute(a)) for a in ('font-size', 'x', 'y'))
        w = len(s) * 0.64 * f * (1.1 if t.getAttribute('font-weight') == 'bold' else 1.0)
        a = t.getAttribute('text-anchor')
        x0 = x if a == 'start' else x - w / 2 if a == 'middle' else x - w
        boxes.append((x0, x0 + w, y - 0.72 * f, y + 0.2 * f, s))
    for i, p in enumerate(boxes):
        for q in boxes[:i]:
            if p[0] < q[1] and q[0] < p[1] and p[2] < q[3] and q[2] < p[3]:
                print(path, repr(p[4]), 'overlaps', repr(q[4]))
    print(path)
)");
  ASSERT_EQ(overlaps.status, 0) << overlaps.err;
  EXPECT_EQ(overlaps.out,
            "bundled/001-butadiene.svg\nbundled/002-allyl-radical.svg\nbundled/003-benzene.svg\n"
            "bundled/004-pyridine-nitrogen-at-centre-1-h-n-0-5.svg\n"
            "bundled/005-naphthalene-centres-9-and-10-are-the-bridgeheads.svg\n"
            "pictures/001-one-centre-one-electron.svg\npictures/002-benzene-cation.svg\n"
            "pictures/003-chain-of-20.svg\npictures/004-ring-of-20.svg\npictures/005-pyrrole.svg\n");

  // The molecule is drawn where the map gives coordinates for every centre.
  const std::string with_map = orbset::test::read_file(w.path() / "pictures" / names[4]);
  EXPECT_NE(with_map.find("class=\"lobe\""), std::string::npos);
  EXPECT_NE(with_map.find("class=\"charge\""), std::string::npos);
  EXPECT_EQ(orbset::test::read_file(w.path() / "pictures" / names[2]).find("class=\"lobe\""), std::string::npos);
  // One arrow per electron.
  const std::string cation = orbset::test::read_file(w.path() / "pictures" / names[1]);
  std::size_t arrows = 0;
  for (auto p = cation.find("class=\"electron\""); p != std::string::npos;
       p = cation.find("class=\"electron\"", p + 1))
    ++arrows;
  EXPECT_EQ(arrows, 5u);
}

TEST(ExportCli, ChargesAgainstPublishedPiDensities) {
  workdir w;
  const std::vector<bond> five = {{0, 1, 0.8}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {0, 4, 0.8}};
  w.write("ORBSET.DAT",
          deck_block("PYRROLE, H(N) 0.5, K(CN) 0.8", 6, {0.5, 0, 0, 0, 0}, five) +
              deck_block("PYRROLE, STREITWIESER", 6, {1.5, 0, 0, 0, 0}, five) +
              deck_block("PYRIDINE, STREITWIESER", 6, {0.5, 0, 0, 0, 0, 0}, ring(6)) +
              deck_block("ACROLEIN", 4, {0, 0, 0.1, 1.0}, chain(4)));
  const std::vector<std::vector<int>> brought = {
      {2, 1, 1, 1, 1}, {2, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1}};
  std::string map;
  for (const auto& electrons : brought) {
    map += "{\"centres\":[";
    for (std::size_t i = 0; i < electrons.size(); ++i)
      map += std::string(i ? "," : "") + "{\"electrons\":" + std::to_string(electrons[i]) + "}";
    map += "]}\n";
  }
  w.write("deck.map", map);
  const ran ex = export_in(w, {"--map", "deck.map"});
  ASSERT_EQ(ex.status, 0) << ex.err;
  const auto r = json_lines(ex.out);
  ASSERT_EQ(r.size(), 4u);

  const struct {
    const char* source;
    std::vector<double> density;  // pi electron density per centre
    double tolerance;
  } published[] = {
      // S. Grimme's hueckel program, grimme-lab/bch616-teaching
      // doc/ex1_hueckel.rst: N, C2, C3 (C4, C5 by symmetry), five decimals.
      {"pyrrole h 0.5 k 0.8", {1.46480, 1.11619, 1.15141, 1.15141, 1.11619}, 6e-6},
      // Streitwieser's h 1.5, k 0.8 and h 0.5, k 1.0: densities from an
      // independent double-precision Jacobi diagonalisation (a Python
      // script, which reproduces the two published sets here to every
      // digit printed); pyridine's N 1.195, C2 0.923, C3 1.004, C4 0.950
      // are the textbook figures.
      {"pyrrole Streitwieser", {1.7196453, 1.0346177, 1.1055596, 1.1055596, 1.0346177}, 3e-6},
      {"pyridine Streitwieser", {1.1952060, 0.9229539, 1.0044868, 0.9499127, 1.0044868, 0.9229539}, 3e-6},
      // blinkletter/SHMOT Polar_Atoms_HMOT.ipynb: acrolein C1=C2-C3=O with
      // h 0.1 on C3 and h 1.0 on O, two decimals.
      {"acrolein", {0.77, 1.03, 0.70, 1.51}, 5e-3},
  };
  for (std::size_t b = 0; b < 4; ++b) {
    SCOPED_TRACE(published[b].source);
    const auto& q = r[b]["charges"];
    ASSERT_EQ(q.size(), published[b].density.size());
    for (std::size_t i = 0; i < q.size(); ++i)
      EXPECT_NEAR(q[i].get<float>(), brought[b][i] - published[b].density[i], published[b].tolerance)
          << "centre " << i + 1;
  }
}

// --json through a link writes the file the link names, also one not there
// yet, and leaves the link; a device is written in place.
TEST(ExportCli, JsonThroughLinksAndDevices) {
  workdir w;
  w.write("ORBSET.DAT", deck_block("ETHYLENE", 2, {0, 0}, chain(2)));
  w.write("real.jsonl", "old\n");
  fs::create_symlink("real.jsonl", w.file("link.jsonl"));
  fs::create_symlink("new.jsonl", w.file("ahead.jsonl"));
  for (const auto& [link, file] : {std::pair{"link.jsonl", "real.jsonl"}, {"ahead.jsonl", "new.jsonl"}}) {
    SCOPED_TRACE(link);
    const ran r = export_in(w, {"--json", link});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(w.file(link)));
    EXPECT_EQ(w.read(file).find("{\"block\":1,\"title\":\"ETHYLENE\","), 0u) << w.read(file);
  }
  const ran null = export_in(w, {"--json", "/dev/null"});
  EXPECT_EQ(null.status, 0) << null.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A card the deck reader stops at, after some blocks: each block before it
// has its record, in deck order, then the stop's own record and message,
// whether the stop comes early or after more blocks than are read and
// solved at a time. The blocks' orders go round 2 to 6, so that blocks of
// one order are solved together across the deck's order.
TEST(ExportCli, DeckStopFollowsTheBlocksBeforeIt) {
  for (const int before : {3, 300}) {
    SCOPED_TRACE(std::to_string(before) + " blocks before the stop");
    workdir w;
    std::string deck;
    for (int b = 0; b < before; ++b) {
      const int n = 2 + b % 5;
      std::string title = "B";
      title += std::to_string(b + 1);
      deck += deck_block(title, n, std::vector<double>(static_cast<std::size_t>(n), 0.0), b % 2 && n > 2 ? ring(n) : chain(n));
    }
    deck += "BROKEN\n  A  2\n";  // an order card that is no number
    w.write("ORBSET.DAT", deck);
    const ran ex = export_in(w, {"--json", "out.jsonl"});
    EXPECT_EQ(ex.status, 2);
    EXPECT_NE(ex.err.find("ORBSET.DAT"), std::string::npos) << ex.err;
    const auto r = json_lines(orbset::test::read_file(w.path() / "out.jsonl"));
    ASSERT_EQ(r.size(), static_cast<std::size_t>(before) + 1);
    for (int b = 0; b < before; ++b) {
      EXPECT_EQ(r[static_cast<std::size_t>(b)]["block"], b + 1);
      std::string title = "B";
      title += std::to_string(b + 1);
      EXPECT_EQ(r[static_cast<std::size_t>(b)]["title"], title);
      EXPECT_EQ(r[static_cast<std::size_t>(b)]["end"], "normal");
    }
    EXPECT_EQ(r.back()["block"], before + 1);
    EXPECT_EQ(r.back()["end"], "error");
    EXPECT_EQ(r.back()["line"], static_cast<int>(std::count(deck.begin(), deck.end(), '\n')));
  }
}

TEST(ExportCli, CommandLineAndFileErrors) {
  workdir w;
  w.write("ORBSET.DAT", deck_block("ETHYLENE", 2, {0, 0}, chain(2)));
  w.write("a-file", "");
  w.write("bad.map", "{\"name\": \"x\"}\nnot json\n");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* err;  // a part of standard error; empty: nothing written there
    const char* out;  // how standard output begins; empty: nothing written there
  } cases[] = {
      {{"--help"}, 0, "", "Usage: orbset-export [OPTION]... [DECK]"},
      {{"--version"}, 0, "", "orbset-export "},
      {{"--json", "-"}, 0, "", "{\"block\":1,\"title\":\"ETHYLENE\","},
      {{"-J", "-"}, 0, "", "{\"block\":1,\"title\":\"ETHYLENE\","},
      {{"--bogus"}, 2, "orbset-export: unrecognized option '--bogus'\nTry 'orbset-export --help'", ""},
      // -j is the number of threads where a companion takes one; the JSON
      // file is -J.
      {{"-j", "out.jsonl"}, 2, "orbset-export: invalid option -- 'j'\n", ""},
      {{"--json"}, 2, "option '--json' requires an argument", ""},
      {{"ORBSET.DAT", "other.dat"}, 2, "more than one deck given: 'other.dat'", ""},
      {{"missing.dat"}, 2, "orbset-export: missing.dat: error: File 'missing.dat' does not exist", ""},
      {{"--map", "missing.map"}, 2, "missing.map: error: cannot open the map", ""},
      // The map is read in step with the deck: its broken line after the
      // last block's is found once that block has gone to standard output.
      {{"--map", "bad.map"}, 2, "bad.map:2: error: not a JSON object on one line", "{\"block\":1,"},
      {{"--json", "no-such-dir/out.jsonl"}, 2, "no-such-dir/out.jsonl: error: cannot create the file", ""},
      // The picture directory is a file: nothing is written, not even the
      // JSON file that was begun first.
      {{"--json", "out.jsonl", "--svg", "a-file"}, 2, "a-file: error: cannot create the directory", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const ran r = export_in(w, c.args);
    EXPECT_EQ(r.status, c.status);
    if (*c.err) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
    if (*c.out) {
      EXPECT_EQ(r.out.find(c.out), 0u) << r.out;
    } else {
      EXPECT_EQ(r.out, "");
    }
  }
  // No output file and no temporary file was left behind by any of them.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(w.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"ORBSET.DAT", "a-file", "bad.map"}));
}

}  // namespace
