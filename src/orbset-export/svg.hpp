// The picture of one block: its energy levels and, when the map gives 2D
// coordinates, the molecule with charges and bond orders and the frontier
// orbitals drawn as lobes on the atoms.
#pragma once

#include <string>

#include "derive.hpp"
#include "map.hpp"
#include "orbset/block.hpp"

namespace orbset::exporter {

// The file name of block's picture: the block number in three digits, a
// dash and the title in lower case with every run of other characters than
// letters and digits turned into one dash ("001-butadiene.svg").
std::string svg_file_name(int block, const std::string& title);

// A complete SVG document for a block that ended normally. Every orbital
// has exactly one element of class "level"; every electron drawn is one
// element of class "electron".
std::string draw_block(int block, const block_input& in, const block_result& r, const derived& d,
                       const map_record* map);

// Text made safe for XML character data and attribute values: markup
// characters escaped, control bytes and bytes that are not well-formed
// UTF-8 shown as "?".
std::string xml_text(const std::string& s);

}  // namespace orbset::exporter
