// How fast orbset-check gets through a deck: the whole check of a generated
// deck held in memory, counted in blocks per second. The checker reads and
// judges every card but solves nothing, so it should outrun a run by far.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "orbset-check/checks.hpp"

namespace {

const std::string& deck() {
  static const std::string text = [] {
    std::ifstream f(ORBSET_MICRO_DECK, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }();
  return text;
}

// Blocks in the deck: one order card each, found by the checker itself
// reading no further than the cards.
long blocks_in(const std::string& d) {
  long n = 0;
  std::size_t line = 0;
  int expect = 0;  // 0: title next; -1: order next; k > 0: k matrix cards left
  while (line < d.size()) {
    const std::size_t end = d.find('\n', line);
    if (expect == 0) {
      expect = -1;
    } else if (expect == -1) {
      expect = std::stoi(d.substr(line, 3));
      ++n;
    } else {
      --expect;
    }
    line = end == std::string::npos ? d.size() : end + 1;
  }
  return n;
}

void BM_check_deck(benchmark::State& state) {
  const std::string& d = deck();
  const long blocks = blocks_in(d);
  for (auto _ : state) {
    const auto f = orbset::check::check_deck(d);
    if (f.status() != 0) state.SkipWithError("the generated deck is not clean");
    benchmark::DoNotOptimize(f.all.data());
  }
  state.SetItemsProcessed(state.iterations() * blocks);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(d.size()));
  state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_check_deck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
