// Where the fields of a card lie and where a card ends: the one cutter that
// both the deck reader and the deck checker take their fields with, so that
// a place the checker names is the place the program names.
//
// A card is one line of the deck. Its fields are taken from the left, each
// at most its width in columns; a field ends early at the card's line end
// (LF, CR LF or a lone CR) or at the end of the file, and a numeric field at
// a comma too, which is taken with it but not kept. Whatever follows the
// card's last field up to its line end is passed over unread.
//
// Needs only the standard library, so that a tool reading decks includes it
// without the core's other headers.
#pragma once

namespace orbset {

// The title card: 17 groups of 4 columns, commas and all.
inline constexpr int title_group_width = 4;
inline constexpr int title_groups = 17;
inline constexpr int title_columns = title_group_width * title_groups;  // 68

// The order card: the order in columns 1-3, the electron count in 4-6.
inline constexpr int order_field_width = 3;

// Matrix card i: i fields of 5 columns, row i of the lower triangle.
inline constexpr int matrix_field_width = 5;

// What the bytes give at the end of the file.
inline constexpr int end_of_deck = -1;

// The card being cut.
struct card_place {
  int col = 0;          // columns taken so far (commas included)
  bool ended = false;   // its line end, or the end of the file, was met
  bool at_eof = false;  // ... and it was the end of the file
  bool taken = false;   // a character of it went into a field
};

// Takes the next field of the card at c from in, at most width characters,
// into out, and returns its length: shorter than width when the card or
// (numeric) a comma ended it. -1 when the file ends before any character of
// the card was taken: the card does not exist. A card whose line end has
// been met gives empty fields.
//
// Bytes is any reader of bytes with int get() and int peek(), each giving
// the next byte as unsigned char or end_of_deck.
template <class Bytes>
int cut_field(Bytes& in, card_place& c, char* out, int width, bool numeric) {
  int len = 0;
  while (!c.ended && len < width) {
    const int ch = in.get();
    if (ch == end_of_deck) {
      if (!c.taken) return -1;
      c.ended = true;
      c.at_eof = true;
    } else if (ch == '\n') {
      c.ended = true;
    } else if (ch == '\r') {
      // A CR ends the card; with an LF right after it the pair is one line
      // end, otherwise the next card begins right after the CR.
      if (in.peek() == '\n') in.get();
      c.ended = true;
    } else {
      ++c.col;
      if (numeric && ch == ',') break;
      out[len++] = static_cast<char>(ch);
      c.taken = true;
    }
  }
  return len;
}

}  // namespace orbset
