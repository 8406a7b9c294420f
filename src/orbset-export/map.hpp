// The map that orbset-deck writes beside a deck: one JSON object per line,
// one line per block in deck order, telling where each block came from and
// which atom each centre stands for.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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
  std::optional<int> block;  // the block number, when the map says so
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

// Reads every record. Blank lines are skipped. Keys this program does not
// use are ignored, and several spellings are accepted for the ones it uses
// (see the manual page).
std::vector<map_record> read_map(const std::string& path);
std::vector<map_record> parse_map(const std::string& text, const std::string& name);

// The record for block number block (1-based): the one whose "block" key
// says so, else the block-th record.
const map_record* find_record(const std::vector<map_record>& map, int block);

}  // namespace orbset::exporter
