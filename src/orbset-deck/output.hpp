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

 private:
  std::string failure() const;

  companion::output out_;
};

}  // namespace orbset::deck
