// The deck taken card by card and field by field, with the column of every
// field kept: the same cuts as the program's reader (a line end, a comma in a
// numeric field, the end of the file), so that a place named here is the
// place the program names.
#pragma once

#include <cstddef>
#include <string_view>

namespace orbset::check {

// One field as taken from its card.
struct field {
  int col0 = 0;               // columns of the card before the field
  std::string_view text;      // the characters taken (no comma, no line end)
  bool cut = false;           // ended before its full width
};

class cards {
 public:
  explicit cards(std::string_view data) : data_(data) {}

  // Starts the next card and gives its line number (cards counted from 1).
  int begin();
  // Takes the next field of at most width characters. False when the file
  // ends before any character of the card was taken: the card does not
  // exist (and for a title card the line count steps back).
  bool take(int width, bool numeric, field& f);
  // True once the card's line end (or the end of the file) was met.
  bool ended() const { return ended_; }
  // Skips the rest of the card up to and including its LF. Gives the part
  // skipped, which the program never looks at, and its first column.
  std::string_view finish(int& col0);
  // Forgets the card just begun (the title card that does not exist).
  void unbegin() { --line_; }

  int line() const { return line_; }
  int col() const { return col_; }
  // The card as a person sees it: from its first byte up to its line end.
  std::string_view shown() const;
  // Everything after the current position.
  std::string_view rest() const { return data_.substr(pos_); }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
  std::size_t start_ = 0;
  int line_ = 0;
  int col_ = 0;
  bool ended_ = false;
  bool taken_ = false;
};

}  // namespace orbset::check
