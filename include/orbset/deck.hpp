// Reading blocks from a card deck with exactly the rules of the orbset
// program.
#pragma once

#include <memory>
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

}  // namespace orbset
