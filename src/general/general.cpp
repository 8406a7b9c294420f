#include "orbset/general.hpp"

#include "general/eigenpairs.hpp"
#include "general/parts.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace orbset {

namespace {

// An off-diagonal term larger than this in magnitude is a bond, as in the
// report.
constexpr double bonded = 1.0E-4;

// Who couples with whom, read off the lower triangle in one pass, which
// also refuses a value that is not finite.
general::couplings couplings_of(std::span<const double> h, int n) {
  const auto un = static_cast<std::size_t>(n);
  general::couplings c;
  c.neighbours.resize(un);
  c.values.resize(un);
  c.diagonal.assign(un, 0.0);
  for (std::size_t i = 0; i < un; ++i) {
    const double* row = h.data() + i * un;
    for (std::size_t j = 0; j <= i; ++j) {
      const double v = row[j];
      if (!std::isfinite(v))
        throw std::invalid_argument("the matrix element (" + std::to_string(i + 1) + ", " + std::to_string(j + 1) +
                                    ") is not a finite number");
      if (v == 0) continue;
      if (j == i) {
        c.diagonal[i] = v;
      } else {
        c.neighbours[i].push_back(static_cast<int>(j));
        c.values[i].push_back(v);
        c.neighbours[j].push_back(static_cast<int>(i));
        c.values[j].push_back(v);
      }
    }
  }
  return c;
}

// The same from the diagonal terms and a list of couplings, each pair at
// most once.
general::couplings couplings_of(std::span<const double> diagonal, std::span<const general_coupling> list) {
  const std::size_t un = diagonal.size();
  const int n = static_cast<int>(un);
  general::couplings c;
  c.neighbours.resize(un);
  c.values.resize(un);
  c.diagonal.assign(diagonal.begin(), diagonal.end());
  for (std::size_t i = 0; i < un; ++i)
    if (!std::isfinite(diagonal[i]))
      throw std::invalid_argument("diagonal[" + std::to_string(i) + "] is not a finite number");
  std::vector<std::vector<std::pair<int, double>>> next(un);
  for (std::size_t k = 0; k < list.size(); ++k) {
    const general_coupling& b = list[k];
    const std::string which = "couplings[" + std::to_string(k) + "]";
    if (b.i < 0 || b.i >= n || b.j < 0 || b.j >= n)
      throw std::invalid_argument(which + " names a centre outside 0 .. " + std::to_string(n - 1) + " (" +
                                  std::to_string(b.i) + ", " + std::to_string(b.j) + ")");
    if (b.i == b.j) throw std::invalid_argument(which + " couples centre " + std::to_string(b.i) + " with itself");
    if (!std::isfinite(b.k)) throw std::invalid_argument(which + " is not a finite number");
    if (b.k == 0) continue;
    next[static_cast<std::size_t>(b.i)].emplace_back(b.j, b.k);
    next[static_cast<std::size_t>(b.j)].emplace_back(b.i, b.k);
  }
  for (std::size_t i = 0; i < un; ++i) {
    std::sort(next[i].begin(), next[i].end(),
              [](const std::pair<int, double>& x, const std::pair<int, double>& y) { return x.first < y.first; });
    for (std::size_t k = 0; k < next[i].size(); ++k) {
      if (k > 0 && next[i][k].first == next[i][k - 1].first)
        throw std::invalid_argument("centres " + std::to_string(i) + " and " + std::to_string(next[i][k].first) +
                                    " are coupled twice");
      c.neighbours[i].push_back(next[i][k].first);
      c.values[i].push_back(next[i][k].second);
    }
  }
  return c;
}

void check_electrons(int n, int ne) {
  if (ne < 0 || ne > 2 * n)
    throw std::invalid_argument(std::to_string(ne) + " electrons do not fit " + std::to_string(n) + " orbitals");
}

// The solver proper, from the system's couplings.
general_result solve_couplings(const general::couplings& couples, int n, int ne) {
  const auto un = static_cast<std::size_t>(n);
  general_result r;
  r.n = n;
  r.ne = ne;

  // Each part's eigenpairs, then one list of (part, column) in increasing
  // energy: decreasing eigenvalue, ties kept in part order.
  const std::vector<general::part> parts = general::connected_parts(couples);
  std::vector<general::eigenpairs> solved(parts.size());
  std::vector<int> place(un, -1);
  struct level {
    double energy;
    std::size_t part, column;
  };
  std::vector<level> levels;
  levels.reserve(un);
  for (std::size_t p = 0; p < parts.size(); ++p) {
    if (parts[p].alternant) {
      solved[p] = general::alternant_eigenpairs(couples, parts[p], place);
      r.routes.push_back(general_route::alternant);
    } else {
      solved[p] = general::dense_eigenpairs(couples, parts[p], place);
      r.routes.push_back(general_route::dense);
    }
    for (std::size_t c = solved[p].values.size(); c-- > 0;) levels.push_back({-solved[p].values[c], p, c});
  }
  std::stable_sort(levels.begin(), levels.end(), [](const level& x, const level& y) { return x.energy < y.energy; });

  r.energies.resize(un);
  // One part holds every centre in order, and its columns (increasing
  // eigenvalue) are the orbitals in decreasing order: its array becomes the
  // coefficients by reversing the order of its columns, in place, instead
  // of being copied into a second n × n array.
  bool reversed = parts.size() == 1;
  for (std::size_t k = 0; reversed && k < un; ++k) reversed = levels[k].column == un - 1 - k;
  if (reversed) {
    r.coefficients = std::move(solved[0].vectors);
    for (std::size_t k = 0; k < un / 2; ++k)
      std::swap_ranges(r.coefficients.begin() + static_cast<std::ptrdiff_t>(k * un),
                       r.coefficients.begin() + static_cast<std::ptrdiff_t>((k + 1) * un),
                       r.coefficients.begin() + static_cast<std::ptrdiff_t>((un - 1 - k) * un));
  } else {
    r.coefficients.assign(un * un, 0.0);
  }
  for (std::size_t k = 0; k < un; ++k) {
    const level& l = levels[k];
    r.energies[k] = l.energy + 0.0;  // no negative zero from a zero eigenvalue
    double* row = r.coefficients.data() + k * un;
    if (!reversed) {
      const general::eigenpairs& e = solved[l.part];
      const auto um = static_cast<std::size_t>(e.m);
      const double* col = e.vectors.data() + l.column * um;
      for (std::size_t i = 0; i < um; ++i) row[parts[l.part].centres[i]] = col[i];
    }
    // Orbitals have no sign of their own; this one makes the output the same
    // on every run and every machine for a non-degenerate level.
    const auto lead = std::find_if(row, row + un, [](double c) { return std::fabs(c) > 1e-9; });
    if (lead != row + un && *lead < 0)
      for (std::size_t i = 0; i < un; ++i) row[i] = -row[i] + 0.0;
  }

  r.occupation.assign(un, 0);
  for (std::size_t k = 0; k < un; ++k) {
    const int left = ne - 2 * static_cast<int>(k);
    r.occupation[k] = std::clamp(left, 0, 2);
    r.total_energy += r.occupation[k] * r.energies[k];
  }
  // Populations and bond orders as sums over the occupied orbitals in
  // order, each orbital's row read once.
  const std::size_t occupied = static_cast<std::size_t>((ne + 1) / 2);
  for (std::size_t i = 0; i < un; ++i)
    for (std::size_t k = 0; k < couples.neighbours[i].size(); ++k) {
      const int j = couples.neighbours[i][k];
      if (static_cast<std::size_t>(j) > i && std::fabs(couples.values[i][k]) > bonded)
        r.bonds.push_back({static_cast<int>(i), j, 0.0});
    }
  r.populations.assign(un, 0.0);
  for (std::size_t k = 0; k < occupied; ++k) {
    const double occ = r.occupation[k];
    const double* c = r.coefficients.data() + k * un;
    for (std::size_t i = 0; i < un; ++i) r.populations[i] += occ * c[i] * c[i];
    for (auto& b : r.bonds) b.order += occ * c[b.i] * c[b.j];
  }
  for (std::size_t i = 0; i < un; ++i) r.electron_sum += r.populations[i];
  return r;
}

}  // namespace

general_result solve_general(std::span<const double> h, int n, int ne) {
  if (n < 1) throw std::invalid_argument("the order must be at least 1, not " + std::to_string(n));
  const auto un = static_cast<std::size_t>(n);
  if (h.size() != un * un)
    throw std::invalid_argument("a matrix of order " + std::to_string(n) + " has " + std::to_string(un * un) +
                                " elements, not " + std::to_string(h.size()));
  check_electrons(n, ne);
  return solve_couplings(couplings_of(h, n), n, ne);
}

general_result solve_general(std::span<const double> diagonal, std::span<const general_coupling> couplings, int ne) {
  const int n = static_cast<int>(diagonal.size());
  if (n < 1) throw std::invalid_argument("the order must be at least 1, not 0");
  check_electrons(n, ne);
  return solve_couplings(couplings_of(diagonal, couplings), n, ne);
}

}  // namespace orbset
