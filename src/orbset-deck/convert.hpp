// One molecule from text to its blocks, its map lines, or the one line that
// says why it has none. Independent of every other molecule, so that any
// thread can take it.
#pragma once

#include <string>

#include "input.hpp"
#include "params.hpp"
#include "typing.hpp"

namespace orbset::deck {

struct settings {
  const param_set* set = nullptr;
  typing_options typing;
  bool map = false;  // whether map lines (and so 2D coordinates) are wanted
};

struct converted {
  std::string deck;        // the blocks' cards
  std::string map;         // their map lines
  std::string diagnostic;  // the skip line, without the program's name and LF
  int blocks = 0;          // 0 when skipped
};

// Never throws: whatever goes wrong with the molecule is its skip line.
void convert(const record& r, const settings& s, converted& out);

// text with every byte that is not printable shown as \xNN: controls
// always, and with utf8 a byte of 0x80 and above unless it belongs to a
// well-formed UTF-8 sequence of a printable character.
std::string shown(const std::string& text, bool utf8 = true);

}  // namespace orbset::deck
