// Input files read one molecule at a time, as text: SMILES lines or SD
// records. RDKit parses the text later, on whichever thread takes it.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orbset::deck {

enum class format { smiles, sd };

// Where a molecule came from, for its diagnostics and its map lines.
struct origin {
  std::string file;    // as named on the command line; "-" for standard input
  long line = 0;       // line of the SMILES, or first line of the SD record
  long record = 0;     // SD record number from 1; 0 for SMILES input
  std::string name;    // the molecule's name, possibly empty
};

// The format a file name's extension announces, or nothing.
std::optional<format> format_of(const std::string& path);

// The most bytes a SMILES line or an SD record may have: a molecule of the
// largest size orbset-deck takes needs far less. What goes beyond is read
// past, not kept, and the molecule is skipped, so that memory stays bounded
// whatever the input.
inline constexpr std::size_t max_record_bytes = 16u << 20;

struct record {
  origin where;
  format fmt = format::smiles;
  std::string text;     // the SMILES, or the SD record up to its "$$$$"
  std::string refused;  // why the record cannot be a molecule, if it cannot
};

class record_reader {
 public:
  record_reader(std::istream& in, std::string file, format fmt)
      : in_(in), file_(std::move(file)), fmt_(fmt) {}
  // The next molecule, or false at the end of the input.
  bool next(record& r);
  // Whether the input failed other than by ending.
  bool failed() const { return in_.bad(); }

 private:
  bool next_smiles(record& r);
  // One line into out, at most max_record_bytes of it (cut set when there
  // was more); false at the end of the input.
  bool read_line(std::string& out, bool& cut);
  bool next_sd(record& r);
  std::istream& in_;
  std::string file_;
  format fmt_;
  long line_ = 0;
  long records_ = 0;
  std::string buf_;
  std::vector<std::string> carried_;  // the next record's first lines, read already
};

}  // namespace orbset::deck
