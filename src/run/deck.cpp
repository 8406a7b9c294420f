/*
 * Reads a deck card by card, from a file descriptor or from text already in memory. A reader such
 * as rdrow opens a card with begin_card, cuts it up with field and drops the rest of the line with
 * finish_card, so that the next one starts on a new line. Characters reach field through get and
 * peek, which call fill when the buffer runs out. Failures leave as a run_failure that names the
 * card.
 */
#include "run/deck.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "run/failure.hpp"
#include "run/numbers.hpp"

namespace orbset {

namespace {

constexpr int end_of_file = -1;

}  // namespace

deck::deck(int fd, bool readable) : fd_(fd), readable_(readable), data_(buf_) {}

// The text is not copied, so it must outlive the deck; descriptor -1 makes fill report the end
// once it is used up.
deck::deck(const char* data, std::size_t size)
    : fd_(-1), readable_(true), data_(data), size_(size) {}

void deck::fill() {
  if (fd_ < 0) {
    eof_ = true;
    return;
  }
  for (;;) {
    ssize_t k = ::read(fd_, buf_, sizeof buf_);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) fail(syserr(errno), 0, 0);
    pos_ = 0;
    size_ = static_cast<std::size_t>(k);
    eof_ = k == 0;
    return;
  }
}

int deck::get() {
  if (pos_ == size_ && !eof_) fill();
  if (pos_ == size_) return end_of_file;
  // The cast keeps byte 0xFF at 255; as a signed char it would equal end_of_file.
  return static_cast<unsigned char>(data_[pos_++]);
}

int deck::peek() {
  if (pos_ == size_ && !eof_) fill();
  if (pos_ == size_) return end_of_file;
  return static_cast<unsigned char>(data_[pos_]);
}

void deck::begin_card(const char* what, int row) {
  if (!readable_) {
    what_ = what;
    row_ = row;
    line_ = 0;
    fail("Cannot read from file opened for WRITE", 0, 0);
  }
  what_ = what;
  row_ = row;
  ++line_;
  col_ = 0;
  ended_ = false;
  taken_ = false;
}

// Takes the next field of the card into out and returns its length; -1 when
// the file ends before any character of the card was taken, so that the card
// does not exist.
int deck::field(char* out, int width, bool numeric) {
  int len = 0;
  while (!ended_ && len < width) {
    const int c = get();
    if (c == end_of_file) {
      if (!taken_) return -1;
      ended_ = true;
    } else if (c == '\n') {
      ended_ = true;
    } else if (c == '\r') {
      if (peek() == '\n') get();
      ended_ = true;
    } else {
      ++col_;
      // A comma ends a numeric field early and counts as a column but is not stored: "6,6" gives
      // the order card two one-character fields.
      if (numeric && c == ',') break;
      out[len++] = static_cast<char>(c);
      taken_ = true;
    }
  }
  return len;
}

void deck::finish_card() {
  // Reading on after the line end was taken would swallow the next card.
  if (ended_) return;
  for (int c = get(); c != end_of_file && c != '\n'; c = get()) {
  }
}

bool deck::rdtitl(char (&name)[title_len]) {
  begin_card("the title card", 0);
  char got[title_len];
  for (int g = 0; g < title_len / 4; ++g) {
    const int len = field(got + 4 * g, 4, false);
    if (len < 0) {
      --line_;  // no such card: the deck ended on the line before
      return false;
    }
    std::memset(got + 4 * g + len, ' ', static_cast<std::size_t>(4 - len));
  }
  std::memcpy(name, got, sizeof got);
  finish_card();
  return true;
}

void deck::rdord(int& n, int& ne) {
  begin_card("the order card", 0);
  int v[2];
  for (int& x : v) {
    char s[3];
    const int start = col_;
    const int len = field(s, 3, true);
    if (len < 0) fail("End of file", 0, 0);
    if (!intval(s, len, x)) fail("Bad value during integer read", start, len);
  }
  n = v[0];
  ne = v[1];
  finish_card();
}

// Fills only a(i, 1) to a(i, i), the lower triangle's row.
void deck::rdrow(mat20& a, int i) {
  begin_card("matrix card", i);
  for (int j = 1; j <= i; ++j) {
    char s[5];
    const int start = col_;
    const int len = field(s, 5, true);
    if (len < 0) fail("End of file", 0, 0);
    if (!realval(s, len, a(i, j))) fail("Bad value during floating point read", start, len);
  }
  finish_card();
}

// col0 counts from 0 and the message from 1: col0 3 with len 3 gives "columns 4-6", and len 0
// names no column.
void deck::fail(const std::string& why, int col0, int len) const {
  std::string where = "while reading ";
  where += what_;
  if (row_) where += " " + std::to_string(row_);
  where += std::string(" of ") + deck_name;
  if (line_) where += ", line " + std::to_string(line_);
  if (len == 1)
    where += ", column " + std::to_string(col0 + 1);
  else if (len > 1)
    where += ", columns " + std::to_string(col0 + 1) + "-" + std::to_string(col0 + len);
  throw run_failure{where, why};
}

}  // namespace orbset
