// The long-format tables of an export: one row per orbital, per centre and
// per bond, each row naming its block, a header row first.
#pragma once

#include <string>

#include "derive.hpp"
#include "map.hpp"
#include "orbset/block.hpp"

namespace orbset::exporter {

class csv_tables {
 public:
  csv_tables();
  // Adds the rows of a block that ended normally.
  void add(int block, const block_input& in, const block_result& r, const derived& d,
           const map_record* map);
  // Writes orbitals.csv, centres.csv and bonds.csv into dir, which exists
  // (the program makes it before the first block), each whole or not at
  // all; throws output_error.
  void write(const std::string& dir) const;

  const std::string& orbitals() const { return orbitals_; }
  const std::string& centres() const { return centres_; }
  const std::string& bonds() const { return bonds_; }

 private:
  std::string orbitals_, centres_, bonds_;
};

// A field quoted as RFC 4180 asks when it holds a comma, a quote or a line
// break.
std::string csv_field(const std::string& s);

// HOMO, LUMO, SOMO or a combination joined by "/" ("HOMO/SOMO"), or empty.
std::string orbital_label(const derived& d, int orbital);

}  // namespace orbset::exporter
