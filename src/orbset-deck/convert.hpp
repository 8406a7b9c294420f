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

void convert(const record& r, const settings& s, converted& out);

}  // namespace orbset::deck
