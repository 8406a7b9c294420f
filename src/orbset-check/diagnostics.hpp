// What the checker finds, and how it is shown: compiler-style lines that
// editors and terminals know how to follow to the place.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orbset::check {

enum class severity { error, warning, note };

struct diagnostic {
  severity sev = severity::error;
  int line = 0;      // card number, counted as the program counts them
  int col = 1;       // first column, from 1
  int len = 0;       // columns marked; 0 marks the place of a missing card
  std::string message;
  std::string card;  // the card's text, as far as its line end
};

struct findings {
  std::vector<diagnostic> all;
  // Set for every diagnostic found, kept in all or not.
  bool had_error = false, had_warning = false;

  bool errors() const;
  bool warnings() const;
  // 2 with an error, 1 with warnings only, 0 when clean.
  int status() const;
};

// FILE:LINE:COLUMN: SEVERITY: MESSAGE, then the card and a caret line under
// the columns concerned.
void print(std::ostream& os, std::string_view file, const diagnostic& d);

}  // namespace orbset::check
