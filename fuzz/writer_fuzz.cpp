// The card writer read back: blocks made from the input's bytes, written by
// write_cards and read by the deck reader, come back with the same title
// (padded to its card), order, electron count and matrix bits. Each element
// is either the value the reader makes of five of the input's bytes, which
// the writer must always be able to write, or four bytes taken as a 32-bit
// pattern, which it writes back exactly or refuses; a refused block must
// hold such an element or a title with a line end.
//
// Built with -fsanitize=fuzzer this is a libFuzzer target. Built with
// FUZZ_REPLAY it has a main() of its own that replays the stored inputs as
// an ordinary test.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "orbset/block.hpp"
#include "orbset/deck.hpp"
#include "run/engine/deck/deck_fields.hpp"

namespace {

// The input taken from the front; zeros once it is used up.
struct bytes {
  const std::uint8_t* p;
  std::size_t left;
  std::uint8_t next() {
    if (!left) return 0;
    --left;
    return *p++;
  }
  bool empty() const { return left == 0; }
};

[[noreturn]] void broken(const std::string& what, const std::string& cards) {
  std::fprintf(stderr, "%s\ncards:\n%s\n", what.c_str(), cards.c_str());
  std::abort();
}

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bytes in{data, size};
  std::vector<orbset::block_input> blocks;
  std::string cards;
  while (!in.empty() && blocks.size() < 8) {
    orbset::block_input b;
    b.n = 1 + in.next() % orbset::max_order;
    b.ne = in.next() % (orbset::most_electrons(b.n) + 100) - 99;
    const int title = in.next() % (orbset::title_width + 1);
    for (int k = 0; k < title; ++k) b.title += static_cast<char>(in.next());
    bool must_write = b.title.find_first_of("\r\n") == std::string::npos;
    for (int i = 0; i < b.n; ++i)
      for (int j = 0; j <= i; ++j) {
        float& v = b.h[i][j];
        if (in.next() & 1) {
          std::uint32_t raw = 0;
          for (int k = 0; k < 4; ++k) raw = raw << 8 | in.next();
          v = std::bit_cast<float>(raw);
          if (!orbset::card_field(v)) must_write = false;
        } else {
          char field[5];
          for (char& c : field) c = static_cast<char>(in.next());
          if (!orbset::realval(field, 5, v)) v = 0.0f;
          if (!orbset::card_field(v)) broken("no field for the value of \"" + std::string(field, 5) + "\"", "");
        }
      }
    std::string out;
    try {
      orbset::write_cards(b, out);
    } catch (const std::invalid_argument& e) {
      if (must_write) broken(std::string("a writable block refused: ") + e.what(), "");
      continue;
    }
    if (!must_write) broken("a block written that holds what cannot be", out);
    cards += out;
    blocks.push_back(b);
  }

  orbset::deck_reader back(cards.data(), cards.size());
  for (const orbset::block_input& want : blocks) {
    orbset::block_input got;
    try {
      if (!back.next(got)) broken("a block missing", cards);
    } catch (const orbset::deck_error& e) {
      broken(std::string("the cards are refused: ") + e.what(), cards);
    }
    std::string title = want.title;
    title.resize(orbset::title_width, ' ');
    if (got.title != title || got.n != want.n || got.ne != want.ne) broken("another title or order card", cards);
    for (int i = 0; i < want.n; ++i)
      for (int j = 0; j <= i; ++j)
        if (bits(got.h[i][j]) != bits(want.h[i][j]))
          broken("element (" + std::to_string(i + 1) + ", " + std::to_string(j + 1) + ") comes back as another value",
                 cards);
  }
  orbset::block_input extra;
  if (back.next(extra)) broken("a block more than written", cards);
  return 0;
}

#ifdef FUZZ_REPLAY

#include "replay.hpp"

int main(int argc, char** argv) {
  const int count = orbset::fuzz::replay(argc, argv, [](const std::string& bytes) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  });
  std::printf("%d inputs replayed, every written block read back bit for bit\n", count);
  return count > 0 ? 0 : 1;
}

#endif
