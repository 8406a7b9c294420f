/*
 * Reads a deck block by block and turns what would go wrong, or be read otherwise than it looks,
 * into diagnostics. run() repeats block(), which takes a title card, an order card and the matrix
 * cards in the order they stand, and warns as it goes; an error ends the run, as do an order of 0
 * and the end of the deck. The values go into in_, while where_ and row_card_ keep each element's
 * place and card, so that matrix_checks(), run after the last matrix card, can still point at the
 * element it complains of.
 */
#include "orbset-check/checks.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "companion/counted.hpp"
#include "orbset-check/cards.hpp"
#include "orbset-check/causes.hpp"
#include "orbset-check/trap_probe.hpp"
#include "orbset/block.hpp"
#include "run/engine/deck/card_cutter.hpp"
#include "run/engine/deck/deck_fields.hpp"

namespace orbset::check {

namespace {

static_assert(title_columns == title_width);

bool digit(char c) { return c >= '0' && c <= '9'; }
bool number_char(char c) { return digit(c) || c == '.'; }
// Bytes that carry nothing where the program does not look.
bool filler(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\x1A'; }

// The part of a field before blanks inside it that have a digit or point
// on both sides, as in "1 0"; empty where there are none. Blanks inside a
// field are ignored, so the digits on both sides join up into one number.
std::string_view before_joined(std::string_view t) {
  // The outer blanks are left out of the search, so t[k - 1] exists and the scan for e stops at
  // the last non-blank at the latest. " 1 0" gives " 1"; "- 1" gives nothing, because a sign is
  // not a number character.
  const std::size_t first = t.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = t.find_last_not_of(' ');
  for (std::size_t k = first + 1; k < last; ++k)
    if (t[k] == ' ' && number_char(t[k - 1])) {
      std::size_t e = k;
      while (t[e] == ' ') ++e;
      if (number_char(t[e])) return t.substr(0, k);
    }
  return {};
}

// Six significant digits at most, so that 0.1f is shown as 0.1 and not with the tail of its binary
// value.
std::string num(float v) {
  char s[32];
  std::snprintf(s, sizeof s, "%g", static_cast<double>(v));
  return s;
}

std::string cols(int first, int last) {
  return first == last ? "column " + std::to_string(first)
                       : "columns " + std::to_string(first) + "-" + std::to_string(last);
}

// The column of card text at 1-based column k, or 0 beyond it.
char at(std::string_view card, int k) {
  // The 0 beyond the card is neither a digit nor a point, so the scans along a number stop at the
  // card's end with no bound of their own.
  return k >= 1 && static_cast<std::size_t>(k) <= card.size() ? card[static_cast<std::size_t>(k - 1)] : '\0';
}

// A card laid out as the report echoes row i: one blank, then i fields of
// six columns, each a number with two decimals.
// What to say of an order card field whose digits join up across blanks.
std::string fixed_columns_hint(std::string_view t, int v) {
  std::string msg = "\"";
  msg.append(t);
  msg += "\" is read as ";
  msg += std::to_string(v);
  msg += ": blanks inside a field are ignored. The order card is in fixed columns: the order in columns 1-3 "
         "and the electron count in columns 4-6, each ending in its last column";
  return msg;
}

// A whole-number field read as v whose blanks made the number another
// than the one before them, as "2 2" is read as 22.
bool joined_int(std::string_view t, int v) {
  const std::string_view head = before_joined(t);
  int w = 0;
  // The text before the gap must itself read as a number and give another value: "2 2" is 22
  // against 2 and counts, "0 0" is 0 either way and does not.
  return !head.empty() && intval(head.data(), static_cast<int>(head.size()), w) && w != v;
}

bool echo_row(std::string_view card, int i) {
  while (!card.empty() && card.back() == ' ') card.remove_suffix(1);
  // For row 2 the length must be 13, as in "   0.00  1.00", once trailing blanks are off.
  if (card.size() != static_cast<std::size_t>(1 + 6 * i) || card[0] != ' ') return false;
  for (int m = 0; m < i; ++m) {
    const std::string_view f = card.substr(static_cast<std::size_t>(1 + 6 * m), 6);
    const std::size_t point = f.find('.');
    if (point != 3 || !digit(f[4]) || !digit(f[5]) || !digit(f[2])) return false;
    for (std::size_t k = 0; k < 2; ++k)
      if (!(f[k] == ' ' || f[k] == '-' || digit(f[k]))) return false;
  }
  return true;
}

struct place {
  int line = 0, col0 = 0, len = 0;
};

class checker {
 public:
  explicit checker(std::string_view data) : c_(data) {}
  checker(int fd, sink each) : c_(fd), each_(std::move(each)) {}

  findings run() {
    while (block()) {
    }
    // Moves the findings out, so a checker serves for one run.
    return std::move(f_);
  }

 private:
  // The flags are set in either case, but with a sink each diagnostic is handed over at once and
  // f_.all stays empty. The card is copied, as the views passed in may not outlive the next
  // begin().
  void add(severity s, int line, int col, int len, std::string msg, std::string_view card) {
    diagnostic d{s, line, col, len, std::move(msg), std::string(card)};
    if (s == severity::error) f_.had_error = true;
    if (s == severity::warning) f_.had_warning = true;
    if (each_)
      each_(d);
    else
      f_.all.push_back(std::move(d));
  }

  // One block; false once the deck has ended or an error stopped it.
  bool block();
  bool order_fails(int line, const field& f, const std::string& cause);
  void order_warnings(int line, std::string_view card, const field& nf, const field& ef, int n,
                      std::string_view skipped, int skip_col0);
  void row_warnings(int i, int line, std::string_view card, const field* fs, int count, std::string_view skipped,
                    int skip_col0);
  bool matrix_checks(int n, int ne, int order_line, std::string_view order_card);
  void deck_ends_early(int line, std::string_view card, bool blank_lines);

  cards c_;
  sink each_;
  findings f_;

  // The block being read.
  int title_line_ = 0;
  std::string title_card_;
  bool title_blank_ = false;
  bool had_block_ = false;
  block_input in_;  // the block's matrix as read, for the solver's verdict
  // Indexed from 1 like the cards, so row 0 and column 0 stay unused.
  place where_[max_order + 1][max_order + 1];
  std::string row_card_[max_order + 1];

  // Element (i, j) of the block's matrix, counting from 1 as the cards do.
  float& a(int i, int j) { return in_.h[i - 1][j - 1]; }
};

bool checker::block() {
  // The title card: 17 groups of 4 columns, commas and all.
  field f;
  title_line_ = c_.begin();
  for (int g = 0; g < title_groups; ++g)
    if (!c_.take(title_group_width, false, f)) {
      c_.unbegin();
      return false;  // the deck ends before the card: the normal end
    }
  // Copied, because begin() on the order card ends the life of the view, while messages about that
  // card still quote the title.
  title_card_ = c_.shown();
  title_blank_ = blank(title_card_);
  int skip_col0 = 0;
  c_.finish(skip_col0);

  // The order card: both fields are read before the order is looked at.
  const int ol = c_.begin();
  field nf, ef;
  int n = 0, ne = 0;
  // The error has no card to show, since the order card does not exist; the note after it shows
  // the title line instead. A matrix card too many is suspected only when a block was read above
  // and the title line holds only numbers.
  auto eof = [&] {
    std::string msg = "end of file where the order card belongs: ";
    if (title_blank_) {
      msg += "the deck ends after a blank line, which is read as the title card of one more block; delete it, "
             "or end the deck with two blank lines (a blank title and an order of 0)";
    } else if (had_block_ && looks_numeric(title_card_)) {
      msg += "the line read as the title card looks like a matrix card: has the block above one matrix card "
             "too many?";
    } else {
      msg += "the deck ends after the title card of a block";
    }
    add(severity::error, ol, 1, 0, msg, "");
    add(severity::note, title_line_, 1, static_cast<int>(title_card_.size()),
        title_blank_ ? "this blank line is read as a title card" : "read as a title card", title_card_);
    return false;
  };
  if (!c_.take(order_field_width, true, nf)) return eof();
  if (!intval(nf.text.data(), static_cast<int>(nf.text.size()), n)) return order_fails(ol, nf, bad_integer(nf.text));
  if (!c_.take(order_field_width, true, ef)) return eof();
  // Checked before the order is looked at, so an order of 0 beside an unreadable electron count is
  // an error and not the end of the deck.
  if (!intval(ef.text.data(), static_cast<int>(ef.text.size()), ne)) return order_fails(ol, ef, bad_integer(ef.text));
  const std::string order_card(c_.shown());
  const std::string_view skipped = c_.finish(skip_col0);

  if (n == 0) {
    deck_ends_early(ol, order_card, title_blank_ && blank(order_card));
    return false;
  }
  auto field_place = [](const field& x) { return std::pair{x.col0 + 1, x.text.empty() ? 1 : static_cast<int>(x.text.size())}; };
  if (n > max_order) {
    const auto [col, len] = field_place(nf);
    add(severity::error, ol, col, len,
        "order " + std::to_string(n) + " is above " + std::to_string(max_order) +
            ", the most centres (and orbitals) a block may have" +
            (joined_int(nf.text, n) ? "; " + fixed_columns_hint(nf.text, n) : std::string()),
        order_card);
    return false;
  }
  // A negative order gets this far too. It counts as 0 orbitals in the message, and if it passes,
  // the row loop does not run and matrix_checks() returns at once, so the next line is taken as a
  // title.
  const int most = most_electrons(n);
  if (ne > most) {
    const auto [col, len] = field_place(ef);
    add(severity::error, ol, col, len,
        companion::counted(ne, "electron") + (ne == 1 ? " does" : " do") + " not fit: the " +
            companion::counted(n > 0 ? n : 0, "orbital") + " of this block " + (n == 1 ? "holds" : "hold") +
            " at most " + std::to_string(most) + " (two each)",
        order_card);
    return false;
  }
  if (title_blank_)
    add(severity::warning, title_line_, 1, 0,
        "a blank line is read as the title card of this block: is there a blank line too many?", title_card_);
  order_warnings(ol, order_card, nf, ef, n, skipped, skip_col0);

  // The matrix cards, row i with fields 1 to i.
  for (int i = 1; i <= n; ++i) {
    const int rl = c_.begin();
    // Only the fields really taken are kept here, and they come first in the row, so fs[j] belongs
    // to element (i, j + 1); row_warnings() relies on that.
    field fs[max_order];
    int count = 0;
    for (int j = 1; j <= i; ++j) {
      place& p = where_[i][j];
      p.line = rl;
      if (c_.ended()) {  // a short card: the missing fields are empty
        // Stored as 0 explicitly, because in_ is shared by all blocks and may still hold values of
        // an earlier one. The place becomes the end of the card, with no length.
        a(i, j) = 0.0f;
        p.col0 = c_.col();
        p.len = 0;
        continue;
      }
      field& x = fs[count];
      if (!c_.take(matrix_field_width, true, x)) {
        add(severity::error, rl, 1, 0,
            "end of file in the middle of a block: matrix card " + std::to_string(i) + " of the " +
                std::to_string(n) + " the order card on line " + std::to_string(ol) + " announces is missing",
            "");
        return false;
      }
      ++count;
      p.col0 = x.col0;
      p.len = static_cast<int>(x.text.size());
      if (!realval(x.text.data(), static_cast<int>(x.text.size()), a(i, j))) {
        const std::string card(c_.shown());
        std::string msg = "bad value in matrix card " + std::to_string(i) + " (" +
                          cols(x.col0 + 1, x.col0 + static_cast<int>(x.text.size())) + "): " + bad_real(x.text);
        if (looks_like_title(card))
          msg += "; this looks like a title: is a matrix card missing above? The order card on line " +
                 std::to_string(ol) + " announces " + std::to_string(n);
        add(severity::error, rl, x.col0 + 1, static_cast<int>(x.text.size()), msg, card);
        return false;
      }
    }
    row_card_[i] = c_.shown();
    const std::string_view rest = c_.finish(skip_col0);
    row_warnings(i, rl, row_card_[i], fs, count, rest, skip_col0);
    // The file ends inside the card, before its line end and before all its
    // fields: the last card of a file cut short, which still runs.
    if (c_.ended_at_eof() && (count < i || fs[count - 1].cut))
      add(severity::warning, rl, c_.col() + 1, 0,
          "the file ends inside matrix card " + std::to_string(i) +
              ", before its line end and before all its fields: the missing fields are read as 0, so the "
              "block is computed with another matrix. Was the file cut short?",
          row_card_[i]);
  }
  // From here on, a title line made of numbers may be blamed on a matrix card too many in the
  // block above.
  had_block_ = true;
  return matrix_checks(n, ne, ol, order_card);
}

bool checker::order_fails(int line, const field& f, const std::string& cause) {
  const std::string card(c_.shown());
  const int len = static_cast<int>(f.text.size());
  std::string msg = "bad value in the order card (" + cols(f.col0 + 1, f.col0 + len) + "): " + cause;
  // A single blank line between two blocks moves everything down by one: the blank becomes the
  // title and the real title is read as the order card. That is why the blank title is asked about
  // before the look of this card.
  if (title_blank_) {
    msg += "; the blank line above is read as a title card, and this line as its order card: is it a blank "
           "line between two blocks?";
  } else if (looks_like_title(card)) {
    // One matrix card too many has the same effect: the extra card is taken as the title and the
    // real title lands here.
    if (had_block_ && looks_numeric(title_card_))
      msg += "; this looks like a title, and the line above, read as a title card, looks like a matrix card: "
             "has the block above one matrix card too many?";
    else
      msg += "; this looks like a title: is the order card missing?";
  }
  add(severity::error, line, f.col0 + 1, len, msg, card);
  if (title_blank_) add(severity::note, title_line_, 1, 0, "this blank line is read as a title card", title_card_);
  return false;
}

void checker::order_warnings(int line, std::string_view card, const field& nf, const field& ef, int n,
                             std::string_view skipped, int skip_col0) {
  // A number across the boundary of two fields: 3|4 or 6|7.
  bool straddled_end = false;
  for (int b : {3, 6}) {
    const field& f = b == 3 ? nf : ef;
    // A field that ended early, as at the comma of "12,4", has no boundary at column b to
    // straddle.
    if (f.cut || f.text.size() != 3) continue;
    if (number_char(at(card, b)) && number_char(at(card, b + 1))) {
      // In " 1234" the number runs on to column 5, so columns 1 to 5 are marked: from the first
      // column of the field, not of the number.
      int end = b + 1;
      while (number_char(at(card, end + 1))) ++end;
      std::string msg = "a number straddles columns " + std::to_string(b) + " and " + std::to_string(b + 1) +
                        ", the boundary of two three-column fields: ";
      msg += b == 3 ? "the order takes columns 1-3 and the electron count columns 4-6"
                    : "the electron count ends at column 6, and what follows is not read";
      const int start = b - 2;
      add(severity::warning, line, start, end - start + 1, msg, card);
      // The number already reported covers the start of the skipped text, so the check below stays
      // silent.
      if (b == 6) straddled_end = true;
    }
  }
  const std::size_t k = [&] {
    for (std::size_t i = 0; i < skipped.size(); ++i)
      if (!filler(skipped[i])) return i;
    return std::string_view::npos;
  }();
  if (k != std::string_view::npos && !straddled_end) {
    const int col = skip_col0 + static_cast<int>(k) + 1;
    int last = col;
    // last is a column, and last - skip_col0 the index of the byte after it. With skip_col0 6 and
    // "  12" skipped, col is 9 and last ends at 10.
    while (last - skip_col0 < static_cast<int>(skipped.size()) && !filler(skipped[static_cast<std::size_t>(last - skip_col0)]))
      ++last;
    // An empty electron field with a digit in columns 7 to 9 points to a count typed one field too
    // far right, as in "  4     4".
    if (ef.text.find_first_not_of(' ') == std::string_view::npos && col <= 9 && digit(at(card, col)))
      add(severity::warning, line, col, last - col + 1,
          "the electron count stands in columns 7-9, which are not read; it belongs in columns 4-6, so this "
          "block is read with 0 electrons",
          card);
    else
      add(severity::warning, line, col, last - col + 1,
          "text beyond column 6 of the order card is not read: the order takes columns 1-3 and the electron "
          "count columns 4-6",
          card);
  }
  for (const field* f : {&nf, &ef})
    if (int v = 0; intval(f->text.data(), static_cast<int>(f->text.size()), v) && joined_int(f->text, v)) {
      add(severity::warning, line, f->col0 + 1, static_cast<int>(f->text.size()),
          fixed_columns_hint(f->text, v), card);
    }
  if (n < 0)
    add(severity::warning, line, nf.col0 + 1, static_cast<int>(nf.text.size()),
        "a negative order: the block is reported without matrix cards, and the next line is read as the "
        "title card of the next block",
        card);
}

void checker::row_warnings(int i, int line, std::string_view card, const field* fs, int count,
                           std::string_view skipped, int skip_col0) {
  if (blank(card)) {
    add(severity::warning, line, 1, 0,
        "a blank line is read as matrix card " + std::to_string(i) + ", so row " + std::to_string(i) +
            " is all zeros: is there a blank line too many?",
        card);
    return;
  }
  // Asked before the straddle check, which such a card would set off: in "   0.00  1.00" the point
  // in column 5 and the digit in column 6 meet across the field boundary. The return leaves one
  // message for one mistake.
  if (echo_row(card, i)) {
    std::string values;
    for (int j = 1; j <= i; ++j) values += (j > 1 ? ", " : "") + num(a(i, j));
    add(severity::warning, line, 1, static_cast<int>(card.size()),
        "this card has the six-column layout of the report's echo of row " + std::to_string(i) +
            ", but matrix cards have five-column fields: it is read as " + values +
            ". Was it copied from a report?",
        card);
    return;
  }
  bool straddled_end = false;
  for (int j = 0; j < count; ++j) {
    const field& f = fs[j];
    const int b = f.col0 + 5;  // the field's last column
    if (f.cut || f.text.size() != 5) continue;
    if (!(number_char(at(card, b)) && number_char(at(card, b + 1)))) continue;
    int start = b, end = b + 1;
    while (start > 1 && number_char(at(card, start - 1))) --start;
    while (number_char(at(card, end + 1))) ++end;
    // Two full-width numbers side by side, "0.2501.000", are read as they
    // look; digits after the boundary with no point of their own continue
    // the number before it.
    bool point = false;
    for (int k = b + 1; k <= end; ++k) point = point || at(card, k) == '.';
    if (point) continue;
    std::string msg = "a number straddles columns " + std::to_string(b) + " and " + std::to_string(b + 1) +
                      ", the boundary of two five-column fields: ";
    // With "12.3456" on the card, row 2 reports 12.34 and 56, while row 1 has one field only and
    // loses the 56. In that last case the check of the skipped text stays silent.
    if (j + 1 < count) {
      msg += "it is read as " + num(a(i, j + 1)) + " and " + num(a(i, j + 2));
    } else {
      msg += "it is read as " + num(a(i, j + 1)) + ", and the rest is beyond the last field of the card";
      straddled_end = true;
    }
    add(severity::warning, line, start, end - start + 1, msg, card);
  }
  // A value whose digits join up across blanks, as "1 0" does: 10.
  for (int j = 0; j < count; ++j) {
    const float v = a(i, j + 1);
    const std::string_view t = fs[j].text;
    const std::string_view head = before_joined(t);
    float w = 0;
    // "1.5 0" reads as 1.5 with or without the joined 0, so it passes; "1 0" is 10 against 1 and
    // is reported.
    if (head.empty() || !realval(head.data(), static_cast<int>(head.size()), w) || w == v) continue;
    add(severity::warning, line, fs[j].col0 + 1, static_cast<int>(t.size()),
        "read as " + num(v) + ": blanks inside a field are ignored, so the digits on both sides of them join "
        "up. Is a value in the wrong columns?",
        card);
  }
  std::size_t k = 0;
  while (k < skipped.size() && filler(skipped[k])) ++k;
  if (k < skipped.size() && !straddled_end) {
    const int col = skip_col0 + static_cast<int>(k) + 1;
    // Here the text runs to a CR or the end, blanks inside it included, and then loses its
    // trailing blanks; the order card's check marks only the first word.
    std::size_t e = k;
    while (e < skipped.size() && !(skipped[e] == '\r')) ++e;
    while (e > k && filler(skipped[e - 1])) --e;
    add(severity::warning, line, col, static_cast<int>(e - k),
        "text beyond column " + std::to_string(5 * i) + " is not read: matrix card " + std::to_string(i) +
            " holds " + std::to_string(i) + (i == 1 ? " field" : " fields") + " of five columns",
        card);
  }
}

bool checker::matrix_checks(int n, int ne, int order_line, std::string_view order_card) {
  if (n < 1) return true;
  // Where an element's place is shown: its field, or the card's end when
  // the card was too short to reach it.
  auto mark = [&](severity s, int i, int j, const std::string& msg) {
    const place& p = where_[i][j];
    add(s, p.line, p.col0 + 1, p.len, msg, row_card_[i]);
  };

  // An element that is not finite is unusual, so a block the program
  // refuses for one is always worked through here.
  in_.n = n;
  in_.ne = ne;
  if (unusual(in_)) {
    const trap t = probe(in_);
    if (t == trap::refused) {
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j)
          if (!std::isfinite(a(i, j))) {
            mark(severity::error, i, j,
                 "a matrix element that is not finite (" + num(a(i, j)) +
                     ") in a block with bonds: the solver cannot converge, and the program stops");
            return false;
          }
    } else if (t != trap::none) {
      // Picks the element to show: for an underflow the smallest magnitude other than 0, for the
      // rest the largest. Since the search starts at (1, 1), a 0 there gives way to the first
      // value that is not 0; with 0, 3 and 1.0E-20 it goes to 3 and then to 1.0E-20.
      int bi = 1, bj = 1;
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) {
          const float v = std::fabs(a(i, j)), best = std::fabs(a(bi, bj));
          const bool pick = t == trap::underflow ? v != 0.0f && (best == 0.0f || v < best) : v > best;
          if (pick) {
            bi = i;
            bj = j;
          }
        }
      const char* what = t == trap::overflow    ? "a floating-point overflow: this value is too large"
                         : t == trap::underflow ? "a floating-point underflow: this value is too close to zero"
                                                : "a floating-point exception";
      // An underflow with no value near zero comes from the spread of the
      // values: the orbitals of the strongest term fade to nothing along
      // the weaker ones. That term is the one to show.
      if (t == trap::underflow && std::fabs(a(bi, bj)) >= 1.0E-5f) {
        // Starts from the smallest and climbs to the largest: with 1 and 1.0E15 the first search
        // chose 1, and this one moves to 1.0E15.
        for (int i = 1; i <= n; ++i)
          for (int j = 1; j <= i; ++j)
            if (std::fabs(a(i, j)) > std::fabs(a(bi, bj))) {
              bi = i;
              bj = j;
            }
        what = "a floating-point underflow: this value is too large beside the others, so that orbitals fade "
               "below the smallest number";
      }
      mark(severity::error, bi, bj,
           std::string("the program dies working out this block (signal SIGFPE), by ") + what +
               " for 32-bit arithmetic");
      return false;
    }
  }

  int negatives = 0, fi = 0, fj = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) {
      const float v = a(i, j);
      // Such a value gets here when the block was not refused above. Each is marked on its own,
      // while negative terms are gathered into one warning.
      if (!std::isfinite(v)) {
        mark(severity::warning, i, j,
             "a matrix element that is not finite (" + num(v) + "): the results of this block are meaningless");
      } else if (j < i && v < 0.0f && -v > bond_threshold) {
        // Only the first negative term keeps its place; the others are counted, so three of them
        // give the first "and 2 more". The diagonal and terms too weak to be a bond are not
        // counted.
        if (negatives++ == 0) {
          fi = i;
          fj = j;
        }
      }
    }
  if (negatives)
    mark(severity::warning, fi, fj,
         "a negative off-diagonal term (" + num(a(fi, fj)) + ")" +
             (negatives > 1 ? " and " + std::to_string(negatives - 1) + " more in this block" : std::string()) +
             ": the matrix holds h and k in units of beta, so a bond is +1; a matrix typed with beta = -1 gives "
             "wrong energies and occupations");

  // Centres joined through bonds (|k| above the bonding threshold).
  int group[max_order + 1];
  // Each centre starts as a group of its own, and root() follows the links to the centre that
  // stands for the group, shortening the path as it goes. Joining links one root to the other,
  // which changes nothing where both are the same.
  for (int i = 1; i <= n; ++i) group[i] = i;
  auto root = [&](int x) {
    while (group[x] != x) x = group[x] = group[group[x]];
    return x;
  };
  for (int i = 2; i <= n; ++i)
    for (int j = 1; j < i; ++j)
      if (std::fabs(a(i, j)) > bond_threshold) group[root(i)] = root(j);
  // With n = 4 and bonds 2-1 and 4-3, centres 3 and 4 share root 3, not root 1, so apart becomes
  // "3, 4".
  std::string apart;
  int count = 0;
  for (int i = 2; i <= n; ++i)
    if (root(i) != root(1)) {
      if (count < 8) apart += (count ? ", " : "") + std::to_string(i);
      ++count;
    }
  if (count) {
    if (count > 8) apart += ", ...";
    add(severity::warning, order_line, 1, 3,
        "the centres of this block are not all connected: " + std::string(count == 1 ? "centre " : "centres ") +
            apart + (count == 1 ? " has" : " have") + " no chain of bonds (|k| above 1.0E-4) to centre 1",
        order_card);
  }
  return true;
}

void checker::deck_ends_early(int line, std::string_view card, bool blank_lines) {
  // Reads on to the end of the deck. Blanks, CRs and the like after the end are passed in silence;
  // otherwise the lines reported include the blank ones among them.
  const cards::remainder rest = c_.rest(filler);
  if (!rest.text) return;
  const long lines = rest.lines;
  std::string msg = blank_lines ? "the deck ends here: the blank line above is read as a title card and this "
                                  "blank line as an order card of order 0"
                                : "the deck ends here: an order of 0 ends it";
  msg += ", so the " + (lines == 1 ? std::string("line") : std::to_string(lines) + " lines") +
         " after it " + (lines == 1 ? "is" : "are") + " never read";
  add(severity::warning, line, 1, blank_lines ? 0 : 3, msg, card);
}

}  // namespace

findings check_deck(std::string_view data) { return checker(data).run(); }

// With a sink the diagnostics go out while the deck is still being read, so a long deck does not
// pile them up in the result.
findings check_deck(int fd, sink each) { return checker(fd, std::move(each)).run(); }

}  // namespace orbset::check
