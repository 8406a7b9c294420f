// The deck reader of the library against orbset-check, on the same bytes:
// the deck checker must find an error exactly where the program would stop.
// The program's stop is the library's: the reader's deck_error, or the
// first block that solve() refuses or ends by a trap. The checker's first
// error must stand on the card the reader names (and on its columns, where
// the reader names them), or within the block that stops.
//
// Built with -fsanitize=fuzzer this is a libFuzzer target. Built with
// FUZZ_REPLAY it has a main() of its own that replays the stored inputs as
// an ordinary test.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orbset-check/checks.hpp"
#include "orbset/block.hpp"
#include "orbset/deck.hpp"

namespace {

// Where the program stops: nowhere, or on the card at line (columns first
// to last, 0 when not named), or somewhere among the lines of a block.
struct stop {
  bool stops = false;
  int line = 0, first_col = 0, last_col = 0;
  int block_first = 0, block_last = 0;  // a block refused or trapped
};

// The columns the reader names in its place text: ", column N" or
// ", columns A-B".
void columns_named(const std::string& where, stop& s) {
  if (std::size_t at = where.find(", columns "); at != std::string::npos) {
    std::sscanf(where.c_str() + at, ", columns %d-%d", &s.first_col, &s.last_col);
  } else if ((at = where.find(", column ")) != std::string::npos) {
    std::sscanf(where.c_str() + at, ", column %d", &s.first_col);
    s.last_col = s.first_col;
  }
}

stop library_stop(const char* data, std::size_t size) {
  stop s;
  orbset::deck_reader in(data, size);
  orbset::block_input b;
  for (;;) {
    const int title_line = in.line() + 1;
    try {
      if (!in.next(b)) return s;
    } catch (const orbset::deck_error& e) {
      s.stops = true;
      s.line = e.line();
      columns_named(e.where(), s);
      return s;
    }
    // A negative order is reported without matrix cards: no stop.
    if (b.n < 1) continue;
    const orbset::block_result r = orbset::solve(b);
    if (r.end != orbset::block_end::normal) {
      s.stops = true;
      s.block_first = title_line;
      s.block_last = in.line();
      return s;
    }
  }
}

[[noreturn]] void broken(const char* what, const stop& s, const orbset::check::diagnostic* e) {
  std::fprintf(stderr, "%s: the program stops %s at line %d (columns %d-%d, block lines %d-%d); ", what,
               s.stops ? "" : "never", s.line, s.first_col, s.last_col, s.block_first, s.block_last);
  if (e)
    std::fprintf(stderr, "the checker's error: line %d, column %d, %d columns: %s\n", e->line, e->col, e->len,
                 e->message.c_str());
  else
    std::fprintf(stderr, "the checker finds no error\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const stop s = library_stop(text, size);
  const orbset::check::findings f = orbset::check::check_deck(std::string_view(text, size));
  const orbset::check::diagnostic* e = nullptr;
  for (const auto& d : f.all)
    if (d.sev == orbset::check::severity::error) {
      e = &d;
      break;
    }
  if (!s.stops && e) broken("the checker finds an error", s, e);
  if (s.stops && !e) broken("the checker misses a stop", s, e);
  if (!s.stops) return 0;
  if (s.block_first) {
    if (e->line < s.block_first || e->line > s.block_last) broken("the error is outside the block", s, e);
    return 0;
  }
  if (e->line != s.line) broken("the error is on another line", s, e);
  if (s.first_col && (e->col != s.first_col || e->col + e->len - 1 != s.last_col))
    broken("the error marks other columns", s, e);
  return 0;
}

#ifdef FUZZ_REPLAY

#include "replay.hpp"

int main(int argc, char** argv) {
  const int count = orbset::fuzz::replay(argc, argv, [](const std::string& bytes) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  });
  std::printf("%d inputs replayed, the checker's verdict the program's on each\n", count);
  return count > 0 ? 0 : 1;
}

#endif
