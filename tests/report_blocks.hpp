// A report's blocks read back from their fixed columns, by title: what the
// tests that hold a report against hand-worked or published values read.
#pragma once

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "e2e.hpp"
#include "headings.hpp"

namespace orbset::test {

// What the report says of one block. A figure whose line is missing reads
// NaN, so that no comparison with it passes.
struct reported {
  int n = 0, ne = 0;
  std::vector<double> energies;
  double total = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::vector<double>> p;  // lower triangle, row by row
  double sum = std::numeric_limits<double>::quiet_NaN();
};

// count values of eight columns each, sixteen to a line at most, from line
// at on; at is left on the line after the last.
inline std::vector<double> fields8(const lines& ls, std::size_t& at, int count) {
  std::vector<double> v;
  while (static_cast<int>(v.size()) < count) {
    const std::string& l = ls.at(at++);
    for (std::size_t k = 1; k + 8 <= l.size() && static_cast<int>(v.size()) < count; k += 8)
      v.push_back(std::stod(l.substr(k, 8)));
  }
  return v;
}

// The figure after head on line at, or NaN where the line is another.
inline double figure_after(const lines& ls, std::size_t at, const std::string& head) {
  if (at >= ls.size() || ls[at].compare(0, head.size(), head) != 0)
    return std::numeric_limits<double>::quiet_NaN();
  return std::stod(ls[at].substr(head.size()));
}

inline std::map<std::string, reported> blocks_of(const std::string& report) {
  std::map<std::string, reported> out;
  const lines ls = report_lines(report);
  for (std::size_t i = 0; i + 2 < ls.size(); ++i) {
    if (ls[i] != "1") continue;
    std::string title = ls[i + 1].substr(23);
    title.erase(title.find_last_not_of(' ') + 1);
    reported b;
    b.n = std::stoi(ls[i + 2].substr(8, 2));
    b.ne = std::stoi(ls[i + 2].substr(29, 2));
    std::size_t at = i + 3;
    while (ls.at(at) != energy_head) ++at;
    ++at;
    b.energies = fields8(ls, at, b.n);
    b.total = figure_after(ls, at, total_head);
    while (ls.at(at) != bond_head) ++at;
    ++at;
    for (int r = 1; r <= b.n; ++r) b.p.push_back(fields8(ls, at, r));
    b.sum = figure_after(ls, at, sum_head);
    out[title] = b;
  }
  return out;
}

}  // namespace orbset::test
