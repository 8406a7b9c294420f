#include "svg.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "json.hpp"

namespace orbset::exporter {

namespace {

// Sizes in SVG user units (pixels at 1:1). Text is sized at 0.64 of the
// font size per character: the labels are mostly digits, which advance
// 0.636 em in DejaVu Sans (Arial's are narrower).
constexpr double char_width = 0.64;
constexpr double label_font = 11;
constexpr double label_step = 15;  // least distance between two label baselines
constexpr double level_width = 34;
constexpr double level_space = 8;
constexpr double plot_top = 70;
constexpr double axis_x = 72;
constexpr double gap_x = 88;
constexpr double levels_x = 186;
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

double text_width(const std::string& s, double font) {
  return static_cast<double>(s.size()) * font * char_width;
}

struct canvas {
  std::string body;
  double width = 0, height = 0;

  void text(double x, double y, const std::string& s, double font, const char* anchor = "start",
            const char* cls = "label", const char* extra = "") {
    body += "<text class=\"" + std::string(cls) + "\" x=\"" + num(x, 1) + "\" y=\"" + num(y, 1) +
            "\" font-size=\"" + num(font, 0) + "\" text-anchor=\"" + anchor + "\"" + extra + ">" +
            xml_text(s) + "</text>\n";
  }
  void line(double x1, double y1, double x2, double y2, const std::string& attrs) {
    body += "<line x1=\"" + num(x1, 1) + "\" y1=\"" + num(y1, 1) + "\" x2=\"" + num(x2, 1) +
            "\" y2=\"" + num(y2, 1) + "\" " + attrs + "/>\n";
  }
  void fit(double x, double y) {
    width = std::max(width, x);
    height = std::max(height, y);
  }
};

// Baselines for labels wanted at the given heights (increasing downwards),
// moved apart to at least label_step and kept within [lo, hi] when the
// range holds them all.
std::vector<double> spread_labels(std::vector<double> want, double lo, double hi) {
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
  return y;
}

struct level_group {
  std::vector<int> orbitals;  // 0-based
  double energy = 0;          // the mean of the group's energies
  int electrons = 0;
};

// The levels as derive() grouped them: each degenerate group one level,
// every other orbital a level of its own.
std::vector<level_group> groups_of(const block_result& r, const derived& d) {
  std::vector<level_group> out;
  for (const auto& level : d.levels) {
    level_group& g = out.emplace_back();
    double s = 0;
    for (int k : level) {
      g.orbitals.push_back(k - 1);
      g.electrons += r.occupation[k - 1];
      s += r.energies[k - 1];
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

void electron(canvas& c, double x, double y, bool up, double half) {
  const double tip = up ? y - half : y + half, tail = up ? y + half : y - half, back = up ? 4 : -4;
  c.body += "<path class=\"electron\" d=\"M" + num(x, 1) + " " + num(tail, 1) + " V" + num(tip, 1) +
            " M" + num(x - 3.5, 1) + " " + num(tip + back, 1) + " L" + num(x, 1) + " " +
            num(tip, 1) + " L" + num(x + 3.5, 1) + " " + num(tip + back, 1) +
            "\" stroke=\"#222\" stroke-width=\"1.6\" fill=\"none\"/>\n";
}

// The level diagram, from the top at plot_top; returns its right edge and
// the bottom of its axis.
std::pair<double, double> draw_levels(canvas& c, const block_result& r, const derived& d) {
  const auto groups = groups_of(r, d);
  const std::size_t widest =
      std::max_element(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.orbitals.size() < b.orbitals.size();
      })->orbitals.size();
  const double column = static_cast<double>(widest) * (level_width + level_space) - level_space;
  double lo = r.energies[0], hi = r.energies[r.n - 1];
  if (hi - lo < 1) {
    const double mid = (hi + lo) / 2;
    lo = mid - 1;
    hi = mid + 1;
  }
  const double step = tick_step(hi - lo);
  // Widened to whole ticks, but not by a tick for a level a rounding error
  // beyond one (-2.0000002 keeps the axis at -2).
  lo = std::floor(lo / step + 1e-5) * step;
  hi = std::ceil(hi / step - 1e-5) * step;
  // Tall enough that neighbouring levels stand an electron pair's height
  // apart where that fits a page, and that every energy label has its row.
  double closest = hi - lo;
  for (std::size_t g = 1; g < groups.size(); ++g)
    closest = std::min(closest, groups[g].energy - groups[g - 1].energy);
  const double plot_h = std::max({320.0, label_step * static_cast<double>(groups.size() + 2),
                                  std::min(900.0, 24 * (hi - lo) / closest)});
  const double bottom = plot_top + plot_h;
  // Arrows shortened where levels stand closer than an arrow's height.
  const double half_arrow = std::clamp(0.42 * closest / (hi - lo) * plot_h, 5.0, 9.0);
  // Lower energy (more bonding) at the bottom, as levels are drawn.
  auto y_of = [&](double e) { return bottom - (e - lo) / (hi - lo) * plot_h; };

  // Axis, ticks and the axis title.
  c.line(axis_x, plot_top - 6, axis_x, bottom + 6, "stroke=\"#444\" stroke-width=\"1\"");
  const int decimals = step >= 1 ? 0 : (step >= 0.1 ? 1 : 2);
  for (double t = lo; t <= hi + step / 2; t += step) {
    const double y = y_of(t);
    c.line(axis_x - 4, y, axis_x, y, "stroke=\"#444\" stroke-width=\"1\"");
    const double tick = std::fabs(t) < step / 2 ? 0.0 : t;
    c.text(axis_x - 7, y + 4, num(tick, decimals), 10, "end", "tick");
  }
  const double mid_y = (plot_top + bottom) / 2;
  c.body += "<text class=\"axis\" x=\"18\" y=\"" + num(mid_y, 1) +
            "\" font-size=\"11\" text-anchor=\"middle\" transform=\"rotate(-90 18 " + num(mid_y, 1) +
            ")\">energy \xE2\x88\x92 \xCE\xB1 (units of |\xCE\xB2|)</text>\n";

  // Level marks, electrons, and the energy of each level at the right.
  const double energy_x = levels_x + column + 18;
  std::vector<double> want;
  for (const auto& g : groups) want.push_back(y_of(g.energy) + 4);
  const auto label_y = spread_labels(want, plot_top, bottom + 4);
  double right = energy_x;
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    const auto& g = groups[gi];
    const double y = y_of(g.energy);
    const double gw = static_cast<double>(g.orbitals.size()) * (level_width + level_space) - level_space;
    const double x0 = levels_x + (column - gw) / 2;
    // Electrons drawn as a level would hold them by Hund's rule: one in each
    // orbital of the level first, then the second of each pair.
    const int m = static_cast<int>(g.orbitals.size());
    bool frontier = false;
    for (int k : g.orbitals)
      frontier = frontier || (d.homo && *d.homo == k + 1) || (d.lumo && *d.lumo == k + 1);
    for (int i = 0; i < m; ++i) {
      const int k = g.orbitals[static_cast<std::size_t>(i)];
      const double x = x0 + i * (level_width + level_space);
      c.body += "<line class=\"level\" data-orbital=\"" + std::to_string(k + 1) + "\" x1=\"" +
                num(x, 1) + "\" y1=\"" + num(y, 1) + "\" x2=\"" + num(x + level_width, 1) +
                "\" y2=\"" + num(y, 1) + "\" stroke=\"" + (frontier ? "#000" : "#333") +
                "\" stroke-width=\"" + (frontier ? "3" : "2") + "\"/>\n";
      const int here = (g.electrons > i ? 1 : 0) + (g.electrons > m + i ? 1 : 0);
      if (here >= 1) electron(c, x + level_width * (here == 2 ? 0.33 : 0.5), y, true, half_arrow);
      if (here == 2) electron(c, x + level_width * 0.67, y, false, half_arrow);
    }
    const double ly = label_y[gi];
    if (std::fabs(ly - 4 - y) > 0.5)
      c.line(x0 + gw + 2, y, energy_x - 3, ly - 4,
             "stroke=\"#999\" stroke-width=\"0.6\" stroke-dasharray=\"2,2\"");
    std::string s = num(shown(g.energy), 4);
    if (m > 1) s += "  (\xC3\x97" + std::to_string(m) + ")";
    c.text(energy_x, ly, s, label_font, "start", "energy");
    right = std::max(right, energy_x + text_width(s, label_font));
  }

  // HOMO, LUMO and SOMO named at the left of their levels.
  std::vector<std::pair<std::string, double>> names;
  for (const auto& g : groups) {
    bool homo = false, lumo = false, somo = false;
    for (int k : g.orbitals) {
      homo = homo || (d.homo && *d.homo == k + 1);
      lumo = lumo || (d.lumo && *d.lumo == k + 1);
      somo = somo || std::find(d.somo.begin(), d.somo.end(), k + 1) != d.somo.end();
    }
    std::string l = homo ? "HOMO" : lumo ? "LUMO" : "";
    if (somo) l += l.empty() ? "SOMO" : "/SOMO";
    if (!l.empty()) names.emplace_back(l, y_of(g.energy));
  }
  std::vector<double> nwant;
  for (const auto& [l, y] : names) nwant.push_back(y + 4);
  const auto ny = spread_labels(nwant, plot_top, bottom + 4);
  for (std::size_t i = 0; i < names.size(); ++i)
    c.text(levels_x - 8, ny[i], names[i].first, 10, "end", "frontier", " font-weight=\"bold\"");

  // The gap, as a double arrow between the HOMO and the LUMO.
  if (d.gap && d.homo && d.lumo) {
    const double y1 = y_of(r.energies[*d.homo - 1]), y2 = y_of(r.energies[*d.lumo - 1]);
    c.line(gap_x, y1, gap_x, y2,
           "class=\"gap\" stroke=\"#2ca02c\" stroke-width=\"1.5\" marker-start=\"url(#tip)\" "
           "marker-end=\"url(#tip)\"");
    c.line(gap_x - 5, y1, gap_x + 5, y1, "stroke=\"#2ca02c\" stroke-width=\"1\"");
    c.line(gap_x - 5, y2, gap_x + 5, y2, "stroke=\"#2ca02c\" stroke-width=\"1\"");
  }

  return {right, bottom};
}


// What the picture shows, in words, from baseline y down.
void draw_notes(canvas& c, const block_result& r, const derived& d, double y) {
  std::vector<std::string> notes;
  notes.push_back(std::to_string(r.n) + (r.n == 1 ? " centre, " : " centres, ") +
                  std::to_string(r.ne) + (r.ne == 1 ? " electron" : " electrons") +
                  "; total energy " + num(r.total_energy, 4) + " |\xCE\xB2|");
  if (d.gap)
    notes.push_back("HOMO\xE2\x80\x93LUMO gap (green) " + num(*d.gap, 4) + " |\xCE\xB2|");
  else
    notes.push_back(!d.homo ? "no electrons: no HOMO, no gap" : "no empty orbital: no LUMO, no gap");
  if (d.open_shell_degenerate)
    notes.push_back("a degenerate level is partly filled: its electrons are drawn by Hund's rule");
  for (const auto& s : notes) {
    c.text(16, y, s, label_font, "start", "note");
    c.fit(16 + text_width(s, label_font), y + 4);
    y += label_step + 2;
  }
}

struct molecule_view {
  std::vector<double> x, y;  // screen coordinates inside the panel
  double w = 0, h = 0, bond = 0;
};

// Centres scaled so that a typical bond is 80 units long, the whole framed
// with room for labels.
molecule_view layout(const block_input& in, const map_record& map) {
  molecule_view v;
  const int n = in.n;
  std::vector<double> lengths;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j)
      if (bonded(in, i, j)) {
        const auto& a = map.centres[static_cast<std::size_t>(i)];
        const auto& b = map.centres[static_cast<std::size_t>(j)];
        lengths.push_back(std::hypot(*a.x - *b.x, *a.y - *b.y));
      }
  std::sort(lengths.begin(), lengths.end());
  double typical = lengths.empty() ? 1.5 : lengths[lengths.size() / 2];
  if (!(typical > 1e-6)) typical = 1.5;
  const double scale = 80 / typical;
  double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
  for (const auto& c : map.centres) {
    minx = std::min(minx, *c.x);
    maxx = std::max(maxx, *c.x);
    miny = std::min(miny, *c.y);
    maxy = std::max(maxy, *c.y);
  }
  const double margin = 52;
  for (const auto& c : map.centres) {
    v.x.push_back(margin + (*c.x - minx) * scale);
    v.y.push_back(margin + (maxy - *c.y) * scale);  // the map's y points up
  }
  v.w = std::max(200.0, (maxx - minx) * scale + 2 * margin);
  v.h = (maxy - miny) * scale + 2 * margin;
  v.bond = 80;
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

void skeleton(canvas& c, const block_input& in, const molecule_view& v, double ox, double oy) {
  for (int i = 0; i < in.n; ++i)
    for (int j = 0; j < i; ++j)
      if (bonded(in, i, j))
        c.line(ox + v.x[static_cast<std::size_t>(i)], oy + v.y[static_cast<std::size_t>(i)],
               ox + v.x[static_cast<std::size_t>(j)], oy + v.y[static_cast<std::size_t>(j)],
               "class=\"bond\" stroke=\"#555\" stroke-width=\"2\"");
}

std::string symbol(const map_record& map, int i) {
  const auto& e = map.centres[static_cast<std::size_t>(i)].element;
  return e.empty() ? "C" : e;
}

void centres(canvas& c, const map_record& map, const molecule_view& v, double ox, double oy) {
  for (std::size_t i = 0; i < v.x.size(); ++i) {
    c.body += "<circle class=\"centre\" cx=\"" + num(ox + v.x[i], 1) + "\" cy=\"" +
              num(oy + v.y[i], 1) + "\" r=\"9\" fill=\"#fff\" stroke=\"#555\"/>\n";
    c.text(ox + v.x[i], oy + v.y[i] + 4, symbol(map, static_cast<int>(i)), 10, "middle", "element");
  }
}

// A panel's border and heading; returns the panel's right edge, the border
// widened to hold the heading.
double frame(canvas& c, double ox, double oy, double w, double h, const std::string& heading) {
  w = std::max(w, 14 + 1.15 * text_width(heading, label_font));
  c.body += "<rect x=\"" + num(ox, 1) + "\" y=\"" + num(oy, 1) + "\" width=\"" + num(w, 1) +
            "\" height=\"" + num(h, 1) + "\" fill=\"none\" stroke=\"#ccc\"/>\n";
  c.text(ox + 6, oy + 16, heading, label_font, "start", "heading", " font-weight=\"bold\"");
  c.fit(ox + w, oy + h);
  return ox + w;
}

constexpr double heading_room = 22;

// The molecule with every centre's net charge beside it and every bond's
// order at its middle; for a partly filled degenerate level, the values
// with the level's electrons spread evenly.
double draw_charges(canvas& c, const block_input& in, const block_result& r, const derived& d,
                  const map_record& map, const molecule_view& v, double ox, double oy) {
  const bool averaged = d.open_shell_degenerate;
  const double right = frame(c, ox, oy, v.w, v.h + heading_room,
                             averaged ? "\xCF\x80 charges, bond orders (level averaged)"
                                      : "net \xCF\x80 charges and bond orders");
  const double top = oy + heading_room;
  const std::size_t n = v.x.size();
  double cx = 0, cy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    cx += v.x[i] / static_cast<double>(n);
    cy += v.y[i] / static_cast<double>(n);
  }
  skeleton(c, in, v, ox, top);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < i; ++j) {
      if (!bonded(in, static_cast<int>(i), static_cast<int>(j))) continue;
      const double mx = (v.x[i] + v.x[j]) / 2, my = (v.y[i] + v.y[j]) / 2;
      double px = -(v.y[j] - v.y[i]), py = v.x[j] - v.x[i];
      const double len = std::hypot(px, py);
      if (len > 0) px /= len, py /= len;
      // On the side of the bond away from the middle of the molecule, where
      // the labels of other bonds are not.
      if (px * (mx - cx) + py * (my - cy) < 0) px = -px, py = -py;
      const double p = averaged ? d.bond_orders_averaged[i][j] : r.bond_orders[i][j];
      c.text(ox + mx + px * 10, top + my + py * 10 + 3.5, num(p, 3), 9, "middle", "bond-order",
             " fill=\"#555\"");
    }
  centres(c, map, v, ox, top);
  // Each charge in the widest opening between the centre's bonds, on the
  // outer side of the molecule where openings are alike.
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<double> bond_angles;
    for (std::size_t j = 0; j < n; ++j)
      if (bonded(in, static_cast<int>(i), static_cast<int>(j)))
        bond_angles.push_back(std::atan2(v.y[j] - v.y[i], v.x[j] - v.x[i]));
    const double out_angle = std::atan2(v.y[i] - cy, v.x[i] - cx);
    const bool at_middle = std::hypot(v.y[i] - cy, v.x[i] - cx) < 1e-6;
    double best = M_PI / 2, best_score = -1e9;  // below the centre when nothing decides
    for (int t = 0; t < 24; ++t) {
      const double a = -M_PI + 2 * M_PI * t / 24;
      double clearance = M_PI;
      for (double ba : bond_angles)
        clearance = std::min(clearance, std::fabs(std::remainder(a - ba, 2 * M_PI)));
      const double score = clearance + (at_middle ? 0.0 : 0.3 * std::cos(a - out_angle));
      if (score > best_score + 1e-9) best_score = score, best = a;
    }
    const std::optional<float> known = averaged ? d.charges_averaged[i] : d.charges[i];
    if (!known) continue;
    const double q = *known;
    const std::string label = signed_num(std::fabs(q) < 5e-4 ? 0.0 : q, 3);
    // Far enough along that direction for the text's half width (sideways)
    // or half height (up or down) to clear the centre's circle.
    const double ux = std::cos(best), uy = std::sin(best);
    const double reach = 13 + text_width(label, 9) / 2 * std::fabs(ux) + 6 * std::fabs(uy);
    c.text(ox + v.x[i] + ux * reach, top + v.y[i] + uy * reach + 3.5, label, 9, "middle", "charge",
           " fill=\"#8b008b\"");
  }
  return right;
}

// Orbital k drawn as a lobe on every centre: a disc whose area grows with
// the square of the coefficient, red for a positive and blue for a negative
// coefficient.
double draw_lobes(canvas& c, const block_input& in, const block_result& r, const molecule_view& v,
                  double ox, double oy, int k, const std::string& name) {
  const double right = frame(c, ox, oy, v.w, v.h + heading_room,
                             name + " (orbital " + std::to_string(k + 1) + ", " +
                                 num(shown(r.energies[k]), 4) + ")");
  const double top = oy + heading_room;
  skeleton(c, in, v, ox, top);
  for (std::size_t i = 0; i < v.x.size(); ++i) {
    const double coef = r.coefficients[k][i];
    const double radius = 0.5 * v.bond * std::fabs(coef);
    if (radius < 0.5) continue;
    c.body += "<circle class=\"lobe\" cx=\"" + num(ox + v.x[i], 1) + "\" cy=\"" +
              num(top + v.y[i], 1) + "\" r=\"" + num(radius, 1) + "\" fill=\"" +
              (coef > 0 ? positive_colour : negative_colour) +
              "\" fill-opacity=\"0.55\" stroke=\"#333\" stroke-width=\"0.5\"/>\n";
  }
  for (std::size_t i = 0; i < v.x.size(); ++i)
    c.body += "<circle cx=\"" + num(ox + v.x[i], 1) + "\" cy=\"" + num(top + v.y[i], 1) +
              "\" r=\"2\" fill=\"#333\"/>\n";
  return right;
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

std::string svg_file_name(int block, const std::string& title) {
  char num3[16];
  std::snprintf(num3, sizeof num3, "%03d", block);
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
  return std::string(num3) + (slug.empty() ? "" : "-" + slug) + ".svg";
}

std::string draw_block(int block, const block_input& in, const block_result& r, const derived& d,
                       const map_record* map) {
  canvas c;
  const std::string heading = "Block " + std::to_string(block) + ": " + trimmed_title(in.title);
  c.text(16, 28, heading, 15, "start", "title", " font-weight=\"bold\"");
  // Bold capitals run wider than the estimate for ordinary text.
  c.fit(16 + 1.15 * text_width(heading, 15), 28);
  if (map && (map->name || map->smiles)) {
    std::string s = map->name.value_or("");
    if (map->smiles) s += (s.empty() ? "" : "   ") + *map->smiles;
    c.text(16, 48, s, label_font, "start", "source");
    c.fit(16 + text_width(s, label_font), 48);
  }
  // Energies that are not finite have no place on an axis: the picture
  // then says so in place of the diagram and the molecule.
  const bool levels = std::all_of(r.energies, r.energies + r.n, [](float e) { return std::isfinite(e); });
  double right = 16, bottom = plot_top;
  if (levels) {
    std::tie(right, bottom) = draw_levels(c, r, d);
  } else {
    const std::string note = "an orbital energy is not finite: no level diagram";
    c.text(16, plot_top, note, label_font, "start", "note");
    right = 16 + text_width(note, label_font);
  }
  c.fit(right, bottom);

  const bool placed = levels && map && map->has_coordinates() &&
                      map->centres.size() == static_cast<std::size_t>(r.n);
  const molecule_view v = placed ? layout(in, *map) : molecule_view{};
  if (placed && drawable(v)) {
    const double x0 = right + 30, y0 = plot_top - 14;
    const double charges_right = draw_charges(c, in, r, d, *map, v, x0, y0);
    const double y1 = y0 + v.h + heading_room + 16;
    double x = x0;
    // A frontier orbital in a degenerate level is any mixture of the
    // level's orbitals; every orbital of the level is drawn, so that the
    // picture shows the level and not one arbitrary mixture.
    auto frontier = [&](int orbital, const std::string& name) {
      for (const auto& level : d.levels) {
        if (std::find(level.begin(), level.end(), orbital) == level.end()) continue;
        for (int k : level) {
          std::string label = name;
          if (level.size() > 1) {
            label += " level, \xCF\x88";
            label += std::to_string(k);
          }
          x = draw_lobes(c, in, r, v, x, y1, k - 1, label) + 16;
        }
      }
    };
    if (d.homo) frontier(*d.homo, d.somo.empty() ? "HOMO" : "SOMO");
    if (d.lumo) frontier(*d.lumo, "LUMO");
    if (d.homo || d.lumo) {
      const double ly = y1 + v.h + heading_room + 18;
      c.text(x0, ly, "lobe area \xE2\x88\x9D c\xC2\xB2; red: c > 0, blue: c < 0", label_font,
             "start", "note");
      c.fit(std::max(charges_right, x0 + 300), ly + 6);
    }
  }
  draw_notes(c, r, d, std::max(bottom, c.height) + 34);

  const double w = std::ceil(c.width + 16), h = std::ceil(c.height + 16);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(w, 0) + "\" height=\"" +
         num(h, 0) + "\" viewBox=\"0 0 " + num(w, 0) + " " + num(h, 0) +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
  out += "<title>" + xml_text(heading) + "</title>\n";
  out += "<defs><marker id=\"tip\" viewBox=\"0 0 10 10\" refX=\"5\" refY=\"5\" markerWidth=\"6\" "
         "markerHeight=\"6\" orient=\"auto-start-reverse\"><path d=\"M0 0 L10 5 L0 10 z\" "
         "fill=\"#2ca02c\"/></marker></defs>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  out += c.body;
  out += "</svg>\n";
  return out;
}

}  // namespace orbset::exporter
