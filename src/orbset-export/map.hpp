// The map that orbset-deck writes beside a deck: one JSON object per line,
// one line per block in deck order, telling where each block came from and
// which atom each centre stands for.
#pragma once

#include <istream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "orbset/block.hpp"

namespace orbset::exporter {

struct map_centre {
  std::optional<int> atom;   // the atom's index in the source structure
  std::string element, type;
  std::optional<int> electrons;  // pi electrons the centre brings
  std::optional<int> reference;  // electrons its net charge is counted from
  std::optional<double> h;
  std::optional<double> x, y;    // 2D drawing coordinates
};

struct map_bond {
  int i = 0, j = 0;  // as the map numbers them
  std::optional<double> k;
};

struct map_record {
  int map_line = 0;          // the line of the map it was read from
  std::optional<int> block;  // the block number, when the map says so
  // What ties the record to its block (an older map may lack any of them):
  // the block's title card, its order, the digest of its matrix.
  std::optional<std::string> title;
  std::optional<int> order;
  std::optional<std::string> digest;
  std::optional<std::string> file, name, smiles;
  std::optional<int> line;
  std::vector<map_centre> centres;
  std::vector<map_bond> bonds;
  std::optional<int> charge, electrons;

  // Every centre has both coordinates.
  bool has_coordinates() const;
  // The electrons each centre's net charge is counted from: the map's
  // "reference"; else, for a map that has none, the electrons the centre
  // brings, corrected by the formal charge a type named for it carries
  // (C+ brings 0 and counts from 1, O- brings 2 and counts from 1);
  // a carbon without either counts from one; nothing for any other centre
  // that has neither.
  std::vector<std::optional<int>> references() const;
};

// A map that cannot be read: where (file:line) and why.
class map_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads every record of a map held in text. Blank lines are skipped. Keys
// this program does not use are ignored, and several spellings are
// accepted for the ones it uses (see the manual page).
std::vector<map_record> parse_map(const std::string& text, const std::string& name);

// A map read in step with its deck, one line at a time: a record is kept
// only until its block has been asked for, so that a map of any length is
// read in the memory of a few records.
class map_reader {
 public:
  // Reads from in (kept open by the caller); name is the map's name in
  // messages.
  map_reader(std::istream& in, std::string name) : in_(in), name_(std::move(name)) {}

  // The record for block number block (1-based), asked for in increasing
  // order: the record whose "block" key says so, else the block-th record
  // when it has no "block" key; nullptr when the map has none. Throws
  // map_error for a line that is not a JSON object, or when the map cannot
  // be read.
  const map_record* record_for(int block);

  // Reads the lines after the last one used, each checked as a record and
  // dropped: a line that is not a JSON object is an error there too.
  void finish();

 private:
  std::istream& in_;
  std::string name_;
  int line_ = 0;      // lines read
  int position_ = 0;  // records read
  std::map<int, map_record> ahead_;  // records read for blocks still to come
  map_record current_;
};

// Why record m does not belong to block number block of the deck, read as
// in: the first of its title, order, centre count, electrons and matrix
// digest that disagrees with the block, in words; empty when each that m
// gives agrees (a record without centres is not compared by their count).
std::string mismatch(const map_record& m, const block_input& in);

}  // namespace orbset::exporter
