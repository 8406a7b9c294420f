// The deck taken card by card and field by field, with the column of every
// field kept: the fields are cut by the program's own card cutter
// (run/engine/deck/card_cutter.hpp), so that a place named here is the place the
// program names. The deck is read as the cards are taken, in
// memory bounded as the program's reader bounds it: a card is kept as far as
// card_shown bytes, the rest of a longer line is passed over unkept.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "run/engine/deck/card_cutter.hpp"

namespace orbset::check {

// The most bytes of one card kept to be shown.
inline constexpr std::size_t card_shown = 4096;

// One field as taken from its card.
struct field {
  int col0 = 0;               // columns of the card before the field
  std::string text;           // the characters taken (no comma, no line end)
  bool cut = false;           // ended before its full width
};

// A read of the deck failed; what() is the system's reason.
class read_failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class cards {
 public:
  // A deck held in memory.
  explicit cards(std::string_view data) : buf_(data), eof_(true) {}
  // A deck read from an open descriptor as the cards need it (not closed
  // here). Throws read_failure when a read fails.
  explicit cards(int fd) : fd_(fd) {}

  // Starts the next card and gives its line number (cards counted from 1).
  int begin();
  // Takes the next field of at most width characters. False when the file
  // ends before any character of the card was taken: the card does not
  // exist (and for a title card the line count steps back).
  bool take(int width, bool numeric, field& f);
  // True once the card's line end (or the end of the file) was met.
  bool ended() const { return card_.ended; }
  // True when the card was ended by the end of the file rather than a line
  // end: the last card of a file that may have been cut short.
  bool ended_at_eof() const { return card_.at_eof; }
  // Skips the rest of the card up to and including its LF. Gives the part
  // skipped, which the program never looks at (its first card_shown bytes),
  // and its first column; valid until the next begin().
  std::string_view finish(int& col0);
  // Forgets the card just begun (the title card that does not exist).
  void unbegin() { --line_; }

  int line() const { return line_; }
  int col() const { return card_.col; }
  // The card as a person sees it: from its first byte up to its line end,
  // at most card_shown bytes; valid until the next begin().
  std::string_view shown();

  // What follows the current position, read to the end of the file: its
  // lines (a last line without LF counted), and whether any byte other than
  // a line end or one that filler accepts is among them.
  struct remainder {
    long lines = 0;
    bool text = false;
  };
  remainder rest(bool (*filler)(char));

 private:
  // Makes the byte at pos_ + k available; false at the end of the file.
  bool have(std::size_t k);
  void drop_before(std::size_t keep);

  std::string buf_;      // bytes from the current card's start on (and some before)
  std::size_t pos_ = 0;  // next byte to take, in buf_
  std::size_t start_ = 0;
  int fd_ = -1;
  bool eof_ = false;
  int line_ = 0;
  card_place card_;
  bool shown_ready_ = false;
  std::string shown_, skipped_;
};

}  // namespace orbset::check
