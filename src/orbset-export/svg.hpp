// The picture of one pi system: its energy levels and, when the centres
// have 2D coordinates, the molecule with charges and bond orders and the
// frontier orbitals drawn as lobes on the atoms. Lobes, labels and the
// canvas scale with the molecule; a system of more than window_order
// centres shows a window of levels around the frontier orbitals beside a
// strip with the density of all its levels.
#pragma once

#include <string>

#include "derive.hpp"
#include "map.hpp"
#include "orbset/block.hpp"
#include "picture.hpp"

namespace orbset::exporter {

// Beyond this many centres the level diagram shows a window.
inline constexpr int window_order = 60;

// The file name of block's picture: the block number in `digits` digits
// (at least three), a dash and the title in lower case with every run of
// other characters than letters and digits turned into one dash
// ("001-butadiene.svg").
std::string svg_file_name(int block, const std::string& title, int digits = 3);

// A complete SVG document. Every orbital drawn in the level diagram has
// exactly one element of class "level"; every electron drawn is one
// element of class "electron".
std::string draw_picture(const picture& p);

// The picture of a deck block that ended normally; map may be null.
std::string draw_block(int block, const block_input& in, const block_result& r, const derived& d,
                       const map_record* map);

// Text made safe for XML character data and attribute values: markup
// characters escaped, control bytes and bytes that are not well-formed
// UTF-8 shown as "?".
std::string xml_text(const std::string& s);

}  // namespace orbset::exporter
