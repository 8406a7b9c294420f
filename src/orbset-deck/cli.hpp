// The command line of orbset-deck.
#pragma once

#include <string>
#include <vector>

#include "companion/command_line.hpp"

namespace orbset::deck {

struct options {
  std::string params;       // a built-in set's name or a file; empty for the default
  std::string output;       // empty or "-" for standard output
  std::string map;          // empty for no map
  std::vector<std::string> files;  // empty for standard input
  bool halogens = true;
  bool methyl = false;
  int threads = 0;          // 0: as many as the affinity mask allows
  std::string print_params; // --print-params NAME
};

// Fills opt from argv; the result says whether to run, to answer --help or
// --version, or which usage error to report.
companion::cli_result parse_command_line(int argc, char** argv, options& opt);

const char* usage_text();

}  // namespace orbset::deck
