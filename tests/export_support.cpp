/*
 * Builds deck text from diagonal values and bond lists, with generators for common bond patterns,
 * and wraps the shared program runner for tests that need only arguments and a directory.
 */
#include "export_support.hpp"

#include <algorithm>
#include <cstdio>

namespace orbset::test {

std::string deck_block(const std::string& title, int ne, const std::vector<double>& h,
                       const std::vector<bond>& bonds) {
  const int n = static_cast<int>(h.size());
  std::vector<std::vector<double>> a(h.size(), std::vector<double>(h.size(), 0.0));
  for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = h[static_cast<std::size_t>(i)];
  for (const auto& b : bonds) {
    const auto hi = static_cast<std::size_t>(std::max(b.i, b.j)), lo = static_cast<std::size_t>(std::min(b.i, b.j));
    // The larger index picks the row, so ring's closing bond {0, 5} lands in a[5][0]; only the
    // lower triangle is printed. A repeated pair overwrites.
    a[hi][lo] = b.k;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3d%3d", n, ne);
  std::string out = title + "\n" + buf + "\n";
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j) {
      // Values must round to between -9.99 and 99.99 to keep the five-column alignment.
      std::snprintf(buf, sizeof buf, "%5.2f", a[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
      out += buf;
    }
    out += "\n";
  }
  return out;
}

std::vector<bond> chain(int n) {
  std::vector<bond> b;
  for (int i = 0; i + 1 < n; ++i) b.push_back({i, i + 1, 1.0});
  return b;
}

// Needs n of at least 3: at 2 the closing bond merely repeats {0, 1}.
std::vector<bond> ring(int n) {
  auto b = chain(n);
  b.push_back({0, n - 1, 1.0});
  return b;
}

ran run_in(const std::filesystem::path& dir, const std::vector<std::string>& argv) {
  command c;
  c.argv = argv;
  c.dir = dir;
  return run_program(c);
}

}  // namespace orbset::test
