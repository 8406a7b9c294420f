// The input deck reader: title, order and matrix cards in fixed columns,
// read forward through a fixed buffer, one card per operation.
#pragma once

#include <cstddef>
#include <string>

#include "common/arrays.hpp"
#include "run/engine/deck/card_cutter.hpp"
#include "run/engine/failure.hpp"

namespace orbset {

inline constexpr int title_len = title_columns;

class card_reader {
 public:
  // Reads the open descriptor fd; readable is false when the file could only
  // be obtained for writing, which makes the first read an error stop.
  // name is the file name the messages give.
  card_reader(int fd, bool readable, const char* name = deck_name);
  // A deck held in memory (tools and the fuzzer).
  card_reader(const char* data, std::size_t size, const char* name = deck_name);
  card_reader(const card_reader&) = delete;
  card_reader& operator=(const card_reader&) = delete;

  // The title card into name; false, with name untouched, when the deck has
  // ended before the card.
  bool rdtitl(char (&name)[title_len]);
  // The order card: both fields are read before either is used.
  void rdord(int& n, int& ne);
  // Matrix card i into a(i, 1) ... a(i, i).
  void rdrow(mat20& a, int i);

  // Line of the deck on which the last card began, counting from 1.
  int line() const { return line_; }
  // The file name the messages give, and the descriptor (-1 in memory).
  const char* name() const { return name_; }
  int fd() const { return fd_; }

 private:
  int get();
  int peek();
  void fill();
  void begin_card(const char* what, int row);
  int field(char* out, int width, bool numeric);
  int numeric(const char*& s, char* spare, int width);
  void finish_card();
  [[noreturn]] void fail(const std::string& why, int col0, int len) const;

  int fd_;
  bool readable_;
  const char* name_;
  const char* data_;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  bool eof_ = false;

  // The card being read.
  const char* what_ = "";
  int row_ = 0;
  int line_ = 0;
  card_place card_;

  char buf_[1 << 16];
};

}  // namespace orbset
