#include "run/engine/deck/deck.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "run/engine/failure.hpp"
#include "run/engine/deck/deck_fields.hpp"
#include "run/engine/deck/deck_fields_fast.hpp"

namespace orbset {

card_reader::card_reader(int fd, bool readable, const char* name)
    : fd_(fd), readable_(readable), name_(name), data_(buf_) {}

card_reader::card_reader(const char* data, std::size_t size, const char* name)
    : fd_(-1), readable_(true), name_(name), data_(data), size_(size) {}

void card_reader::fill() {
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

int card_reader::get() {
  if (pos_ == size_ && !eof_) fill();
  if (pos_ == size_) return end_of_deck;
  return static_cast<unsigned char>(data_[pos_++]);
}

int card_reader::peek() {
  if (pos_ == size_ && !eof_) fill();
  if (pos_ == size_) return end_of_deck;
  return static_cast<unsigned char>(data_[pos_]);
}

void card_reader::begin_card(const char* what, int row) {
  if (!readable_) {
    what_ = what;
    row_ = row;
    line_ = 0;
    fail("Cannot read from file opened for WRITE", 0, 0);
  }
  what_ = what;
  row_ = row;
  ++line_;
  card_ = {};
}

// Takes the next field of the card into out (card_cutter.hpp).
int card_reader::field(char* out, int width, bool numeric) {
  struct bytes {
    card_reader& d;
    int get() { return d.get(); }
    int peek() { return d.peek(); }
  } in{*this};
  return cut_field(in, card_, out, width, numeric);
}

// Takes the next field of a numeric card as field() does, giving its length
// and, in s, its characters. Where the buffer holds eight bytes from the
// field's first column on (its width, at most 5, and the LF of a CR LF that
// may end it, with room to spare), the field is found in place with one
// comparison of those bytes against the three that end it early; otherwise
// field() copies it into spare, refilling the buffer as needed.
int card_reader::numeric(const char*& s, char* spare, int width) {
  static_assert(order_field_width <= 5 && matrix_field_width <= 5);
  if (card_.ended || size_ - pos_ < 8) {
    s = spare;
    return field(spare, width, true);
  }
  const char* p = data_ + pos_;
#if defined(__SSE2__)
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                                 _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
                                    _mm_cmpeq_epi8(v, _mm_set1_epi8(',')));
  const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(stop)) & ((1u << width) - 1);
#else
  unsigned hits = 0;  // the same bits byte by byte
  for (int k = 0; k < width; ++k)
    if (p[k] == '\n' || p[k] == '\r' || p[k] == ',') hits |= 1u << k;
#endif
  s = p;
  // The field fills its columns: a branch, so that the next field's position
  // does not wait for this one's bytes.
  if (hits == 0) {
    card_.col += width;
    pos_ += static_cast<std::size_t>(width);
    card_.taken = true;
    return width;
  }
  const int len = std::countr_zero(hits);
  card_.col += len;
  pos_ += static_cast<std::size_t>(len);
  if (len) card_.taken = true;
  ++pos_;  // cut short by a comma, which is taken, or by a line end
  if (p[len] == ',') {
    ++card_.col;
  } else {
    card_.ended = true;
    if (p[len] == '\r' && p[len + 1] == '\n') ++pos_;
  }
  return len;
}

void card_reader::finish_card() {
  if (card_.ended) return;
  while (pos_ < size_ || !eof_) {
    if (pos_ == size_) {
      fill();
      continue;
    }
    const void* nl = std::memchr(data_ + pos_, '\n', size_ - pos_);
    if (nl) {
      pos_ = static_cast<std::size_t>(static_cast<const char*>(nl) - data_) + 1;
      return;
    }
    pos_ = size_;
  }
}

bool card_reader::rdtitl(char (&name)[title_len]) {
  begin_card("the title card", 0);
  // Where the buffer holds the card's 68 columns and the byte after them
  // (the LF of a CR LF that may end them), the title is taken in place: it
  // runs to the first line end among them.
  if (size_ - pos_ > title_len) {
    const char* p = data_ + pos_;
    auto upto = [p](const void* at) { return static_cast<std::size_t>(static_cast<const char*>(at) - p); };
    const void* nl = std::memchr(p, '\n', title_len);
    std::size_t len = nl ? upto(nl) : title_len;
    if (const void* cr = std::memchr(p, '\r', len)) len = upto(cr);
    std::memcpy(name, p, len);
    std::memset(name + len, ' ', title_len - len);
    card_.col = static_cast<int>(len);
    card_.taken = len > 0;
    pos_ += len;
    if (len < title_len) {
      card_.ended = true;
      ++pos_;
      if (p[len] == '\r' && p[len + 1] == '\n') ++pos_;
    }
    finish_card();
    return true;
  }
  char got[title_len];
  for (int g = 0; g < title_groups; ++g) {
    char* const group = got + title_group_width * g;
    const int len = field(group, title_group_width, false);
    if (len < 0) {
      --line_;  // no such card: the deck ended on the line before
      return false;
    }
    std::memset(group + len, ' ', static_cast<std::size_t>(title_group_width - len));
  }
  std::memcpy(name, got, sizeof got);
  finish_card();
  return true;
}

void card_reader::rdord(int& n, int& ne) {
  begin_card("the order card", 0);
  int v[2];
  for (int& x : v) {
    char spare[order_field_width];
    const char* s;
    const int start = card_.col;
    const int len = numeric(s, spare, order_field_width);
    if (len < 0) fail("End of file", 0, 0);
    if (!intval(s, len, x)) fail("Bad value during integer read", start, len);
  }
  n = v[0];
  ne = v[1];
  finish_card();
}

void card_reader::rdrow(mat20& a, int i) {
  begin_card("matrix card", i);
  int j = 1;
  for (; j <= i && !card_.ended; ++j) {
    char spare[matrix_field_width];
    const char* s;
    const int start = card_.col;
    const int len = numeric(s, spare, matrix_field_width);
    if (len < 0) fail("End of file", 0, 0);
    if (!realval_fast(s, len, a(i, j))) fail("Bad value during floating point read", start, len);
  }
  for (; j <= i; ++j) a(i, j) = 0.0f;  // the card has ended: empty fields
  finish_card();
}

void card_reader::fail(const std::string& why, int col0, int len) const {
  std::string where = "while reading ";
  where += what_;
  if (row_) where += " " + std::to_string(row_);
  where += std::string(" of ") + name_;
  if (line_) where += ", line " + std::to_string(line_);
  if (len == 1)
    where += ", column " + std::to_string(col0 + 1);
  else if (len > 1)
    where += ", columns " + std::to_string(col0 + 1) + "-" + std::to_string(col0 + len);
  throw run_failure{where, why};
}

}  // namespace orbset
