// Reading blocks from a card deck with exactly the rules of the orbset
// program, and writing blocks as cards that read back as they were.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "orbset/block.hpp"

namespace orbset {

// A card the reader cannot take, or a file that cannot be read. what() is
// the two lines the orbset program writes for it, joined by a newline.
class deck_error : public std::runtime_error {
 public:
  deck_error(std::string where, std::string why, int line);
  const std::string& where() const { return where_; }  // step, file, line, columns
  const std::string& why() const { return why_; }      // the cause
  int line() const { return line_; }                   // 0 when no card is involved

 private:
  std::string where_, why_;
  int line_;
};

class deck_reader {
 public:
  // Opens path for reading; throws deck_error when it cannot be opened.
  // path is the file name the messages give.
  explicit deck_reader(const std::string& path);
  // A deck held in memory.
  deck_reader(const char* data, std::size_t size);
  ~deck_reader();
  deck_reader(const deck_reader&) = delete;
  deck_reader& operator=(const deck_reader&) = delete;

  // The next block into b: true when one was read; false at the end of the
  // deck (the end of the file before a title card, or an order of 0). An
  // order above max_order or an electron count above 2 n is a deck_error
  // after the order card, as in the program. Throws deck_error for a card
  // the program would stop at.
  bool next(block_input& b);

  // The deck line on which the last card read began, counting from 1.
  int line() const;

 private:
  struct impl;
  std::unique_ptr<impl> p_;
};

// Writing blocks as cards that deck_reader reads back bit for bit.

// The five columns of a matrix card field holding v, right-justified, that
// deck_reader reads back as exactly the bits of v: a whole number with its
// point ("   1.", "1500."), any other value in the shortest digits that
// give it ("  0.1", "-0.45", "1e-05"), and where that is wider than five
// columns a tighter spelling the cards allow (".1234" for 0.1234, "12345"
// for 12345, "-1-41" for -1e-41, "34e37" for 3.4e38). Zero keeps its sign
// ("  -0."), an infinity is "  inf" or " -inf", and a NaN "  nan" or
// " -nan" when its bits are those the reader gives for that text. Nothing
// when no five columns read back as v.
std::optional<std::string> card_field(float v);

// Appends the cards of b to out, each ended by LF: the title as it stands
// (the reader pads it with blanks to title_width), the order card with the
// order and the electron count right-justified in three columns each, and
// matrix cards 1 to n with the lower triangle, card_field for each element.
// Throws std::invalid_argument, naming what is wrong, for a block the
// reader would not give back as it is: an order outside 1 .. max_order, an
// electron count outside -99 .. 2 n, a title longer than title_width or
// holding a line end (CR or LF), an element card_field cannot write.
// Nothing is appended then.
void write_cards(const block_input& b, std::string& out);

}  // namespace orbset
