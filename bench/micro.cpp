// Micro benchmarks of the parts of a run: the eigen-solver by order (product
// and plain baseline, and eight blocks at a time in the lanes), the deck reader per card, fixfld per field, the
// report's rows per field, and one whole block in memory.
//
//   micro [--deck=FILE] [Google Benchmark flags]
//
// The matrices and cards come from a deck made by gendeck.py at build time
// (or from FILE). Before anything is timed, the two solvers must agree bit
// for bit on every block of that deck.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/fpenv.hpp"
#include "kernels/eigen.hpp"
#include "kernels/eigen_lanes.hpp"
#include "packed.hpp"
#include "run/engine/deck/deck.hpp"
#include "run/program/program_run.hpp"
#include "run/engine/report/report_fields.hpp"
#include "run/engine/report/report_fields_fast.hpp"
#include "run/engine/report/report_fields_row.hpp"
#include "run/engine/report/report.hpp"
#include "run/engine/state.hpp"

namespace {

using namespace orbset;

std::string deck_text;
bench::packed_deck packs;
std::map<int, std::vector<std::size_t>> by_order;  // block indices of each order

// The deck's cards, grouped by kind.
struct cards {
  std::string titles, orders;
  std::map<int, std::string> rows;  // matrix card i of every block with n >= i
  std::size_t ntitles = 0, norders = 0;
  std::map<int, std::size_t> nrows;
  std::string typical;  // one whole block of order 10
} card;

void split_cards() {
  std::vector<std::string_view> lines;
  std::string_view t = deck_text;
  while (!t.empty()) {
    const std::size_t e = t.find('\n');
    const std::size_t len = e == std::string_view::npos ? t.size() : e + 1;
    lines.push_back(t.substr(0, len));
    t.remove_prefix(len);
  }
  for (std::size_t k = 0; k + 1 < lines.size();) {
    const int n = std::atoi(std::string(lines[k + 1].substr(0, 3)).c_str());
    if (n <= 0 || k + 2 + static_cast<std::size_t>(n) > lines.size()) break;
    card.titles += lines[k];
    card.orders += lines[k + 1];
    ++card.ntitles;
    ++card.norders;
    for (int i = 1; i <= n; ++i) {
      card.rows[i] += lines[k + 1 + static_cast<std::size_t>(i)];
      ++card.nrows[i];
    }
    if (n == 10 && card.typical.empty())
      for (std::size_t j = k; j < k + 12; ++j) card.typical += lines[j];
    k += 2 + static_cast<std::size_t>(n);
  }
}

void eigen_by_order(benchmark::State& state, eigen_fn f) {
  const int n = static_cast<int>(state.range(0));
  const auto& list = by_order[n];
  if (list.empty()) {
    state.SkipWithError("no block of this order in the deck");
    return;
  }
  vec400 av, cv;
  std::size_t k = 0;
  for (auto _ : state) {
    packs.load(list[k], av);
    f(av, cv, n, 0, nullptr);
    benchmark::DoNotOptimize(av);
    benchmark::DoNotOptimize(cv);
    if (++k == list.size()) k = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::to_string(list.size()) + " matrices");
}

void BM_eigen(benchmark::State& state) { eigen_by_order(state, orbset::eigen); }
void BM_eigen_plain(benchmark::State& state) {
  eigen_by_order(state, orbset::eigen_plain);
}
// Eight blocks of order n at a time in the lanes (solve_many's solver);
// items are blocks, so items per second compare with BM_eigen's.
void BM_eigen_lanes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto& list = by_order[n];
  if (!has_eigen_lanes_avx512() || list.empty()) {
    state.SkipWithError(list.empty() ? "no block of this order in the deck" : "no AVX-512 on this machine");
    return;
  }
  vec400 av[eigen_lane_count], cv[eigen_lane_count];
  vec400* pa[eigen_lane_count];
  vec400* pc[eigen_lane_count];
  for (int j = 0; j < eigen_lane_count; ++j) {
    pa[j] = &av[j];
    pc[j] = &cv[j];
  }
  std::size_t k = 0;
  for (auto _ : state) {
    for (int j = 0; j < eigen_lane_count; ++j) {
      packs.load(list[k], av[j]);
      if (++k == list.size()) k = 0;
    }
    benchmark::DoNotOptimize(eigen_lanes_avx512(pa, pc, eigen_lane_count, n));
    benchmark::DoNotOptimize(av);
    benchmark::DoNotOptimize(cv);
  }
  state.SetItemsProcessed(state.iterations() * eigen_lane_count);
  state.SetLabel(std::to_string(list.size()) + " matrices");
}

// The lanes give eigen()'s bits for every block they finish: checked on
// the whole deck, a group of eight of one order at a time, before anything
// is timed. Returns the blocks checked, or exits.
std::size_t check_lanes() {
  if (!has_eigen_lanes_avx512()) return 0;
  std::size_t checked = 0;
  for (const auto& [n, list] : by_order)
    for (std::size_t first = 0; first < list.size(); first += eigen_lane_count) {
      const int count = static_cast<int>(std::min<std::size_t>(eigen_lane_count, list.size() - first));
      vec400 av[eigen_lane_count], cv[eigen_lane_count];
      vec400* pa[eigen_lane_count];
      vec400* pc[eigen_lane_count];
      for (int j = 0; j < count; ++j) {
        packs.load(list[first + static_cast<std::size_t>(j)], av[j]);
        pa[j] = &av[j];
        pc[j] = &cv[j];
      }
      const unsigned done = eigen_lanes_avx512(pa, pc, count, n);
      for (int j = 0; j < count; ++j) {
        vec400 a, c;
        packs.load(list[first + static_cast<std::size_t>(j)], a);
        eigen(a, c, n, 0);
        const bool same = std::memcmp(a.v.data(), av[j].v.data(), sizeof(float) * static_cast<std::size_t>(n * (n + 1) / 2)) == 0 &&
                          std::memcmp(c.v.data(), cv[j].v.data(), sizeof(float) * static_cast<std::size_t>(n * n)) == 0;
        if (((done >> j) & 1u) && !same) {
          std::fprintf(stderr, "block %zu: the lanes and eigen differ\n", list[first + static_cast<std::size_t>(j)]);
          std::exit(1);
        }
        checked += (done >> j) & 1u;
      }
    }
  return checked;
}

BENCHMARK(BM_eigen)->DenseRange(2, 20);
BENCHMARK(BM_eigen_lanes)->DenseRange(2, 20);
BENCHMARK(BM_eigen_plain)->DenseRange(2, 20);

// Reads all of text with op per card; reports the time of one card.
template <class Op>
void per_card(benchmark::State& state, const std::string& text, std::size_t ncards, Op op) {
  std::optional<card_reader> in;
  for (auto _ : state) {
    in.emplace(text.data(), text.size());
    for (std::size_t c = 0; c < ncards; ++c) op(*in);
  }
  const auto total = static_cast<double>(state.iterations()) * static_cast<double>(ncards);
  state.counters["per_card"] =
      benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<std::int64_t>(total));
}

void BM_rdtitl(benchmark::State& state) {
  char name[title_len];
  per_card(state, card.titles, card.ntitles, [&](card_reader& in) {
    in.rdtitl(name);
    benchmark::DoNotOptimize(name);
  });
}
BENCHMARK(BM_rdtitl);

void BM_rdord(benchmark::State& state) {
  int n = 0, ne = 0;
  per_card(state, card.orders, card.norders, [&](card_reader& in) {
    in.rdord(n, ne);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(ne);
  });
}
BENCHMARK(BM_rdord);

void BM_rdrow(benchmark::State& state) {
  const int i = static_cast<int>(state.range(0));
  mat20 a;
  per_card(state, card.rows[i], card.nrows[i], [&](card_reader& in) {
    in.rdrow(a, i);
    benchmark::DoNotOptimize(a);
  });
}
BENCHMARK(BM_rdrow)->Arg(1)->Arg(6)->Arg(10)->Arg(14)->Arg(20);

// Every card of the deck in order, as a run reads them.
void BM_deck_all_cards(benchmark::State& state) {
  std::optional<card_reader> in;
  char name[title_len];
  mat20 a;
  std::size_t ncards = 0;
  for (auto _ : state) {
    in.emplace(deck_text.data(), deck_text.size());
    ncards = 0;
    while (in->rdtitl(name)) {
      int n = 0, ne = 0;
      in->rdord(n, ne);
      for (int i = 1; i <= n; ++i) in->rdrow(a, i);
      ncards += 2 + static_cast<std::size_t>(n);
    }
    benchmark::DoNotOptimize(a);
  }
  const auto total = static_cast<double>(state.iterations()) * static_cast<double>(ncards);
  state.counters["per_card"] =
      benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(BM_deck_all_cards);

// Values like those of a report's fields, block by block from the deck. wide:
// the 8-column fields with 4 decimals, that is eigenvalues, eigenvector
// coefficients and bond orders (tiny negative ones among them), with a few
// too wide or needing the general rendering mixed in. echo: the 6-column
// fields with 2 decimals, the input matrices.
struct field_values {
  std::vector<float> wide, echo;
};

field_values report_values() {
  field_values fv;
  for (std::size_t b = 0; b < packs.blocks.size() && fv.wide.size() < 20000; ++b) {
    vec400 a, r;
    packs.load(b, a);
    const int n = packs.blocks[b].n;
    for (int k = 1; k <= n * (n + 1) / 2; ++k) fv.echo.push_back(a(k));
    orbset::eigen(a, r, n, 0);
    for (int j = 1; j <= n; ++j) fv.wide.push_back(a(j + (j * j - j) / 2));
    for (int k = 1; k <= n * n; ++k) fv.wide.push_back(r(k));
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= j; ++i) {
        float p = 0.0f;
        for (int l = 1; l <= n / 2; ++l) p += 2.0f * r(i + (l - 1) * n) * r(j + (l - 1) * n);
        fv.wide.push_back(p);
      }
  }
  const float extra[] = {-0.0f, 1.0E-5f, 123.45678f, -999.9999f, 1.0E5f, -3.0E7f};
  for (std::size_t k = 0; k < fv.wide.size(); k += 50) fv.wide[k] = extra[(k / 50) % std::size(extra)];
  return fv;
}

enum class fixfld_entry { plain, coef, echo };

// One report field: through the plain form, the entry for any shape (8
// columns with 4 decimals), or through the scalar fast renderings the
// report's rows use for their two shapes, 8 columns with 4 decimals and 6
// with 2.
void BM_fixfld(benchmark::State& state, fixfld_entry entry) {
  static const field_values fv = report_values();
  const std::vector<float>& v = entry == fixfld_entry::echo ? fv.echo : fv.wide;
  char out[8];
  std::size_t k = 0;
  for (auto _ : state) {
    switch (entry) {
      case fixfld_entry::plain: fixfld(v[k], 8, 4, out); break;
      case fixfld_entry::coef: fixfld_shape<8, 4>(v[k], out); break;
      case fixfld_entry::echo: fixfld_shape<6, 2>(v[k], out); break;
    }
    benchmark::DoNotOptimize(out);
    if (++k == v.size()) k = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::to_string(v.size()) + " values");
}
BENCHMARK_CAPTURE(BM_fixfld, plain, fixfld_entry::plain);
BENCHMARK_CAPTURE(BM_fixfld, coef, fixfld_entry::coef);
BENCHMARK_CAPTURE(BM_fixfld, echo, fixfld_entry::echo);

// The rows of a report's common shapes as rowlin gets them, from the deck's
// blocks: matrices stored column by column nmax apart, so that a row's values
// are nmax apart (the eigenvalues side by side), in lines of at most 16
// values. wide, 8 columns with 4 decimals: each block's eigenvalues, the rows
// of its coefficients and of the lower triangle of its bond orders. echo, 6
// columns with 2 decimals: the rows of the triangle of its input matrix.
struct row_set {
  struct row {
    std::size_t at;
    int n, stride;
  };
  std::vector<float> values;
  std::vector<row> rows;
  std::size_t fields = 0;

  // Room for one matrix; returns where it starts.
  std::size_t matrix() {
    values.resize(values.size() + nmax * nmax);
    return values.size() - nmax * nmax;
  }
  void add(std::size_t at, int n, int stride) {
    for (int first = 0; first < n; first += 16) {
      rows.push_back({at + static_cast<std::size_t>(first * stride), std::min(16, n - first), stride});
      fields += static_cast<std::size_t>(rows.back().n);
    }
  }
};

struct report_rows {
  row_set wide, echo;
};

report_rows make_report_rows() {
  report_rows rr;
  row_set& w = rr.wide;
  row_set& e = rr.echo;
  const auto at = [](std::size_t m, int i, int j) { return m + static_cast<std::size_t>((i - 1) + (j - 1) * nmax); };
  for (std::size_t b = 0; b < packs.blocks.size() && w.fields < 20000; ++b) {
    vec400 a, r;
    packs.load(b, a);
    const int n = packs.blocks[b].n;
    const std::size_t in = e.matrix();
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= j; ++i) e.values[at(in, i, j)] = e.values[at(in, j, i)] = a(i + (j * j - j) / 2);
    for (int i = 1; i <= n; ++i) e.add(at(in, i, 1), i, nmax);

    orbset::eigen(a, r, n, 0);
    const std::size_t ev = w.values.size();
    for (int j = 1; j <= n; ++j) w.values.push_back(a(j + (j * j - j) / 2));
    w.add(ev, n, 1);
    const std::size_t c = w.matrix();
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) w.values[at(c, i, j)] = r(i + (j - 1) * n);
    for (int k = 1; k <= n; ++k) w.add(at(c, k, 1), n, nmax);
    const std::size_t p = w.matrix();
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        float q = 0.0f;
        for (int l = 1; l <= n / 2; ++l) q += 2.0f * r(i + (l - 1) * n) * r(j + (l - 1) * n);
        w.values[at(p, i, j)] = q;
      }
    for (int i = 1; i <= n; ++i) w.add(at(p, i, 1), i, nmax);
  }
  return rr;
}

enum class row_entry { coef, coef_scalar, coef_mixed, coef_mixed_scalar, echo, echo_scalar };

// One line of fields of a report row, timed per field: through fixrow, as
// rowlin renders it, or through its scalar form, a field at a time as rowlin
// did before rows had a vector form. mixed: the wide rows with every 50th
// value replaced by one of BM_fixfld's extras, four in six of which leave
// the fixed layout and send their group to the scalar code; a run's values
// almost never do.
void BM_fixrow(benchmark::State& state, row_entry entry) {
  static const report_rows rr = make_report_rows();
  static const row_set mixed = [] {
    row_set m = rr.wide;
    const float extra[] = {-0.0f, 1.0E-5f, 123.45678f, -999.9999f, 1.0E5f, -3.0E7f};
    std::size_t k = 0;
    for (const auto& row : m.rows)
      for (int i = 0; i < row.n; ++i, ++k)
        if (k % 50 == 0) m.values[row.at + static_cast<std::size_t>(i * row.stride)] = extra[(k / 50) % std::size(extra)];
    return m;
  }();
  const bool six = entry == row_entry::echo || entry == row_entry::echo_scalar;
  const bool scalar = entry == row_entry::coef_scalar || entry == row_entry::coef_mixed_scalar ||
                     entry == row_entry::echo_scalar;
  const row_set& set = six ? rr.echo
                     : entry == row_entry::coef_mixed || entry == row_entry::coef_mixed_scalar ? mixed
                                                                                               : rr.wide;
  using render = void (*)(const float*, int, int, char*);
  const render f = six ? (scalar ? detail::fixrow_scalar<6, 2> : fixrow<6, 2>)
                       : (scalar ? detail::fixrow_scalar<8, 4> : fixrow<8, 4>);
  char out[16 * 8];
  std::size_t k = 0;
  std::int64_t fields = 0;
  for (auto _ : state) {
    const auto& row = set.rows[k];
    f(set.values.data() + row.at, row.n, row.stride, out);
    benchmark::DoNotOptimize(out);
    fields += row.n;
    if (++k == set.rows.size()) k = 0;
  }
  state.SetItemsProcessed(fields);
  state.counters["per_field"] =
      benchmark::Counter(static_cast<double>(fields), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(std::to_string(set.rows.size()) + " lines, " + std::to_string(set.fields) + " values" +
                 (detail::row_avx2_available() ? "" : ", no AVX2 here"));
}
BENCHMARK_CAPTURE(BM_fixrow, coef, row_entry::coef);
BENCHMARK_CAPTURE(BM_fixrow, coef_scalar, row_entry::coef_scalar);
BENCHMARK_CAPTURE(BM_fixrow, coef_mixed, row_entry::coef_mixed);
BENCHMARK_CAPTURE(BM_fixrow, coef_mixed_scalar, row_entry::coef_mixed_scalar);
BENCHMARK_CAPTURE(BM_fixrow, echo, row_entry::echo);
BENCHMARK_CAPTURE(BM_fixrow, echo_scalar, row_entry::echo_scalar);

// One typical block (order 10) through the whole run in memory: reading,
// echo, packing, eigen, analysis and every report line, into a report that
// discards its text.
void BM_block_run(benchmark::State& state) {
  static block_storage s;
  std::optional<card_reader> in;
  std::optional<report> out;
  for (auto _ : state) {
    in.emplace(card.typical.data(), card.typical.size());
    out.emplace(-1, true);
    if (program_run(*in, *out, s) != 0) {
      state.SkipWithError("the run did not end normally");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(out ? out->written() : 0));
}
BENCHMARK(BM_block_run);

}  // namespace

int main(int argc, char** argv) {
  std::string path = ORBSET_MICRO_DECK;
  std::vector<char*> args;
  for (int k = 0; k < argc; ++k) {
    if (std::strncmp(argv[k], "--deck=", 7) == 0)
      path = argv[k] + 7;
    else
      args.push_back(argv[k]);
  }
  int nargs = static_cast<int>(args.size());
  benchmark::Initialize(&nargs, args.data());
  if (benchmark::ReportUnrecognizedArguments(nargs, args.data())) return 2;

  // The run's floating-point mode, traps included, for everything timed.
  fpsetup();
  deck_text = bench::read_file(path);
  packs = bench::pack_deck(deck_text);
  for (std::size_t b = 0; b < packs.blocks.size(); ++b)
    by_order[packs.blocks[b].n].push_back(b);
  split_cards();
  const std::size_t checked = bench::check_identical(packs);
  std::fprintf(stderr, "%s: %zu blocks; eigen and eigen_plain agree bit for bit\n",
               path.c_str(), checked);
  if (has_eigen_lanes_avx512())
    std::fprintf(stderr, "%s: %zu blocks finished in the lanes, each with eigen's bits\n", path.c_str(),
                 check_lanes());
  if (card.typical.empty()) {
    std::fprintf(stderr, "the deck has no block of order 10\n");
    return 2;
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
