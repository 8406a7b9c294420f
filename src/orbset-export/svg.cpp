#include "svg.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "json.hpp"

namespace orbset::exporter {

namespace {

// Sizes in SVG user units (pixels at 1:1). Text is measured by the advance
// widths of DejaVu Sans, the first font the pictures name (Arial's are
// narrower); a text's box reaches 0.72 of the font size above its baseline
// and 0.2 below.
constexpr double ascent = 0.72, descent = 0.2;
constexpr double label_font = 11;
constexpr double label_step = 15;  // least distance between two label baselines
constexpr double level_width = 34;
constexpr double level_space = 8;
constexpr double plot_top = 70;
constexpr double title_y = 28, subtitle_y = 48;
constexpr double least_width = 560;     // the canvas is never narrower than this
constexpr double widest_heading = 1000; // a longer heading is cut short
constexpr int most_subtitle_lines = 3;
constexpr double widest_row = 1580;     // lobe panels wrap to a new row beyond this
constexpr double labelled_bond = 56;    // the shortest bond that has room for numbers beside it
const char* const positive_colour = "#d62728";
const char* const negative_colour = "#1f77b4";

std::string num(double x, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
  return buf;
}

// An energy for a picture: a value that prints as zero is shown without the
// minus sign the report would give it.
double shown(double e) { return std::fabs(e) < 5e-5 ? 0.0 : e; }

std::string signed_num(double x, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%+.*f", decimals, x);
  return buf;
}

// The advance widths of DejaVu Sans (Book) for the printable ASCII
// characters, space to tilde, in units of 1/2048 em, as its hmtx table
// gives them: a SMILES of capitals and bonds ("C=C", 0.70 and 0.84 em) runs
// far wider than one of aromatic atoms ("cc", 0.55 em).
constexpr std::uint16_t sans_advance[95] = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799,  690,  799,  1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186, 569,  1995, 1298, 1253,
    1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716};
// Any other character (π, ∝, ², accented letters of a title): 0.8 em,
// wider than most letters, so that such a text is rather over- than
// underestimated.
constexpr double other_advance = 0.8;

// The advance of the character starting at s[i], in em; i moves past it.
double advance(const std::string& s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i++]);
  if (c >= 0x20 && c < 0x7F) return sans_advance[c - 0x20] / 2048.0;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return other_advance;
}

double text_width(const std::string& s, double font) {
  double em = 0;
  for (std::size_t i = 0; i < s.size();) em += advance(s, i);
  return em * font;
}

// The bytes of the longest start of s, in whole characters, at most
// `width` wide at size `font`.
std::size_t fitting(const std::string& s, double width, double font) {
  double em = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t next = i;
    em += advance(s, next);
    if (em * font > width) break;
    i = next;
  }
  return i;
}

// The first `count` characters of s, never splitting a UTF-8 sequence.
std::string first_glyphs(const std::string& s, std::size_t count) {
  std::size_t n = 0, i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == count) break;
      ++n;
    }
  }
  return s.substr(0, i);
}

const std::string ellipsis = "\xE2\x80\xA6";

struct box {
  double x0, x1, y0, y1;
  bool meets(const box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

box text_box(double x, double y, const std::string& s, double font, const char* anchor) {
  const double w = text_width(s, font);
  const double x0 = anchor[0] == 's' ? x : anchor[0] == 'm' ? x - w / 2 : x - w;
  return {x0, x0 + w, y - ascent * font, y + descent * font};
}

// Whether the segment from (ax, ay) to (bx, by) passes through b
// (Liang-Barsky clipping).
bool crosses(const box& b, double ax, double ay, double bx, double by) {
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  auto clip = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  return clip(-dx, ax - b.x0) && clip(dx, b.x1 - ax) && clip(-dy, ay - b.y0) && clip(dy, b.y1 - ay) && t0 < t1;
}

// The drawing's elements, kept until the header's height is known and then
// written with every element below the header moved down by it: each
// element's markup holds a \x01 where a height goes (text passed through
// xml_text never holds one).
struct canvas {
  struct element {
    std::string markup;
    std::vector<double> ys;
  };
  std::vector<element> elements;
  double width = 0, height = 0;

  // Markup for x and y attributes: x written now, y marked for later.
  static std::string xy(const char* xname, double x, const char* yname) {
    return std::string(" ") + xname + "=\"" + num(x, 1) + "\" " + yname + "=\"\x01\"";
  }
  void add(std::string markup, std::vector<double> ys) { elements.push_back({std::move(markup), std::move(ys)}); }
  void text(double x, double y, const std::string& s, double font, const char* anchor = "start",
            const char* cls = "label", const std::string& extra = "") {
    add("<text class=\"" + std::string(cls) + "\"" + xy("x", x, "y") + " font-size=\"" + num(font, 0) +
            "\" text-anchor=\"" + anchor + "\"" + extra + ">" + xml_text(s) + "</text>\n",
        {y});
  }
  void line(double x1, double y1, double x2, double y2, const std::string& attrs) {
    add("<line" + xy("x1", x1, "y1") + xy("x2", x2, "y2") + " " + attrs + "/>\n", {y1, y2});
  }
  void circle(double cx, double cy, double r, const std::string& attrs) {
    add("<circle" + xy("cx", cx, "cy") + " r=\"" + num(r, 1) + "\" " + attrs + "/>\n", {cy});
  }
  void rect(double x, double y, double w, double h, const std::string& attrs) {
    add("<rect" + xy("x", x, "y") + " width=\"" + num(w, 1) + "\" height=\"" + num(h, 1) + "\" " + attrs + "/>\n", {y});
  }
  void fit(double x, double y) {
    width = std::max(width, x);
    height = std::max(height, y);
  }
  std::string write(double dy) const {
    std::string out;
    for (const element& e : elements) {
      std::size_t k = 0;
      for (const char ch : e.markup) {
        if (ch == '\x01')
          out += num(e.ys[k++] + dy, 1);
        else
          out += ch;
      }
    }
    return out;
  }
};

struct level_group {
  std::vector<int> orbitals;  // 0-based
  double energy = 0;          // the mean of the group's energies
  int electrons = 0;
  bool homo = false, lumo = false, somo = false;
};

std::vector<level_group> groups_of(const picture& p) {
  std::vector<level_group> out;
  for (const auto& level : p.levels) {
    level_group& g = out.emplace_back();
    double s = 0;
    for (int k : level) {
      g.orbitals.push_back(k);
      g.electrons += p.occupation[static_cast<std::size_t>(k)];
      s += p.energies[static_cast<std::size_t>(k)];
      g.homo = g.homo || p.homo == k;
      g.lumo = g.lumo || p.lumo == k;
      g.somo = g.somo || std::find(p.somo.begin(), p.somo.end(), k) != p.somo.end();
    }
    g.energy = s / static_cast<double>(g.orbitals.size());
  }
  return out;
}

// A tick step of 1, 2 or 5 times a power of ten giving a few ticks.
double tick_step(double range) {
  const double raw = range / 6;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double f : {1.0, 2.0, 5.0})
    if (f * p >= raw) return f * p;
  return 10 * p;
}

// Baselines for labels wanted at the given heights (increasing downwards),
// moved apart to at least label_step and kept within [lo, hi] when the
// range holds them all.
std::vector<double> spread_labels(const std::vector<double>& want, double lo, double hi) {
  const std::size_t m = want.size();
  std::vector<std::size_t> order(m);
  for (std::size_t i = 0; i < m; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return want[a] < want[b]; });
  std::vector<double> y(m);
  for (std::size_t r = 0; r < m; ++r) {
    double v = std::max(want[order[r]], lo);
    if (r > 0) v = std::max(v, y[order[r - 1]] + label_step);
    y[order[r]] = v;
  }
  for (std::size_t r = m; r-- > 0;) {
    double v = std::min(y[order[r]], hi);
    if (r + 1 < m) v = std::min(v, y[order[r + 1]] - label_step);
    y[order[r]] = v;
  }
  // When the range is too short for them all, the first pass's spacing wins.
  for (std::size_t r = 1; r < m; ++r) y[order[r]] = std::max(y[order[r]], y[order[r - 1]] + label_step);
  return y;
}

void electron(canvas& c, double x, double y, bool up, double half) {
  const double tip = up ? y - half : y + half, tail = up ? y + half : y - half, back = up ? 4 : -4;
  c.add("<path class=\"electron\" d=\"M" + num(x, 1) + " \x01 V\x01 M" + num(x - 3.5, 1) + " \x01 L" + num(x, 1) +
            " \x01 L" + num(x + 3.5, 1) + " \x01\" stroke=\"#222\" stroke-width=\"1.6\" fill=\"none\"/>\n",
        {tail, tip, tip + back, tip, tip + back});
}

// Axis ticks at the multiples of step within [lo, hi] at x, labels at the
// left.
void ticks(canvas& c, double x, double lo, double hi, double step, const std::function<double(double)>& y_of) {
  const int decimals = step >= 1 ? 0 : (step >= 0.1 ? 1 : 2);
  for (double t = std::ceil(lo / step - 1e-9) * step; t <= hi + step * 1e-9; t += step) {
    const double y = y_of(t);
    c.line(x - 4, y, x, y, "stroke=\"#444\" stroke-width=\"1\"");
    const double tick = std::fabs(t) < step / 2 ? 0.0 : t;
    c.text(x - 7, y + 4, num(tick, decimals), 10, "end", "tick");
  }
}

// The axis for levels from lo to hi: the range of the levels with a little
// room at either end (a lone level gets half a unit each side); returns the
// tick step.
double axis_range(double& lo, double& hi) {
  if (hi - lo < 0.2) {
    const double mid = (hi + lo) / 2;
    lo = mid - 0.5;
    hi = mid + 0.5;
  } else {
    const double room = 0.05 * (hi - lo);
    lo -= room;
    hi += room;
  }
  return tick_step(hi - lo);
}

struct diagram {
  double right = 0, bottom = 0;
  std::vector<std::string> notes;
};

// The level diagram, from the top at plot_top.
diagram draw_levels(canvas& c, const picture& p) {
  diagram out;
  const auto all = groups_of(p);
  // The groups shown: all of them, or beyond window_order centres a window
  // of levels around the frontier orbitals.
  std::size_t first = 0, last = all.size();  // [first, last)
  const bool windowed = p.n > window_order;
  if (windowed) {
    std::size_t below = all.size(), above = 0;
    for (std::size_t g = 0; g < all.size(); ++g)
      if (all[g].homo || all[g].lumo || all[g].somo) {
        below = std::min(below, g);
        above = std::max(above, g);
      }
    if (below == all.size()) below = above = 0;  // no electrons: the lowest levels
    constexpr std::size_t reach = 7;
    first = below > reach ? below - reach : 0;
    last = std::min(all.size(), above + reach + 1);
  }
  const std::vector<level_group> groups(all.begin() + static_cast<std::ptrdiff_t>(first),
                                        all.begin() + static_cast<std::ptrdiff_t>(last));
  double lo = groups.front().energy, hi = groups.back().energy;
  const double step = axis_range(lo, hi);

  // Tall enough that neighbouring levels stand an electron pair's height
  // apart where that fits a page, and that every energy label has its row.
  // Levels closer than a fiftieth of the range share a row below.
  double closest = hi - lo;
  for (std::size_t g = 1; g < groups.size(); ++g)
    if (const double d = groups[g].energy - groups[g - 1].energy; d >= 0.02 * (hi - lo)) closest = std::min(closest, d);
  const double plot_h = std::max({windowed ? 480.0 : 320.0, label_step * static_cast<double>(groups.size() + 2),
                                  std::min(900.0, 24 * (hi - lo) / closest)});
  const double bottom = plot_top + plot_h;
  auto y_of = [&](double e) { return bottom - (e - lo) / (hi - lo) * plot_h; };

  // Levels closer than an electron pair's height share a row, side by side,
  // so that no level or electron is drawn over another.
  constexpr double row_gap = 14;
  std::vector<std::vector<std::size_t>> rows;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (rows.empty() || y_of(groups[rows.back().front()].energy) - y_of(groups[g].energy) > row_gap)
      rows.emplace_back();
    rows.back().push_back(g);
  }
  double row_distance = plot_h;
  for (std::size_t r = 1; r < rows.size(); ++r)
    row_distance = std::min(row_distance, y_of(groups[rows[r - 1].back()].energy) - y_of(groups[rows[r].front()].energy));
  const double half_arrow = std::clamp(0.42 * row_distance, 5.0, 9.0);
  auto group_width = [](const level_group& g) {
    return static_cast<double>(g.orbitals.size()) * (level_width + level_space) - level_space;
  };
  double column = level_width;
  for (const auto& row : rows) {
    double w = 0;
    for (std::size_t g : row) w += group_width(groups[g]) + (w > 0 ? 2 * level_space : 0);
    column = std::max(column, w);
  }

  // With a window, the density of every level in a strip at the left, the
  // window marked on it.
  double x_shift = 0;
  if (windowed) {
    double dlo = all.front().energy, dhi = all.back().energy;
    const double dstep = axis_range(dlo, dhi);
    auto dy_of = [&](double e) { return bottom - (e - dlo) / (dhi - dlo) * plot_h; };
    constexpr double strip_axis = 62, strip_bar = 56;
    c.line(strip_axis, plot_top - 6, strip_axis, bottom + 6, "stroke=\"#444\" stroke-width=\"1\"");
    ticks(c, strip_axis, dlo, dhi, dstep, dy_of);
    const int bins = static_cast<int>(std::clamp(plot_h / 5, 20.0, 160.0));
    std::vector<int> count(static_cast<std::size_t>(bins), 0);
    for (double e : p.energies) {
      const int b = static_cast<int>((e - dlo) / (dhi - dlo) * bins);
      ++count[static_cast<std::size_t>(std::clamp(b, 0, bins - 1))];
    }
    const int most = *std::max_element(count.begin(), count.end());
    const double bin_h = plot_h / bins;
    for (int b = 0; b < bins; ++b) {
      const int n = count[static_cast<std::size_t>(b)];
      if (n == 0) continue;
      c.rect(strip_axis + 1, bottom - (b + 1) * bin_h, strip_bar * n / most, bin_h,
             "class=\"density\" data-levels=\"" + std::to_string(n) + "\" fill=\"#7f7f7f\"");
    }
    const double wy0 = dy_of(hi), wy1 = dy_of(lo);
    c.rect(strip_axis + 1, wy0, strip_bar + 4, wy1 - wy0,
           "class=\"window\" fill=\"#ff7f0e\" fill-opacity=\"0.18\" stroke=\"#ff7f0e\"");
    x_shift = strip_axis + strip_bar + 40;
    c.line(strip_axis + strip_bar + 5, wy0, x_shift + 72, plot_top, "stroke=\"#ff7f0e\" stroke-width=\"0.8\" stroke-dasharray=\"3,3\"");
    c.line(strip_axis + strip_bar + 5, wy1, x_shift + 72, bottom, "stroke=\"#ff7f0e\" stroke-width=\"0.8\" stroke-dasharray=\"3,3\"");
    c.text(strip_axis - 30, bottom + 34, "density of all " + std::to_string(p.n) + " levels", 10, "start", "tick");
    std::size_t below = 0, above = 0;
    int below_electrons = 0;
    for (std::size_t g = 0; g < first; ++g) {
      below += all[g].orbitals.size();
      below_electrons += all[g].electrons;
    }
    for (std::size_t g = last; g < all.size(); ++g) above += all[g].orbitals.size();
    out.notes.push_back("levels shown: " + std::to_string(p.n - static_cast<int>(below + above)) + " of " +
                        std::to_string(p.n) + " around the frontier orbitals (the orange window); " +
                        std::to_string(below) + " below holding " + std::to_string(below_electrons) +
                        " electrons, " + std::to_string(above) + " above");
  }
  const double axis_x = x_shift + 72, gap_x = x_shift + 88, levels_x = x_shift + 186;

  // Axis, ticks and the axis title.
  c.line(axis_x, plot_top - 6, axis_x, bottom + 6, "stroke=\"#444\" stroke-width=\"1\"");
  ticks(c, axis_x, lo, hi, step, y_of);
  const double mid_y = (plot_top + bottom) / 2;
  c.add("<text class=\"axis\" x=\"18\" y=\"\x01\" font-size=\"11\" text-anchor=\"middle\" transform=\"rotate(-90 18 \x01)\">"
        "energy \xE2\x88\x92 \xCE\xB1 (units of |\xCE\xB2|)</text>\n",
        {mid_y, mid_y});

  // Level marks, electrons, and the energy of each level at the right.
  const double energy_x = levels_x + column + 18;
  std::vector<double> want;
  for (const auto& g : groups) want.push_back(y_of(g.energy) + 4);
  const auto label_y = spread_labels(want, plot_top, bottom + 4);
  double right = energy_x;
  for (const auto& row : rows) {
    double row_w = 0;
    for (std::size_t g : row) row_w += group_width(groups[g]) + (row_w > 0 ? 2 * level_space : 0);
    double x0 = levels_x + (column - row_w) / 2;
    for (std::size_t gi : row) {
      const auto& g = groups[gi];
      const double y = y_of(g.energy), gw = group_width(g);
      const bool frontier = g.homo || g.lumo;
      // Electrons drawn as a level would hold them by Hund's rule: one in
      // each orbital of the level first, then the second of each pair.
      const int m = static_cast<int>(g.orbitals.size());
      for (int i = 0; i < m; ++i) {
        const int k = g.orbitals[static_cast<std::size_t>(i)];
        const double x = x0 + i * (level_width + level_space);
        c.add("<line class=\"level\" data-orbital=\"" + std::to_string(k + 1) + "\"" + canvas::xy("x1", x, "y1") +
                  canvas::xy("x2", x + level_width, "y2") + " stroke=\"" + (frontier ? "#000" : "#333") +
                  "\" stroke-width=\"" + (frontier ? "3" : "2") + "\"/>\n",
              {y, y});
        const int here = (g.electrons > i ? 1 : 0) + (g.electrons > m + i ? 1 : 0);
        if (here >= 1) electron(c, x + level_width * (here == 2 ? 0.33 : 0.5), y, true, half_arrow);
        if (here == 2) electron(c, x + level_width * 0.67, y, false, half_arrow);
      }
      const double ly = label_y[gi];
      if (std::fabs(ly - 4 - y) > 0.5)
        c.line(x0 + gw + 2, y, energy_x - 3, ly - 4, "stroke=\"#999\" stroke-width=\"0.6\" stroke-dasharray=\"2,2\"");
      std::string s = num(shown(g.energy), 4);
      if (m > 1) s += "  (\xC3\x97" + std::to_string(m) + ")";
      c.text(energy_x, ly, s, label_font, "start", "energy");
      c.fit(energy_x + text_width(s, label_font), ly + 4);
      right = std::max(right, energy_x + text_width(s, label_font));
      x0 += gw + 2 * level_space;
    }
  }

  // HOMO, LUMO and SOMO named at the left of their levels.
  std::vector<std::pair<std::string, double>> names;
  for (const auto& g : groups) {
    std::string l = g.homo ? "HOMO" : g.lumo ? "LUMO" : "";
    if (g.somo) l += l.empty() ? "SOMO" : "/SOMO";
    if (!l.empty()) names.emplace_back(l, y_of(g.energy));
  }
  std::vector<double> nwant;
  for (const auto& [l, y] : names) nwant.push_back(y + 4);
  const auto ny = spread_labels(nwant, plot_top, bottom + 4);
  for (std::size_t i = 0; i < names.size(); ++i)
    c.text(levels_x - 8, ny[i], names[i].first, 10, "end", "frontier", " font-weight=\"bold\"");

  // The gap, as a double arrow between the HOMO and the LUMO.
  if (p.gap && p.homo && p.lumo) {
    const double y1 = y_of(p.energies[static_cast<std::size_t>(*p.homo)]);
    const double y2 = y_of(p.energies[static_cast<std::size_t>(*p.lumo)]);
    c.line(gap_x, y1, gap_x, y2,
           "class=\"gap\" stroke=\"#2ca02c\" stroke-width=\"1.5\" marker-start=\"url(#tip)\" marker-end=\"url(#tip)\"");
    c.line(gap_x - 5, y1, gap_x + 5, y1, "stroke=\"#2ca02c\" stroke-width=\"1\"");
    c.line(gap_x - 5, y2, gap_x + 5, y2, "stroke=\"#2ca02c\" stroke-width=\"1\"");
  }
  out.right = right;
  out.bottom = bottom + (windowed ? 40 : 0);
  return out;
}

// What the picture shows, in words, from baseline y down.
void draw_notes(canvas& c, const picture& p, std::vector<std::string> notes, double y) {
  notes.insert(notes.begin(), std::to_string(p.n) + (p.n == 1 ? " centre, " : " centres, ") + std::to_string(p.ne) +
                                  (p.ne == 1 ? " electron" : " electrons") + "; total energy " +
                                  num(p.total_energy, 4) + " |\xCE\xB2|");
  if (p.gap)
    notes.insert(notes.begin() + 1, "HOMO\xE2\x80\x93LUMO gap (green) " + num(*p.gap, 4) + " |\xCE\xB2|");
  else
    notes.insert(notes.begin() + 1, !p.homo ? "no electrons: no HOMO, no gap" : "no empty orbital: no LUMO, no gap");
  if (p.open_shell_degenerate)
    notes.push_back("a degenerate level is partly filled: its electrons are drawn by Hund's rule");
  for (const auto& s : notes) {
    c.text(16, y, s, label_font, "start", "note");
    c.fit(16 + text_width(s, label_font), y + 4);
    y += label_step + 2;
  }
}

// The molecule scaled to the panel: a typical bond 80 units long for a
// small molecule, shorter for a large one so that the panel stays within
// about 600 by 520 units, never shorter than 12.
struct molecule_view {
  std::vector<double> x, y;  // inside the panel
  double w = 0, h = 0, bond = 0, margin = 0;
  bool labels = false;  // numbers beside atoms and bonds fit
};

// For lobes (no numbers beside them), the panel at most `wide` units wide
// and a margin that holds the largest lobe.
molecule_view layout(const picture& p, std::optional<double> lobes = std::nullopt) {
  molecule_view v;
  std::vector<double> lengths;
  for (const auto& b : p.bonds) {
    const auto& a = p.centres[static_cast<std::size_t>(b.i)];
    const auto& c = p.centres[static_cast<std::size_t>(b.j)];
    lengths.push_back(std::hypot(*a.x - *c.x, *a.y - *c.y));
  }
  std::sort(lengths.begin(), lengths.end());
  double typical = lengths.empty() ? 1.5 : lengths[lengths.size() / 2];
  if (!(typical > 1e-6)) typical = 1.5;
  double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
  for (const auto& c : p.centres) {
    minx = std::min(minx, *c.x);
    maxx = std::max(maxx, *c.x);
    miny = std::min(miny, *c.y);
    maxy = std::max(maxy, *c.y);
  }
  const double across = (maxx - minx) / typical, down = (maxy - miny) / typical;
  v.bond = std::clamp(std::min(600 / std::max(across, 1e-9), 520 / std::max(down, 1e-9)), 12.0, 80.0);
  v.labels = v.bond >= labelled_bond;
  v.margin = v.labels ? 52 : std::max(14.0, 0.6 * v.bond);
  if (lobes) {
    // width = across * bond + 2 * (0.45 * bond + 10)
    v.bond = std::clamp(std::min(v.bond, (*lobes - 20) / (across + 0.9)), 12.0, 80.0);
    v.labels = v.bond >= labelled_bond;
    v.margin = 0.45 * v.bond + 10;
  }
  const double scale = v.bond / typical;
  for (const auto& c : p.centres) {
    v.x.push_back(v.margin + (*c.x - minx) * scale);
    v.y.push_back(v.margin + (maxy - *c.y) * scale);  // the map's y points up
  }
  v.w = std::max(200.0, (maxx - minx) * scale + 2 * v.margin);
  v.h = (maxy - miny) * scale + 2 * v.margin;
  return v;
}

// Whether the layout can be drawn: coordinates so far apart (or so close)
// that the scaled picture leaves the finite numbers give a width of inf or
// nan, which no renderer accepts.
bool drawable(const molecule_view& v) {
  auto finite = [](const std::vector<double>& xs) {
    return std::all_of(xs.begin(), xs.end(), [](double x) { return std::isfinite(x); });
  };
  return std::isfinite(v.w) && std::isfinite(v.h) && finite(v.x) && finite(v.y);
}

constexpr double heading_room = 22;

// The width of a panel w wide with the heading: widened to hold it.
double panel_width(double w, const std::string& heading) {
  return std::max(w, 14 + 1.15 * text_width(heading, label_font));
}

// A panel's border and heading; returns the panel's width, the border
// widened to hold the heading.
double frame(canvas& c, double ox, double oy, double w, double h, const std::string& heading) {
  w = panel_width(w, heading);
  c.rect(ox, oy, w, h, "fill=\"none\" stroke=\"#ccc\"");
  c.text(ox + 6, oy + 16, heading, label_font, "start", "heading", " font-weight=\"bold\"");
  c.fit(ox + w, oy + h);
  return w;
}

// The bonds as lines of class cls ("bond" where they stand for the bonds
// with their orders, "skeleton" under lobes).
void skeleton(canvas& c, const picture& p, const molecule_view& v, double ox, double oy, bool widths, const char* cls) {
  for (const auto& b : p.bonds) {
    const auto i = static_cast<std::size_t>(b.i), j = static_cast<std::size_t>(b.j);
    // Without room for numbers, a bond's width tells its order.
    const double w = widths ? std::clamp(0.6 + 3.4 * std::fabs(b.order), 0.6, 4.0) : std::min(2.0, 0.1 * v.bond);
    c.line(ox + v.x[i], oy + v.y[i], ox + v.x[j], oy + v.y[j],
           std::string("class=\"") + cls + "\" stroke=\"#555\" stroke-width=\"" +
               num(w, 1) + "\"");
  }
}

// The radius of a centre's circle.
double centre_radius(const molecule_view& v) { return v.labels ? 9 : std::max(3.0, 0.3 * v.bond); }

// The direction (an angle on the screen) of the widest opening between the
// bonds of centre i, on the outer side of the molecule where openings are
// alike; below the centre when nothing decides.
double opening(const std::vector<double>& bond_angles, double out_angle, bool at_middle, double along = 0) {
  double best = M_PI / 2, best_score = -1e9;
  for (int t = 0; t < 24; ++t) {
    const double a = -M_PI + 2 * M_PI * t / 24 + along;
    double clearance = M_PI;
    for (double ba : bond_angles) clearance = std::min(clearance, std::fabs(std::remainder(a - ba, 2 * M_PI)));
    const double score = clearance + (at_middle ? 0.0 : 0.3 * std::cos(a - out_angle));
    if (score > best_score + 1e-9) best_score = score, best = a;
  }
  return best;
}

// Where the bonds of each centre leave it, as angles on the screen.
std::vector<std::vector<double>> bond_angles_of(const picture& p, const molecule_view& v) {
  std::vector<std::vector<double>> out(v.x.size());
  for (const auto& b : p.bonds) {
    const auto i = static_cast<std::size_t>(b.i), j = static_cast<std::size_t>(b.j);
    out[i].push_back(std::atan2(v.y[j] - v.y[i], v.x[j] - v.x[i]));
    out[j].push_back(std::atan2(v.y[i] - v.y[j], v.x[i] - v.x[j]));
  }
  return out;
}

// Centres as circles with their element; a carbon in a large molecule is
// the skeleton's corner alone. A centre that brings two electrons (the N of
// pyrrole, the O of furan) is filled yellow and carries its lone pair as
// two dots in the widest opening between its bonds, so that it is told from
// a one-electron centre of the same element (the N of pyridine).
void centres(canvas& c, const picture& p, const molecule_view& v, double ox, double oy, std::vector<box>& taken) {
  const double r = centre_radius(v);
  const double font = v.labels ? 10 : std::max(6.0, 0.4 * v.bond);
  const std::size_t n = v.x.size();
  double cx = 0, cy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    cx += v.x[i] / static_cast<double>(n);
    cy += v.y[i] / static_cast<double>(n);
  }
  const auto angles = bond_angles_of(p, v);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& ce = p.centres[i];
    const double x = ox + v.x[i], y = oy + v.y[i];
    const bool lone_pair = ce.electrons == 2;
    if (!v.labels && ce.element == "C" && !lone_pair) continue;
    c.circle(x, y, r,
             std::string("class=\"centre") + (lone_pair ? " two-electron\" fill=\"#ffe08a\"" : "\" fill=\"#fff\"") +
                 " stroke=\"#555\"");
    c.text(x, y + 0.36 * font, ce.element, font, "middle", "element");
    taken.push_back({x - r, x + r, y - r, y + r});
    if (lone_pair) {
      const double a = opening(angles[i], std::atan2(v.y[i] - cy, v.x[i] - cx), std::hypot(v.y[i] - cy, v.x[i] - cx) < 1e-6);
      const double d = std::max(1.2, 0.24 * r), ux = std::cos(a), uy = std::sin(a);
      const double px = x + ux * (r + d + 2), py = y + uy * (r + d + 2);
      for (double side : {-1.0, 1.0}) {
        const double dx = px - uy * side * 2 * d, dyy = py + ux * side * 2 * d;
        c.circle(dx, dyy, d, "class=\"lone-pair\" fill=\"#000\"");
        taken.push_back({dx - d - 1, dx + d + 1, dyy - d - 1, dyy + d + 1});
      }
    }
  }
}

// Places a label at the first candidate point that meets neither a label
// placed before, a centre, nor a bond line; false when none is free.
struct placer {
  std::vector<box>& taken;
  const std::vector<std::array<double, 4>>& segments;

  bool free(const box& b) const {
    for (const box& t : taken)
      if (t.meets(b)) return false;
    for (const auto& s : segments)
      if (crosses(b, s[0], s[1], s[2], s[3])) return false;
    return true;
  }
};

// The molecule with every centre's net charge beside it and every bond's
// order at its middle; for a partly filled degenerate level, the values
// with the level's electrons spread evenly. Returns the panel's width.
double draw_charges(canvas& c, const picture& p, const molecule_view& v, double ox, double oy,
                    std::vector<std::string>& notes) {
  const double w = frame(c, ox, oy, v.w, v.h + heading_room,
                         p.averaged ? "\xCF\x80 charges, bond orders (level averaged)"
                                    : "net \xCF\x80 charges and bond orders");
  const double top = oy + heading_room;
  const std::size_t n = v.x.size();
  skeleton(c, p, v, ox, top, !v.labels, "bond");
  std::vector<box> taken;
  centres(c, p, v, ox, top, taken);
  bool any_charge = false, all_zero = true, lone_pairs = false;
  for (const auto& ce : p.centres) {
    lone_pairs = lone_pairs || ce.electrons == 2;
    if (!ce.charge) continue;
    any_charge = true;
    all_zero = all_zero && std::fabs(*ce.charge) < 5e-4;
  }
  if (lone_pairs)
    notes.push_back("a centre with two dots (yellow) brings two \xCF\x80 electrons, as the N of pyrrole; "
                    "one without, one electron, as the N of pyridine");
  if (any_charge && all_zero) notes.push_back("every net \xCF\x80 charge is 0.000 (none drawn)");

  if (!v.labels) {
    // Too small for numbers: a charge is a disc whose area grows with its
    // size, bond orders are the bonds' widths.
    for (std::size_t i = 0; i < n; ++i) {
      const auto& q = p.centres[i].charge;
      if (!q || std::fabs(*q) < 5e-4) continue;
      c.circle(ox + v.x[i], top + v.y[i], std::min(0.45 * v.bond, 1.2 * v.bond * std::sqrt(std::fabs(*q))),
               std::string("class=\"charge-mark\" data-charge=\"") + num(*q, 3) + "\" fill=\"" +
                   (*q > 0 ? "#8b008b" : "#2ca02c") + "\" fill-opacity=\"0.6\"");
    }
    notes.push_back("the molecule is too large for numbers: a bond's width is its order; a disc on a centre its net "
                    "charge (purple +, green \xE2\x88\x92); every value is in the JSON record");
    return w;
  }

  double cx = 0, cy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    cx += v.x[i] / static_cast<double>(n);
    cy += v.y[i] / static_cast<double>(n);
  }
  std::vector<std::array<double, 4>> segments;
  for (const auto& b : p.bonds) {
    const auto i = static_cast<std::size_t>(b.i), j = static_cast<std::size_t>(b.j);
    segments.push_back({ox + v.x[i], top + v.y[i], ox + v.x[j], top + v.y[j]});
  }
  // Labels keep a point's distance from bonds and from each other.
  auto padded = [](box b) {
    b.x0 -= 1;
    b.x1 += 1;
    b.y0 -= 1;
    b.y1 += 1;
    return b;
  };
  const placer at{taken, segments};
  int left_out = 0;

  // Each charge in the widest opening between the centre's bonds, on the
  // outer side of the molecule where openings are alike; farther out, or
  // in another opening, where that place is taken.
  const auto bond_angles = bond_angles_of(p, v);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& known = p.centres[i].charge;
    if (!known || std::fabs(*known) < 5e-4) continue;
    const std::string label = signed_num(*known, 3);
    const double out_angle = std::atan2(v.y[i] - cy, v.x[i] - cx);
    const bool at_middle = std::hypot(v.y[i] - cy, v.x[i] - cx) < 1e-6;
    std::vector<std::pair<double, double>> tries;  // score, angle
    for (int t = 0; t < 24; ++t) {
      const double a = -M_PI + 2 * M_PI * t / 24;
      double clearance = M_PI;
      for (double ba : bond_angles[i]) clearance = std::min(clearance, std::fabs(std::remainder(a - ba, 2 * M_PI)));
      tries.emplace_back(-(clearance + (at_middle ? 0.0 : 0.3 * std::cos(a - out_angle))), a);
    }
    std::stable_sort(tries.begin(), tries.end());
    bool placed = false;
    for (double extra : {0.0, 6.0, 12.0}) {
      for (const auto& [score, a] : tries) {
        // Far enough along that direction for the text's half width
        // (sideways) or half height (up or down) to clear the circle.
        const double ux = std::cos(a), uy = std::sin(a);
        const double reach = 13 + extra + text_width(label, 9) / 2 * std::fabs(ux) + 6 * std::fabs(uy);
        const double x = ox + v.x[i] + ux * reach, y = top + v.y[i] + uy * reach + 3.5;
        const box b = padded(text_box(x, y, label, 9, "middle"));
        if (!at.free(b)) continue;
        c.text(x, y, label, 9, "middle", "charge", " fill=\"#8b008b\"");
        taken.push_back(b);
        placed = true;
        break;
      }
      if (placed) break;
    }
    left_out += !placed;
  }
  // Each bond's order beside its middle, on the side away from the middle
  // of the molecule first.
  for (std::size_t bi = 0; bi < p.bonds.size(); ++bi) {
    const auto& bd = p.bonds[bi];
    const auto i = static_cast<std::size_t>(bd.i), j = static_cast<std::size_t>(bd.j);
    const std::string label = num(bd.order, 3);
    const double mx = (v.x[i] + v.x[j]) / 2, my = (v.y[i] + v.y[j]) / 2;
    double ux = v.x[j] - v.x[i], uy = v.y[j] - v.y[i];
    const double len = std::hypot(ux, uy);
    if (len > 0) ux /= len, uy /= len;
    double px = -uy, py = ux;
    if (px * (mx - cx) + py * (my - cy) < 0) px = -px, py = -py;
    bool placed = false;
    for (double side : {1.0, -1.0}) {
      for (double along : {0.0, 0.18, -0.18, 0.3, -0.3}) {
        for (double off : {0.0, 5.0}) {
          // The box's half extent across the bond, so that it clears the
          // line whatever the bond's direction.
          const double half = text_width(label, 9) / 2 * std::fabs(px) + 4.2 * std::fabs(py);
          const double d = half + 3 + off;
          const double x = ox + mx + ux * along * len + side * px * d;
          const double y = top + my + uy * along * len + side * py * d + 3.5;
          const box b = padded(text_box(x, y, label, 9, "middle"));
          if (!at.free(b)) continue;
          c.text(x, y, label, 9, "middle", "bond-order", " fill=\"#555\"");
          taken.push_back(b);
          placed = true;
          break;
        }
        if (placed) break;
      }
      if (placed) break;
    }
    left_out += !placed;
  }
  if (left_out > 0)
    notes.push_back(std::to_string(left_out) + (left_out == 1 ? " value" : " values") +
                    " left out of the molecule for want of room; every value is in the JSON record");
  return w;
}

// Orbital k drawn as a lobe on every centre: a disc whose area grows with
// the square of the coefficient, red for a positive and blue for a negative
// coefficient, the largest disc filling about 0.42 of a bond.
double draw_lobes(canvas& c, const picture& p, const molecule_view& v, double ox, double oy, int k,
                  const std::string& heading) {
  const double w = frame(c, ox, oy, v.w, v.h + heading_room, heading);
  const double top = oy + heading_room;
  skeleton(c, p, v, ox, top, false, "skeleton");
  const picture::orbital* o = p.coefficients(k);
  if (!o) return w;
  double largest = 0;
  for (double x : o->c) largest = std::max(largest, std::fabs(x));
  if (largest <= 0) return w;
  for (std::size_t i = 0; i < v.x.size(); ++i) {
    const double coef = o->c[i];
    const double radius = 0.42 * v.bond * std::fabs(coef) / largest;
    if (radius < 0.4) continue;
    c.circle(ox + v.x[i], top + v.y[i], radius,
             std::string("class=\"lobe\" fill=\"") + (coef > 0 ? positive_colour : negative_colour) +
                 "\" fill-opacity=\"0.55\" stroke=\"#333\" stroke-width=\"0.5\"");
  }
  const double dot = std::min(2.0, 0.1 * v.bond);
  for (std::size_t i = 0; i < v.x.size(); ++i) c.circle(ox + v.x[i], top + v.y[i], dot, "fill=\"#333\"");
  return w;
}

// Lines of at most `width` units at font size `font`, s broken between
// words where it has spaces and anywhere in a run too long for a line (a
// SMILES); at most `lines` lines, the last cut short with an ellipsis.
std::vector<std::string> wrap(const std::string& s, double width, double font, int lines) {
  std::vector<std::string> out;
  std::string rest = s;
  while (!rest.empty()) {
    if (text_width(rest, font) <= width) {
      out.push_back(rest);
      break;
    }
    if (static_cast<int>(out.size()) + 1 == lines) {
      out.push_back(rest.substr(0, fitting(rest, width - text_width(ellipsis, font), font)) + ellipsis);
      break;
    }
    // At least one character a line, however narrow the room.
    std::string head = rest.substr(0, std::max(fitting(rest, width, font), first_glyphs(rest, 1).size()));
    const std::size_t space = head.rfind(' ');
    if (space != std::string::npos && space > head.size() / 2) head.resize(space + 1);
    rest.erase(0, head.size());
    while (!head.empty() && head.back() == ' ') head.pop_back();
    out.push_back(head);
  }
  return out;
}

}  // namespace

std::string xml_text(const std::string& s) {
  std::string out;
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    const auto ch = static_cast<unsigned char>(s[i]);
    if (ch >= 0x80) {
      // A well-formed UTF-8 sequence (no overlong form, no surrogate) is
      // kept; any other byte is shown as "?".
      const std::size_t len = ch >= 0xF0 && ch <= 0xF4 ? 4 : ch >= 0xE0 ? 3 : ch >= 0xC2 && ch < 0xE0 ? 2 : 0;
      bool ok = len > 0 && i + len <= n;
      for (std::size_t k = 1; ok && k < len; ++k)
        ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
      if (ok && len == 3) {
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        ok = !(ch == 0xE0 && c1 < 0xA0) && !(ch == 0xED && c1 >= 0xA0);
      }
      if (ok && len == 4) {
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        ok = !(ch == 0xF0 && c1 < 0x90) && !(ch == 0xF4 && c1 >= 0x90);
      }
      if (ok) {
        out.append(s, i, len);
        i += len;
      } else {
        out += '?';
        ++i;
      }
      continue;
    }
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += ch < 0x20 || ch == 0x7f ? '?' : static_cast<char>(ch);
    }
    ++i;
  }
  return out;
}

std::string svg_file_name(int block, const std::string& title, int digits) {
  char number[32];
  std::snprintf(number, sizeof number, "%0*d", std::max(digits, 3), block);
  std::string slug;
  for (const char c : trimmed_title(title)) {
    const auto ch = static_cast<unsigned char>(c);
    if (std::isalnum(ch) && ch < 0x80) {
      slug += static_cast<char>(std::tolower(ch));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
    if (slug.size() >= 48) break;
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return std::string(number) + (slug.empty() ? "" : "-" + slug) + ".svg";
}

std::string draw_picture(const picture& p) {
  canvas c;
  // Energies that are not finite have no place on an axis: the picture
  // then says so in place of the diagram and the molecule.
  const bool levels = p.n > 0 && std::all_of(p.energies.begin(), p.energies.end(), [](double e) { return std::isfinite(e); });
  double right = 16, bottom = plot_top;
  std::vector<std::string> notes;
  if (levels) {
    diagram dg = draw_levels(c, p);
    right = dg.right;
    bottom = dg.bottom;
    notes = std::move(dg.notes);
  } else {
    const std::string note = "an orbital energy is not finite: no level diagram";
    c.text(16, plot_top, note, label_font, "start", "note");
    right = 16 + text_width(note, label_font);
  }
  c.fit(right, bottom);

  const molecule_view v = levels && p.placed() ? layout(p) : molecule_view{};
  if (levels && p.placed() && drawable(v)) {
    const double x0 = right + 30, y0 = plot_top - 14;
    const double charges_w = draw_charges(c, p, v, x0, y0, notes);
    // A frontier orbital in a degenerate level is any mixture of the
    // level's orbitals; every orbital of the level is drawn (up to a few),
    // so that the picture shows the level and not one arbitrary mixture.
    // The lobe panels two to a row where the row allows, drawn smaller
    // than the molecule above them when it takes more.
    const double row_limit = std::max(widest_row, x0 + charges_w);
    const molecule_view lv = layout(p, std::max(200.0, (row_limit - x0) / 2 - 16));
    double x = x0, y = y0 + v.h + heading_room + 16;
    auto frontier = [&](int orbital, const std::string& name) {
      for (const auto& level : p.levels) {
        if (std::find(level.begin(), level.end(), orbital) == level.end()) continue;
        for (std::size_t li = 0; li < level.size(); ++li) {
          const int k = level[li];
          if (!p.coefficients(k)) {
            notes.push_back(name + " level: " + std::to_string(level.size() - li) + " more of its " +
                            std::to_string(level.size()) + " orbitals not drawn");
            break;
          }
          const std::string heading = name + (level.size() > 1 ? " level, " : ", ") + "\xCF\x88" +
                                      std::to_string(k + 1) + " (" +
                                      num(shown(p.energies[static_cast<std::size_t>(k)]), 4) + ")";
          if (x > x0 && x + panel_width(lv.w, heading) > row_limit) {
            x = x0;
            y += lv.h + heading_room + 16;
          }
          x += draw_lobes(c, p, lv, x, y, k, heading) + 16;
        }
      }
    };
    if (p.homo) frontier(*p.homo, p.somo.empty() ? "HOMO" : "SOMO");
    if (p.lumo) frontier(*p.lumo, "LUMO");
    if (p.homo || p.lumo) {
      const double ly = y + lv.h + heading_room + 18;
      const std::string note = "lobe area \xE2\x88\x9D c\xC2\xB2 (the largest of each orbital alike); red: c > 0, blue: c < 0";
      c.text(x0, ly, note, label_font, "start", "note");
      c.fit(x0 + text_width(note, label_font), ly + 6);
    }
  }
  draw_notes(c, p, notes, std::max(bottom, c.height) + 34);

  // The heading and the source above it all, cut to the drawing's width
  // (never less than least_width): a long SMILES wraps onto a few lines
  // instead of widening the canvas.
  const double text_room = std::max(c.width, least_width) - 16;
  std::string heading = "Block " + std::to_string(p.block) + ": " + p.title;
  const double heading_font = 15;
  const double heading_room_w = std::min(std::max(text_room, 1.15 * text_width(heading, heading_font)), widest_heading);
  if (1.15 * text_width(heading, heading_font) > heading_room_w)
    heading = heading.substr(0, fitting(heading, heading_room_w / 1.15 - text_width(ellipsis, heading_font), heading_font)) +
              ellipsis;
  std::string header = "<text class=\"title\" x=\"16.0\" y=\"" + num(title_y, 1) + "\" font-size=\"15\" text-anchor=\"start\" font-weight=\"bold\">" +
                       xml_text(heading) + "</text>\n";
  c.fit(16 + 1.15 * text_width(heading, heading_font), title_y);
  double dy = 0;
  if (p.name || p.smiles) {
    std::string s = p.name.value_or("");
    if (p.smiles) s += (s.empty() ? "" : "   ") + *p.smiles;
    const auto lines = wrap(s, std::max(text_room, least_width - 16), label_font, most_subtitle_lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const double y = subtitle_y + label_step * static_cast<double>(i);
      header += "<text class=\"source\" x=\"16.0\" y=\"" + num(y, 1) + "\" font-size=\"11\" text-anchor=\"start\">" +
                xml_text(lines[i]) + "</text>\n";
      c.fit(16 + text_width(lines[i], label_font), y);
    }
    dy = label_step * static_cast<double>(lines.size() - 1);
  }

  const double w = std::ceil(c.width + 16), h = std::ceil(c.height + dy + 16);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(w, 0) + "\" height=\"" + num(h, 0) +
         "\" viewBox=\"0 0 " + num(w, 0) + " " + num(h, 0) +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
  out += "<title>" + xml_text("Block " + std::to_string(p.block) + ": " + p.title) + "</title>\n";
  out += "<defs><marker id=\"tip\" viewBox=\"0 0 10 10\" refX=\"5\" refY=\"5\" markerWidth=\"6\" "
         "markerHeight=\"6\" orient=\"auto-start-reverse\"><path d=\"M0 0 L10 5 L0 10 z\" "
         "fill=\"#2ca02c\"/></marker></defs>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  out += header;
  out += c.write(dy);
  out += "</svg>\n";
  return out;
}

std::string draw_block(int block, const block_input& in, const block_result& r, const derived& d,
                       const map_record* map) {
  return draw_picture(picture_of(block, in, r, d, map));
}

}  // namespace orbset::exporter
