// The command line of orbset-export.
#pragma once

#include <optional>
#include <string>

#include "companion/command_line.hpp"
#include "structures.hpp"

namespace orbset::exporter {

struct options {
  std::optional<std::string> map, json, csv, svg;
  std::string deck = "ORBSET.DAT";
  // Structure files, when the arguments name them (or --format is given).
  bool structures = false;
  structure_options structure;
};

// Fills o from argv; the result says whether to run, to answer --help or
// --version, or which usage error to report.
companion::cli_result parse_command_line(int argc, char** argv, options& o);

const char* usage_text();

}  // namespace orbset::exporter
