// orbset-export's pictures read back as SVG text: every electron visible
// where levels nearly coincide, labels clear of one another and of the
// bonds, a long SMILES kept from widening the canvas, the axis fitted to
// the levels, no charge printed that is zero, two-electron centres told
// from one-electron ones, names that sort in block order past 999, and a
// large system's window of levels with the density of all of them.

// GCC 12 warns, wrongly, that std::regex's compiler moves a std::function
// it has not initialised (-Wmaybe-uninitialized inside <bits/std_function.h>)
// once the sanitizers' instrumentation changes the inlining; the warning
// is about the library's code, never this file's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "derive_general.hpp"
#include "export_support.hpp"
#include "orbset/general.hpp"
#include "picture.hpp"
#include "picture_files.hpp"
#include "svg.hpp"

namespace {

namespace fs = std::filesystem;
using namespace orbset::exporter;
using orbset::test::ran;
using orbset::test::run_in;
using orbset::test::workdir;

// The advance widths of a TrueType font, read from its own tables (cmap
// and hmtx), in em, for the characters of the Basic Multilingual Plane; an
// empty map when the file cannot be read.
std::map<char32_t, double> advances_of(const std::string& path) {
  std::map<char32_t, double> out;
  std::ifstream f(path, std::ios::binary);
  const std::string d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto u16 = [&](std::size_t at) -> unsigned {
    return at + 2 <= d.size() ? (static_cast<unsigned char>(d[at]) << 8) | static_cast<unsigned char>(d[at + 1]) : 0;
  };
  auto u32 = [&](std::size_t at) -> std::size_t { return (std::size_t{u16(at)} << 16) | u16(at + 2); };
  if (d.size() < 12) return out;
  std::map<std::string, std::size_t> table;
  for (unsigned i = 0; i < u16(4); ++i) table[d.substr(12 + 16 * i, 4)] = u32(12 + 16 * i + 8);
  if (!table.count("head") || !table.count("hhea") || !table.count("hmtx") || !table.count("cmap")) return out;
  const double em = u16(table["head"] + 18);
  const unsigned metrics = u16(table["hhea"] + 34);
  const std::size_t cmap = table["cmap"];
  for (unsigned i = 0; i < u16(cmap + 2); ++i) {
    const std::size_t sub = cmap + u32(cmap + 4 + 8 * i + 4);
    if (u16(sub) != 4) continue;  // segments of 16-bit codes
    const unsigned segments = u16(sub + 6) / 2;
    const std::size_t ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                      offsets = deltas + 2 * segments;
    for (unsigned k = 0; k < segments; ++k)
      for (unsigned c = u16(starts + 2 * k); c <= u16(ends + 2 * k) && c != 0xFFFF; ++c) {
        unsigned glyph = u16(offsets + 2 * k);
        if (glyph != 0) glyph = u16(offsets + 2 * k + glyph + 2 * (c - u16(starts + 2 * k)));
        else glyph = c;
        if (glyph != 0 || u16(offsets + 2 * k) == 0) glyph = (glyph + u16(deltas + 2 * k)) & 0xFFFF;
        out[c] = u16(table["hmtx"] + 4 * std::min(glyph, metrics - 1)) / em;
      }
    break;
  }
  return out;
}

// The fonts a reader's renderer takes for the pictures' first choice.
const std::map<char32_t, double>& sans(bool bold) {
  static const std::map<char32_t, double> book = advances_of("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                                          heavy = advances_of("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  return bold ? heavy : book;
}

struct svg_text {
  std::string cls, anchor, s;
  double x, y, font;
  bool bold;
  // Its box as a reader sees it: as wide as DejaVu Sans sets it (by the
  // font's own metrics where the font is installed; else 0.64 of the font
  // size a character, bold a tenth more), from 0.72 em above the baseline
  // to 0.2 below.
  double x0() const {
    const double w = width();
    return anchor == "start" ? x : anchor == "middle" ? x - w / 2 : x - w;
  }
  double width() const {
    const auto& metrics = sans(bold);
    double em = 0;
    for (std::size_t i = 0; i < s.size();) {
      // One UTF-8 sequence.
      const auto lead = static_cast<unsigned char>(s[i]);
      const int len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      char32_t c = len == 1 ? lead : lead & (0x7F >> len);
      for (int k = 1; k < len && i + static_cast<std::size_t>(k) < s.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
      i += static_cast<std::size_t>(len);
      const auto it = metrics.find(c);
      em += it != metrics.end() ? it->second : 0.64 * (bold ? 1.1 : 1.0);
    }
    return em * font;
  }
  double y0() const { return y - 0.72 * font; }
  double y1() const { return y + 0.2 * font; }
};

std::vector<svg_text> texts(const std::string& svg) {
  static const std::regex re(
      R"re(<text class="([^"]*)" x="([^"]*)" y="([^"]*)" font-size="([^"]*)" text-anchor="([^"]*)"([^>]*)>([^<]*)</text>)re");
  std::vector<svg_text> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    if (m[6].str().find("transform") != std::string::npos) continue;  // the rotated axis title
    std::string s = m[7];
    for (const auto& [entity, ch] : std::map<std::string, std::string>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
      for (std::size_t at = s.find(entity); at != std::string::npos; at = s.find(entity, at + 1)) s.replace(at, entity.size(), ch);
    out.push_back({m[1], m[5], s, std::stod(m[2]), std::stod(m[3]), std::stod(m[4]),
                   m[6].str().find("bold") != std::string::npos});
  }
  return out;
}

struct segment {
  double x1, y1, x2, y2;
};

// Lines of one class, with their ends.
std::vector<segment> lines_of(const std::string& svg, const std::string& cls) {
  static const std::regex line(R"re(<line [^>]*>)re");
  static const std::regex x1(R"re( x1="([^"]*)")re"), y1(R"re( y1="([^"]*)")re"), x2(R"re( x2="([^"]*)")re"),
      y2(R"re( y2="([^"]*)")re");
  std::vector<segment> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it) {
    const std::string e = it->str();
    if (e.find("class=\"" + cls + "\"") == std::string::npos) continue;
    auto value = [&](const std::regex& re) {
      std::smatch m;
      return std::regex_search(e, m, re) ? std::stod(m[1]) : NAN;
    };
    out.push_back({value(x1), value(y1), value(x2), value(y2)});
  }
  return out;
}

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Whether a segment passes through a text's box, by sampling it finely
// (independent of the clipping the drawing uses).
bool crosses(const svg_text& t, const segment& s) {
  for (int k = 0; k <= 400; ++k) {
    const double u = k / 400.0, x = s.x1 + u * (s.x2 - s.x1), y = s.y1 + u * (s.y2 - s.y1);
    if (x > t.x0() && x < t.x0() + t.width() && y > t.y0() && y < t.y1()) return true;
  }
  return false;
}

// A line of 300 characters: a long alkyl chain on one double bond, whose
// picture is of ethylene.
std::string long_smiles() { return std::string(297, 'C') + "C=C"; }

// The structures exported once, with pictures, for the tests below.
class ExportPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new workdir;
    dir_->write("m.smi",
                "O=Cc1ccccc1 benzaldehyde\nc1ccccc1 benzene\nc1ccc2ccccc2c1 naphthalene\nc1cc[nH]c1 pyrrole\n"
                "c1ccncc1 pyridine\n" +
                    long_smiles() + " long\nO=[N+]([O-])c1ccc(cc1)N(C)C nitroaniline\n"
                                    "Oc1ccc2ccccc2c1 2-naphthol\nc1ccc2c(c1)ccc1ccccc12 phenanthrene\n");
    out_ = new ran(run_in(dir_->path(), {ORBSET_EXPORT_EXE, "--svg", "pictures", "--json", "with.jsonl", "m.smi"}));
  }
  static void TearDownTestSuite() {
    delete out_;
    delete dir_;
  }
  static std::string picture(const std::string& name) { return dir_->read("pictures/" + name); }

  static workdir* dir_;
  static ran* out_;
};
workdir* ExportPictures::dir_ = nullptr;
ran* ExportPictures::out_ = nullptr;

TEST_F(ExportPictures, StructureFilesGetPicturesAndTheSameRecords) {
  ASSERT_EQ(out_->status, 0) << out_->err;
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_->path() / "pictures")) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"001-benzaldehyde.svg", "002-benzene.svg", "003-naphthalene.svg",
                                          "004-pyrrole.svg", "005-pyridine.svg", "006-long.svg",
                                          "007-nitroaniline.svg", "008-2-naphthol.svg", "009-phenanthrene.svg"}));
  // The depiction the pictures need changes nothing in the records.
  const ran plain = run_in(dir_->path(), {ORBSET_EXPORT_EXE, "--json", "without.jsonl", "m.smi"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(dir_->read("with.jsonl"), dir_->read("without.jsonl"));
}

// Benzaldehyde's levels at -1 and -0.993 are closer than a line's width on
// the axis: both are drawn, side by side, with all 8 electrons apart.
TEST_F(ExportPictures, NearlyDegenerateLevelsDrawnApart) {
  const std::string svg = picture("001-benzaldehyde.svg");
  const auto levels = lines_of(svg, "level");
  ASSERT_EQ(levels.size(), 8u);
  for (std::size_t a = 0; a < levels.size(); ++a)
    for (std::size_t b = 0; b < a; ++b) {
      const bool same_height = std::fabs(levels[a].y1 - levels[b].y1) < 6;
      const bool side_by_side = levels[a].x1 >= levels[b].x2 || levels[b].x1 >= levels[a].x2;
      EXPECT_TRUE(!same_height || side_by_side) << "levels " << a << " and " << b << " drawn over each other";
    }
  // Each electron an arrow at (x, y of its middle); two closer than an
  // arrow's width and height are drawn over each other.
  static const std::regex arrow(R"re(class="electron" d="M([-\d.]+) ([-\d.]+) V([-\d.]+))re");
  std::vector<std::pair<double, double>> at;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), arrow); it != std::sregex_iterator(); ++it)
    at.emplace_back(std::stod((*it)[1]), (std::stod((*it)[2]) + std::stod((*it)[3])) / 2);
  ASSERT_EQ(at.size(), 8u);
  for (std::size_t a = 0; a < at.size(); ++a)
    for (std::size_t b = 0; b < a; ++b)
      EXPECT_FALSE(std::fabs(at[a].first - at[b].first) < 7 && std::fabs(at[a].second - at[b].second) < 10)
          << "electrons " << a << " and " << b << " drawn over each other";
}

TEST_F(ExportPictures, LabelsClearOfEachOtherAndOfBonds) {
  for (const auto& e : fs::directory_iterator(dir_->path() / "pictures")) {
    SCOPED_TRACE(e.path().filename().string());
    const std::string svg = orbset::test::read_file(e.path());
    const auto t = texts(svg);
    const auto bonds = lines_of(svg, "bond");
    for (std::size_t a = 0; a < t.size(); ++a) {
      for (std::size_t b = 0; b < a; ++b) {
        const bool meet = t[a].x0() < t[b].x0() + t[b].width() && t[b].x0() < t[a].x0() + t[a].width() &&
                          t[a].y0() < t[b].y1() && t[b].y0() < t[a].y1();
        EXPECT_FALSE(meet) << "'" << t[a].s << "' overlaps '" << t[b].s << "'";
      }
      if (t[a].cls == "charge" || t[a].cls == "bond-order") {
        for (const segment& s : bonds) EXPECT_FALSE(crosses(t[a], s)) << "'" << t[a].s << "' lies on a bond";
      }
    }
  }
  // The crowded ones keep their numbers: every bond's order and every
  // non-zero charge of nitroaniline is written.
  const std::string nitro = picture("007-nitroaniline.svg");
  EXPECT_EQ(count(nitro, "class=\"bond-order\""), lines_of(nitro, "bond").size());
  EXPECT_EQ(nitro.find("left out"), std::string::npos);
}

// A 300-character SMILES wraps within the drawing's width, on at most
// three lines, instead of making the canvas 2,000 units wide.
TEST_F(ExportPictures, LongSmilesDoesNotWidenTheCanvas) {
  const std::string svg = picture("006-long.svg");
  static const std::regex size(R"re(<svg [^>]*width="(\d+)")re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, size));
  const double width = std::stod(m[1]);
  EXPECT_LE(width, 1000);
  int source_lines = 0;
  std::string shown;
  for (const auto& t : texts(svg)) {
    EXPECT_LE(t.x0() + t.width(), width) << t.s;
    if (t.cls == "source") ++source_lines, shown += t.s;
  }
  EXPECT_GE(source_lines, 2);
  EXPECT_LE(source_lines, 3);
  EXPECT_EQ(shown.rfind("long   CCCC", 0), 0u) << shown;
}

// The axis spans the levels: benzaldehyde's run from -2.195 to +2.126, so
// its ticks run from -2 to 2 (not -3 to 3).
TEST_F(ExportPictures, AxisFollowsTheLevels) {
  std::vector<double> ticks;
  for (const auto& t : texts(picture("001-benzaldehyde.svg")))
    if (t.cls == "tick") ticks.push_back(std::stod(t.s));
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(*std::min_element(ticks.begin(), ticks.end()), -2);
  EXPECT_EQ(*std::max_element(ticks.begin(), ticks.end()), 2);
}

// An alternant hydrocarbon's charges are all zero: none is printed (a note
// says so); a heteroatom's are.
TEST_F(ExportPictures, ZeroChargesAreNotPrinted) {
  for (const char* name : {"002-benzene.svg", "003-naphthalene.svg", "009-phenanthrene.svg"}) {
    const std::string svg = picture(name);
    EXPECT_EQ(count(svg, "class=\"charge\""), 0u) << name;
    EXPECT_EQ(svg.find("0.000<"), std::string::npos) << name;
    EXPECT_NE(svg.find("every net \xCF\x80 charge is 0.000"), std::string::npos) << name;
  }
  EXPECT_EQ(count(picture("005-pyridine.svg"), "class=\"charge\""), 6u);
}

// The N of pyrrole brings two electrons, the N of pyridine one: only the
// first is marked as a two-electron centre, with its lone pair.
TEST_F(ExportPictures, PyrroleNitrogenToldFromPyridineNitrogen) {
  const std::string pyrrole = picture("004-pyrrole.svg"), pyridine = picture("005-pyridine.svg");
  EXPECT_EQ(count(pyrrole, "class=\"centre two-electron\""), 1u);
  EXPECT_EQ(count(pyrrole, "class=\"lone-pair\""), 2u);
  EXPECT_EQ(count(pyridine, "class=\"centre two-electron\""), 0u);
  EXPECT_EQ(count(pyridine, "class=\"lone-pair\""), 0u);
  EXPECT_EQ(count(pyridine, "class=\"centre\""), 6u);
  // The OH of 2-naphthol is one too.
  EXPECT_EQ(count(picture("008-2-naphthol.svg"), "class=\"centre two-electron\""), 1u);
}

TEST(ExportPictureNames, SortInBlockOrderPastBlock999) {
  workdir w;
  {
    picture_files few((w.path() / "few").string());
    for (int b = 1; b <= 3; ++b) few.write(b, "ETHYLENE", "<svg/>");
    few.finish();
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(w.path() / "few")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"001-ethylene.svg", "002-ethylene.svg", "003-ethylene.svg"}));

  picture_files many((w.path() / "many").string());
  for (int b = 1; b <= 1001; ++b) {
    char title[16];
    std::snprintf(title, sizeof title, "B%d", b);
    many.write(b, title, std::to_string(b));
  }
  many.finish();
  names.clear();
  for (const auto& e : fs::directory_iterator(w.path() / "many")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());  // as ls and a shell's glob sort them
  ASSERT_EQ(names.size(), 1001u);
  for (int b = 1; b <= 1001; ++b) {
    char want[32];
    std::snprintf(want, sizeof want, "%04d-b%d.svg", b, b);
    ASSERT_EQ(names[static_cast<std::size_t>(b - 1)], want);
    ASSERT_EQ(orbset::test::read_file(w.path() / "many" / want), std::to_string(b));
  }
}

// A benzenoid flake of rows x cols centres, the honeycomb as a brick wall,
// with its coordinates.
struct flake {
  int n;
  std::vector<double> h;
  map_record map;
};

flake brick_wall(int rows, int cols) {
  flake f;
  f.n = rows * cols;
  f.h.assign(static_cast<std::size_t>(f.n) * static_cast<std::size_t>(f.n), 0.0);
  auto bond = [&](int i, int j) { f.h[static_cast<std::size_t>(i * f.n + j)] = f.h[static_cast<std::size_t>(j * f.n + i)] = 1; };
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const int c = i * cols + j;
      if (j + 1 < cols) bond(c, c + 1);
      if (i + 1 < rows && (i + j) % 2 == 0) bond(c, c + cols);
      map_centre m;
      m.element = "C";
      m.electrons = 1;
      m.reference = 1;
      // A honeycomb: a zigzag row, the vertical bonds 1.0 long.
      m.x = j * std::sqrt(3.0) / 2;
      m.y = -1.5 * i - (((i + j) % 2 == 0) ? 0.0 : 0.5);
      f.map.centres.push_back(m);
    }
  f.map.name = "flake";
  return f;
}

TEST(ExportPictureLarge, WindowOfLevelsAndDensityOfAll) {
  const flake f = brick_wall(12, 14);  // 168 centres
  const orbset::general_result r = orbset::solve_general(f.h, f.n, f.n);
  const derived_general d = derive(r, f.map.references());
  const picture p = picture_of(1, "FLAKE", r, d, f.map);
  const std::string svg = draw_picture(p);

  // The density strip counts every level once.
  static const std::regex bar(R"re(class="density" data-levels="(\d+)")re");
  int levels_counted = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator(); ++it)
    levels_counted += std::stoi((*it)[1]);
  EXPECT_EQ(levels_counted, f.n);
  EXPECT_EQ(count(svg, "class=\"window\""), 1u);

  // The window: a few levels around the frontier orbitals, the HOMO and
  // LUMO among them, each with the electrons the solver gave it.
  static const std::regex level(R"re(class="level" data-orbital="(\d+)")re");
  std::set<int> shown;
  int electrons = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), level); it != std::sregex_iterator(); ++it) {
    const int k = std::stoi((*it)[1]);
    shown.insert(k);
    electrons += r.occupation[static_cast<std::size_t>(k - 1)];
  }
  EXPECT_GE(shown.size(), 10u);
  EXPECT_LE(shown.size(), 40u);
  ASSERT_TRUE(d.homo && d.lumo);
  EXPECT_TRUE(shown.count(*d.homo) && shown.count(*d.lumo));
  EXPECT_EQ(static_cast<int>(count(svg, "class=\"electron\"")), electrons);
  EXPECT_NE(svg.find(std::to_string(shown.size()) + " of " + std::to_string(f.n) + " around the frontier orbitals"),
            std::string::npos);

  // Scaled to the molecule: bonds too short for numbers carry none, and
  // the canvas stays within a slide's width.
  EXPECT_EQ(count(svg, "class=\"bond-order\""), 0u);
  EXPECT_EQ(count(svg, "class=\"charge\""), 0u);
  EXPECT_GT(count(svg, "class=\"lobe\""), 0u);
  static const std::regex size(R"re(<svg [^>]*width="(\d+)")re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, size));
  EXPECT_LE(std::stod(m[1]), 1600);

  // A system of up to window_order centres shows all its levels.
  const flake small = brick_wall(4, 6);
  const orbset::general_result rs = orbset::solve_general(small.h, small.n, small.n);
  const std::string all = draw_picture(picture_of(2, "SMALL", rs, derive(rs, small.map.references()), small.map));
  EXPECT_EQ(count(all, "class=\"level\""), 24u);
  EXPECT_EQ(count(all, "class=\"window\""), 0u);
}

}  // namespace
