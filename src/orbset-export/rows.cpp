#include "rows.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "common/cpu.hpp"

namespace orbset::exporter {

namespace {

// The longest text of one value, "-1.17549435e-38", and its comma.
constexpr std::size_t widest_value = 16;
constexpr std::size_t parallel_from = std::size_t{1} << 16;
constexpr int most_threads = 8;

// Rows [first, last) as "[v,v,...]," each (the caller drops the last
// comma), into out, which holds enough for the widest values.
std::size_t render(std::size_t first, std::size_t last, std::size_t cols, const row_source& row, char* out) {
  std::vector<double> values(cols);
  char* p = out;
  for (std::size_t i = first; i < last; ++i) {
    row(i, values.data());
    *p++ = '[';
    for (std::size_t j = 0; j < cols; ++j) {
      if (j) *p++ = ',';
      p = append_real(p, values[j]);
    }
    *p++ = ']';
    *p++ = ',';
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace

record matrix_rows(std::size_t rows, std::size_t cols, const row_source& row, int threads) {
  if (threads <= 0) threads = std::min(usable_cpus(), most_threads);
  const std::size_t values = rows * cols;
  std::size_t parts = values < parallel_from ? 1 : std::min<std::size_t>(static_cast<std::size_t>(threads), rows);
  if (parts == 0) parts = 1;
  // Each part renders its rows into its own stretch of the one buffer,
  // sized for the widest values; the stretches are then closed up.
  const std::size_t row_room = cols * widest_value + 3;
  std::vector<std::size_t> first(parts + 1), size(parts);
  for (std::size_t t = 0; t <= parts; ++t) first[t] = rows * t / parts;
  raw_bytes text(2 + rows * row_room);
  char* base = reinterpret_cast<char*>(text.data()) + 1;
  auto work = [&](std::size_t t) { size[t] = render(first[t], first[t + 1], cols, row, base + first[t] * row_room); };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < parts; ++t) helpers.emplace_back(work, t);
    work(0);
  }
  text[0] = '[';
  char* out = base + size[0];
  for (std::size_t t = 1; t < parts; ++t) {
    std::memmove(out, base + first[t] * row_room, size[t]);
    out += size[t];
  }
  if (rows > 0) --out;  // the last row's comma
  *out++ = ']';
  text.resize(static_cast<std::size_t>(out - reinterpret_cast<char*>(text.data())));
  return raw_json(std::move(text));
}

record matrix_rows(const double* x, std::size_t rows, std::size_t cols, int threads) {
  return matrix_rows(
      rows, cols, [x, cols](std::size_t i, double* row) { std::memcpy(row, x + i * cols, cols * sizeof(double)); },
      threads);
}

}  // namespace orbset::exporter
