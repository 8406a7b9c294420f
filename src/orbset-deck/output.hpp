// orbset-deck's outputs, the deck and the map: the companions' shared output
// with the program's own wording of a failure, "cannot write PATH: why".
#pragma once

#include <string>
#include <string_view>

#include "companion/output.hpp"

namespace orbset::deck {

class output {
 public:
  // path "" or "-" is standard output. On failure err says why.
  bool open(const std::string& path, std::string& err);
  bool write(std::string_view text) { return out_.write(text); }
  // Flushes, closes and renames into place.
  bool commit(std::string& err);
  // Removes the temporary file, if any.
  void abandon() { out_.abandon(); }

  // The temporary file being written, if any.
  const std::string& temporary() const { return out_.temporary(); }

 private:
  friend bool commit_both(output& deck, output& map, std::string& err);
  std::string failure() const;

  companion::output out_;
};

// Whether the deck and the map as named would land in one file or one pipe:
// the same path under any spelling or through links, or two names of one
// file. A terminal or a device such as /dev/null may take both.
bool same_output(const std::string& deck, const std::string& map);

// Puts the finished deck and map in place together: when either cannot be
// finished or renamed, neither replaces the file before it (a deck already
// renamed is put back). On failure err says why.
bool commit_both(output& deck, output& map, std::string& err);

}  // namespace orbset::deck
