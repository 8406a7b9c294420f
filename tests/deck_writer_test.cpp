// The card writer: blocks written as cards and read back by the deck reader
// give the same bits, the fields are the spellings a person would write,
// and a block that could not come back as it is is refused.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "orbset/deck.hpp"

namespace orbset {
namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Every block of the deck text, read back by the reader.
std::vector<block_input> read_back(const std::string& cards) {
  deck_reader in(cards.data(), cards.size());
  std::vector<block_input> got;
  for (block_input b; in.next(b);) got.push_back(b);
  return got;
}

void expect_same_block(const block_input& want, const block_input& got) {
  std::string title = want.title;
  title.resize(static_cast<std::size_t>(title_width), ' ');  // the reader pads the card
  EXPECT_EQ(got.title, title);
  EXPECT_EQ(got.n, want.n);
  EXPECT_EQ(got.ne, want.ne);
  for (int i = 0; i < want.n; ++i)
    for (int j = 0; j <= i; ++j)
      EXPECT_EQ(bits(got.h[i][j]), bits(want.h[i][j])) << "element (" << i + 1 << ", " << j + 1 << ")";
}

const float quiet_nan = std::numeric_limits<float>::quiet_NaN();

TEST(CardField, SpellingsAndTheirBits) {
  struct row {
    float v;
    const char* text;  // nullptr: no five columns read back as v
  };
  const row rows[] = {
      // The usual spellings, those of hand-written decks.
      {0.0f, "   0."}, {-0.0f, "  -0."}, {1.0f, "   1."}, {-1.0f, "  -1."}, {0.1f, "  0.1"},
      {-0.45f, "-0.45"}, {1500.0f, "1500."}, {12.25f, "12.25"}, {1e-5f, "1e-05"}, {8e9f, "8e+09"},
      // The widest fields: a decimal without its leading zero or its point,
      // a whole number as digits and exponent, a bare-sign exponent.
      {0.1234f, ".1234"}, {-0.125f, "-.125"}, {12345.0f, "12345"}, {-1234.0f, "-1234"},
      {1e5f, "1e+05"}, {-2e7f, " -2e7"}, {1.5e-9f, "15-10"}, {3.4e38f, "34e37"},
      // Subnormal: 1e-40 and the smallest of all, 2^-149, which 1e-45 gives.
      {1e-40f, "1e-40"}, {std::bit_cast<float>(1u), "1e-45"}, {-1e-41f, "-1-41"},
      {std::numeric_limits<float>::infinity(), "  inf"}, {-std::numeric_limits<float>::infinity(), " -inf"},
      // Too many digits, or too wide in every spelling.
      {0.1234567f, nullptr}, {std::numeric_limits<float>::max(), nullptr},
      {std::numeric_limits<float>::min(), nullptr}, {-0.1234f, nullptr}, {123456.0f, nullptr},
      // A NaN other than the one the reader makes of "nan".
      {std::bit_cast<float>(bits(quiet_nan) | 1u), nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text ? r.text : "(none)");
    const auto f = card_field(r.v);
    if (!r.text) {
      EXPECT_FALSE(f) << *f;
      continue;
    }
    ASSERT_TRUE(f);
    EXPECT_EQ(*f, r.text);
  }
  // The reader's own NaN, of either sign, is written as it reads it.
  for (const char* text : {"  nan", " -nan"}) {
    block_input b;
    const std::string deck = std::string("t\n  1  0\n") + text + "\n";
    ASSERT_TRUE(deck_reader(deck.data(), deck.size()).next(b));
    const auto f = card_field(b.h[0][0]);
    ASSERT_TRUE(f) << text;
    EXPECT_EQ(*f, text);
  }
}

TEST(WriteCards, ReadBackGivesTheSameBits) {
  // Twenty centres holding the awkward values, then blocks at the edges of
  // the order card and the title card, in one deck.
  const float awkward[] = {-0.0f, 0.1234f, -0.125f, 12345.0f, 1e-40f, std::bit_cast<float>(1u),
                           3.4e38f, 1.5e-9f, -std::numeric_limits<float>::infinity(), 8e9f, 0.51f,
                           -0.45f, 1.0f, 0.0f, quiet_nan};
  std::vector<block_input> blocks(4);
  blocks[0].title = "twenty centres, awkward values";
  blocks[0].n = max_order;
  blocks[0].ne = 2 * max_order;
  std::size_t k = 0;
  for (int i = 0; i < max_order; ++i)
    for (int j = 0; j <= i; ++j) blocks[0].h[i][j] = awkward[k++ % std::size(awkward)];
  blocks[1].title = std::string(static_cast<std::size_t>(title_width) - 3, ',') + "end";  // the whole card
  blocks[1].n = 1;
  blocks[1].ne = -99;
  blocks[1].h[0][0] = -1.0f;
  blocks[2].title = "";  // a blank title card
  blocks[2].n = 2;
  blocks[2].ne = 0;
  blocks[2].h[1][0] = 1.0f;
  blocks[3].title = "upper triangle ignored";
  blocks[3].n = 3;
  blocks[3].ne = 3;
  blocks[3].h[0][2] = 7.0f;  // not written, not read
  blocks[3].h[2][0] = 2.0f;

  std::string deck;
  for (const block_input& b : blocks) write_cards(b, deck);
  deck += "\n  0  0\n";
  const std::vector<block_input> got = read_back(deck);
  ASSERT_EQ(got.size(), blocks.size());
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    SCOPED_TRACE("block " + std::to_string(b + 1));
    blocks[b].h[0][2] = 0.0f;
    expect_same_block(blocks[b], got[b]);
  }
  // The cards a person would type: the order card and a row of the chain.
  EXPECT_NE(deck.find("\n  1-99\n  -1.\n"), std::string::npos);
  EXPECT_NE(deck.find("\n  2  0\n   0.\n   1.   0.\n"), std::string::npos);
}

TEST(WriteCards, EveryValueOfAFiveColumnFieldIsWrittenBack) {
  // Values the reader makes of random five-column texts must all be
  // writable, and come back as they were; random bit patterns either come
  // back as they were or are refused.
  std::mt19937 gen(23);
  const char alphabet[] = "0123456789.-+eE ";
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof alphabet) - 2);
  int texts = 0, refused = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    char text[6] = {};
    for (int c = 0; c < 5; ++c) text[c] = alphabet[pick(gen)];
    const std::string deck = std::string("t\n  1  0\n") + text + "\n";
    block_input b;
    try {
      if (!deck_reader(deck.data(), deck.size()).next(b)) continue;
    } catch (const deck_error&) {
      continue;  // not a field the reader takes
    }
    ++texts;
    const float v = b.h[0][0];
    const auto f = card_field(v);
    ASSERT_TRUE(f) << "\"" << text << "\" reads as " << v;
    std::string again;
    write_cards(b, again);
    expect_same_block(b, read_back(again).at(0));
  }
  for (int trial = 0; trial < 20000; ++trial) {
    block_input b;
    b.n = 1;
    b.h[0][0] = std::bit_cast<float>(static_cast<std::uint32_t>(gen()));
    std::string cards;
    try {
      write_cards(b, cards);
    } catch (const std::invalid_argument&) {
      ++refused;
      EXPECT_FALSE(card_field(b.h[0][0]));
      continue;
    }
    expect_same_block(b, read_back(cards).at(0));
  }
  EXPECT_GT(texts, 5000);
  EXPECT_GT(refused, 10000);  // most 32-bit values need more than five columns
}

TEST(WriteCards, RefusesWhatWouldNotComeBack) {
  auto block = [](int n, int ne) {
    block_input b;
    b.title = "t";
    b.n = n;
    b.ne = ne;
    return b;
  };
  std::vector<std::pair<const char*, block_input>> cases = {
      {"order 0", block(0, 0)},
      {"order above the limit", block(max_order + 1, 0)},
      {"electrons above 2 n", block(3, 7)},
      {"electrons beyond three columns", block(1, -100)},
  };
  cases.push_back({"title too long", block(1, 0)});
  cases.back().second.title.assign(static_cast<std::size_t>(title_width) + 1, 'x');
  cases.push_back({"title with a line end", block(1, 0)});
  cases.back().second.title = "two\nlines";
  cases.push_back({"title with a CR", block(1, 0)});
  cases.back().second.title = "two\rlines";
  cases.push_back({"element without a field", block(2, 2)});
  cases.back().second.h[1][0] = 0.1234567f;
  for (const auto& [what, b] : cases) {
    SCOPED_TRACE(what);
    std::string out = "kept";
    EXPECT_THROW(write_cards(b, out), std::invalid_argument);
    EXPECT_EQ(out, "kept");
  }
  try {
    std::string out;
    write_cards(cases.back().second, out);
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "element (2, 1) = 0.123456702 has no five-column field");
  }
}

}  // namespace
}  // namespace orbset
